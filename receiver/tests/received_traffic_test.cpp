// Every field of every target the simulator hears, through the application's own GDL 90 decoder.
#include "flight/route_resolver.h"
#include "gdl90/gdl90_encoder.h"
#include "traffic/received_traffic.h"

#include "data/adsb/gdl90_decoder.h"

#include <gtest/gtest.h>

#include <set>

using namespace qm;
using namespace qm::receiver;

TEST(ReceivedTrafficTest, EveryFieldOfEveryTargetRoundTripsThroughTheAppsDecoder)
{
    const auto route = RouteResolver::resolve(QString::fromLatin1(RouteResolver::kDefaultRoute), {});
    OwnAircraft own(route, {});
    own.start();
    const QDateTime start(QDate(2026, 12, 19), QTime(15, 0), Qt::UTC);
    const ReceivedTraffic traffic;
    Gdl90Decoder decoder(Clock::system());
    std::set<std::uint32_t> heard;
    bool alerted = false;
    double seconds = 0;
    // On the ground, on the climb-out, in the cruise: the converging target at either end of its run.
    for (const double next : {5.0, 170.0, 400.0, 710.0}) {
        own.advance(next - seconds);
        seconds = next;
        for (const PositionReport& sent : traffic.at(seconds, start.addSecs(qint64(seconds)), own.state())) {
            SCOPED_TRACE(sent.callSign.toStdString());
            const std::uint64_t dropped = decoder.counters().noPosition;
            const std::vector<Gdl90Message> messages = decoder.decode(Gdl90Encoder::frame(Gdl90Encoder::kTraffic, Gdl90Encoder::positionReport(sent)));
            if (!sent.latitude) {
                EXPECT_TRUE(messages.empty());
                EXPECT_EQ(decoder.counters().noPosition, dropped + 1);
                heard.insert(sent.address);
                continue;
            }
            ASSERT_EQ(messages.size(), 1u);
            const auto* message = std::get_if<Gdl90TrafficMessage>(&messages.front());
            ASSERT_NE(message, nullptr);
            const Traffic& t = message->traffic;
            heard.insert(sent.address);
            alerted = alerted || t.alertStatus == TrafficAlertStatus::trafficAdvisory;
            EXPECT_EQ(t.icaoAddress.toUpper(), QStringLiteral("%1").arg(sent.address, 6, 16, QLatin1Char('0')).toUpper());
            EXPECT_EQ(t.callsign.value_or(QString()), sent.callSign);
            EXPECT_NEAR(t.position.latitude, *sent.latitude, 180.0 / (1 << 23));
            EXPECT_NEAR(t.position.longitude, *sent.longitude, 180.0 / (1 << 23));
            // Resolutions: 25 ft, 1 kt, 64 ft/min, 360/256 degrees.
            EXPECT_NEAR(t.altitude, *sent.pressureAltitudeFt, 12.5);
            EXPECT_NEAR(t.groundSpeed, *sent.groundSpeedKt, 0.5);
            EXPECT_NEAR(t.verticalRate, sent.verticalSpeedFpm.value_or(0), 32);
            if (*sent.groundSpeedKt > 0) {
                EXPECT_LE(std::abs(std::remainder(t.track - sent.trackDeg, 360.0)), 360.0 / 512 + 1e-9);
            }
            EXPECT_EQ(t.alertStatus == TrafficAlertStatus::trafficAdvisory, sent.alert);
            EXPECT_EQ(int(t.category), sent.emitterCategory);
            EXPECT_EQ(t.onGround, !sent.airborne);
            EXPECT_EQ(t.nic, sent.nic);
            EXPECT_EQ(t.nacp, sent.nacp);
        }
    }
    EXPECT_EQ(decoder.counters().badChecksum, 0u);
    EXPECT_TRUE(alerted) << "the converging target raises the alert when close";
    // Both in Palo Alto's pattern, the transit across the route, the one taxiing at San Carlos,
    // the converging one, the one without a position and the own echo.
    for (const std::uint32_t address : {0xA0C3F1u, 0xA4C501u, 0xA7E1D2u, 0xA2B3C4u, ReceivedTraffic::kConvergingAddress,
                                        ReceivedTraffic::kNoPositionAddress, ReceivedTraffic::kOwnAddress})
        EXPECT_TRUE(heard.count(address)) << std::hex << address;
}
