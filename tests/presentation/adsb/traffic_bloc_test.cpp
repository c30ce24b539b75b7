/*
 * Runs TrafficBloc against a receiver service fed over loopback and an internet service that talks
 * to a fake HTTP server. Events go in through add(), frames through the sender, and the tests read
 * the outcome from the bloc's state and status text. Ageing and polling follow one shared manual
 * clock, so they move when a test advances it; frames and HTTP answers arrive through the event
 * loop and are waited for. A start event has to come before a frame, because the port to send to
 * is read from the receiver.
 */
#include "data/adsb/gdl90_service.h"
#include "data/adsb/open_sky_service.h"
#include "data/auth/authenticated_http_client.h"
#include "data/adsb/gdl90_test_reports.h"
#include "presentation/adsb/traffic_bloc.h"
#include "support/fake_http_server.h"
#include "support/receiver_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace qm {

using namespace test;

namespace {

// Sent as the payload of message 0. It brings no target, yet it is enough to make the receiver the
// source and to set receiverGpsValid.
const QByteArray kTrafficHeartbeat = QByteArray::fromHex("81410000000a02");

// arg() fills both %1 places, so address A1B2C3 also gives the callsign " NA1B2C3 " with its outer
// spaces. The targets share one position, and an empty list gives an empty aircraft array.
QByteArray aircraftJson(const QStringList& addresses)
{
    QStringList entries;
    for (const QString& a : addresses) {
        entries << QStringLiteral("{\"icao_address\":\"%1\",\"latitude\":47.5,\"longitude\":-122.3,\"altitude_ft\":4500,"
                                  "\"ground_speed_kts\":120,\"track_degrees\":90,\"callsign\":\" N%1 \"}")
                       .arg(a);
    }
    return QStringLiteral("{\"aircraft\":[%1]}").arg(entries.join(QLatin1Char(','))).toUtf8();
}

// Traffic (20) and ownship (10) reports share one payload layout, so the id alone decides which of
// the two the receiver sees. The remaining fields keep the RawReport defaults.
QByteArray reportFrame(int id, std::uint32_t address)
{
    RawReport report;
    report.address = address;
    return Gdl90Framer::frame(static_cast<std::uint8_t>(id), report.payload());
}

// Members are built in the order of declaration and destroyed in reverse: the clock comes first
// and the recorder stands before the receiver because later initialisers take them. The internet
// service and the bloc wait for SetUp(), as they need the address of a started server.
class TrafficBlocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        internet = std::make_unique<OpenSkyService>(server.baseUrl(), tokens, clock);
        bloc = std::make_unique<TrafficBloc>(receiver, *internet, clock, [this] { return online; });
    }

    void TearDown() override
    {
        // Requests under way may finish while their service still exists; then the bloc goes
        // before the internet service it uses.
        server.waitUntilQuiet();
        bloc.reset();
        internet.reset();
    }

    // Gives 0 when nothing is listening, so it is of use once a start event has opened a port.
    quint16 receiverPort() const { return receiver.listeningPorts().value(0); }
    QStringList shownAddresses() const
    {
        QStringList out;
        for (const Traffic& t : bloc->interpolatedActiveTraffic()) {
            out << t.icaoAddress;
        }
        return out;
    }
    bool waitFor(const std::function<bool()>& condition) { return waitUntil(condition, 5'000); }

    ManualClock clock;
    FakeHttpServer server;
    AuthenticatedHttpClient tokens{clock};
    AnnouncementRecorder recorder;
    Gdl90Service receiver{clock, localReceiverOptions(recorder)};
    std::unique_ptr<OpenSkyService> internet;
    std::unique_ptr<TrafficBloc> bloc;
    LoopbackGdl90Sender sender;
    bool online = true;
};

} // namespace

TEST(TrafficStateTest, StatusText)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    // Builds fresh targets 5 s old, followed by stale ones 31 s old. The index serves as address
    // and keeps the map entries apart: targets(12, 3) holds 15, of which the status text counts
    // 12.
    const auto targets = [&now](int fresh, int stale) {
        TrafficMap map;
        for (int i = 0; i < fresh + stale; ++i) {
            Traffic t;
            t.icaoAddress = QString::number(i);
            t.lastUpdate = now.addSecs(i < fresh ? -5 : -31);
            map.put(t);
        }
        return map;
    };
    using S = Gdl90ConnectionState;
    // With the internet as source the receiver's error does not matter. Without a source the same
    // error reads No ADS-B, and with the receiver as source it reads ADS-B Error.
    const struct {
        TrafficState state;
        QString text;
    } cases[] = {
        {{.traffic = targets(12, 3), .connectionState = S::error, .activeSource = TrafficSource::openSky}, QStringLiteral("Internet 12T")},
        {{.connectionState = S::error, .autoMode = true}, QStringLiteral("No ADS-B")},
        {{.connectionState = S::disconnected}, QStringLiteral("No ADS-B")},
        {{.connectionState = S::connecting, .activeSource = TrafficSource::gdl90}, QStringLiteral("Connecting...")},
        {{.traffic = targets(3, 2), .connectionState = S::connected, .activeSource = TrafficSource::gdl90}, QStringLiteral("ADS-B 3T")},
        {{.connectionState = S::error, .activeSource = TrafficSource::gdl90}, QStringLiteral("ADS-B Error")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.statusText(now), c.text);
    }
}

// Automatic mode, online, fallback allowed: internet traffic at once; the receiver's first data
// switches the source, stops the internet polling and empties the map before its own targets.
TEST_F(TrafficBlocTest, AutomaticModeHandsOverToTheReceiver)
{
    // Registered first, because this start event carries a centre and the request goes out without
    // a clock step.
    server.on("GET", QStringLiteral("/api/v1/traffic"), FakeHttpServer::Response::json(aircraftJson({"A1B2C3", "C0FFEE"})));
    bloc->add(StartAutoTraffic{LatLng{47.5, -122.3}, true});
    EXPECT_EQ(bloc->state().activeSource, TrafficSource::openSky);
    EXPECT_EQ(bloc->statusText(), QStringLiteral("Internet 0T"));
    ASSERT_TRUE(waitFor([&] { return bloc->state().traffic.size() == 2; }));
    EXPECT_EQ(bloc->statusText(), QStringLiteral("Internet 2T"));
    EXPECT_TRUE(internet->isRunning());

    sender.sendFrame(0, kTrafficHeartbeat, receiverPort());
    ASSERT_TRUE(waitFor([&] { return bloc->state().activeSource == TrafficSource::gdl90; }));
    EXPECT_TRUE(bloc->state().traffic.isEmpty());
    EXPECT_FALSE(internet->isRunning());
    EXPECT_EQ(bloc->state().connectionState, Gdl90ConnectionState::connected);
    EXPECT_EQ(bloc->statusText(), QStringLiteral("ADS-B 0T"));

    sender.send(reportFrame(20, 0x123456), receiverPort());
    ASSERT_TRUE(waitFor([&] { return bloc->state().traffic.size() == 1; }));
    EXPECT_EQ(bloc->statusText(), QStringLiteral("ADS-B 1T"));
    EXPECT_EQ(bloc->state().receiverAddress, QStringLiteral("127.0.0.1"));
}

// Without fallback the receiver is waited for; when it gives up the map has no source.
TEST_F(TrafficBlocTest, AutomaticModeWithoutFallbackEndsWithoutASource)
{
    bloc->add(StartAutoTraffic{LatLng{47.5, -122.3}, false});
    EXPECT_EQ(bloc->statusText(), QStringLiteral("Connecting..."));
    clock.advance(4 * Gdl90Service::kWatchdogMs);
    ASSERT_TRUE(waitFor([&] { return bloc->state().connectionState == Gdl90ConnectionState::error; }));
    EXPECT_FALSE(bloc->state().activeSource);
    EXPECT_EQ(bloc->statusText(), QStringLiteral("No ADS-B"));
    // The start event did carry a centre, so it is the missing fallback that keeps requests away.
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/v1/traffic")), 0);
}

TEST_F(TrafficBlocTest, InternetPictureGoesNinetySecondsAfterTheLastAnswer)
{
    server.on("GET", QStringLiteral("/api/v1/traffic"),
              std::vector<FakeHttpServer::Response>{FakeHttpServer::Response::json(aircraftJson({"AAAAAA"})),
                                                    FakeHttpServer::Response::json("{}", 500)});
    bloc->add(StartTrafficTracking{TrafficSource::openSky, std::nullopt});
    // Nothing is asked until the map tells where it looks.
    clock.advance(20'000);
    EXPECT_EQ(server.requestCount(QStringLiteral("/api/v1/traffic")), 0);
    bloc->add(UpdateTrafficCenter{LatLng{47.5, -122.3}, LatLngBounds{47.0, -123.0, 48.0, -121.6}});
    clock.advance(OpenSkyService::kFastFollowMs);
    ASSERT_TRUE(waitFor([&] { return bloc->state().traffic.size() == 1; }));
    // Waiting left the manual clock alone, so this is the time at which the answer came in.
    const QDateTime answered = clock.now();

    // The service fails from now on: the picture stays until 90 s after the answer.
    for (int second = 5; second <= 90; second += 5) {
        // Eighteen steps of 5 s end exactly 90 s after the answer, with the target still there;
        // the step after the loop makes it 95 s. waitUntilQuiet() gives a failed reply time to be
        // handled before the check.
        clock.advance(5'000);
        server.waitUntilQuiet(20);
        ASSERT_EQ(bloc->state().traffic.size(), 1) << second;
    }
    clock.advance(5'000);
    EXPECT_TRUE(bloc->state().traffic.isEmpty());
    EXPECT_GT(answered.secsTo(clock.now()), 90);
}

// The own aircraft, which the receiver also hears and which the internet service lists, never
// shows as a target.
TEST_F(TrafficBlocTest, OwnAircraftNeverShows)
{
    bloc->add(StartTrafficTracking{TrafficSource::gdl90, std::nullopt});
    ASSERT_EQ(bloc->state().connectionState, Gdl90ConnectionState::connecting);
    // Heard as traffic before the first ownship report: it goes when the report names it.
    sender.send(reportFrame(20, 0xABCDEF), receiverPort());
    ASSERT_TRUE(waitFor([&] { return bloc->state().traffic.size() == 1; }));
    sender.send(reportFrame(10, 0xABCDEF), receiverPort());
    ASSERT_TRUE(waitFor([&] { return bloc->state().traffic.isEmpty(); }));
    // The own address goes first, so if it were let through it would show up in the address list
    // below.
    sender.send(reportFrame(20, 0xABCDEF), receiverPort());
    sender.send(reportFrame(20, 0x111111), receiverPort());
    ASSERT_TRUE(waitFor([&] { return bloc->state().traffic.size() == 1; }));
    EXPECT_EQ(shownAddresses(), QStringList{QStringLiteral("111111")});

    // The own address was learnt from the receiver and must hold after the change to the internet
    // source. Waiting for 222222 makes sure the answer has been taken in before the absence is
    // checked.
    server.on("GET", QStringLiteral("/api/v1/traffic"), FakeHttpServer::Response::json(aircraftJson({"abcdef", "222222"})));
    bloc->add(StartTrafficTracking{TrafficSource::openSky, std::nullopt});
    bloc->add(UpdateTrafficCenter{LatLng{47.5, -122.3}, LatLngBounds{47.0, -123.0, 48.0, -121.6}});
    clock.advance(OpenSkyService::kFastFollowMs);
    ASSERT_TRUE(waitFor([&] { return bloc->state().traffic.contains(QStringLiteral("222222")); }));
    EXPECT_FALSE(bloc->state().traffic.contains(QStringLiteral("ABCDEF")));
}

TEST_F(TrafficBlocTest, ReceiverTargetsAgeOutAndMoveBetweenReports)
{
    bloc->add(StartTrafficTracking{TrafficSource::gdl90, std::nullopt});
    sender.send(reportFrame(20, 0x123456), receiverPort());
    ASSERT_TRUE(waitFor([&] { return bloc->state().traffic.size() == 1; }));
    const Traffic reported = bloc->state().traffic.values().front();
    clock.advance(2'000);
    // Ten ticks a second move the display time; the target is dead-reckoned to it.
    EXPECT_EQ(bloc->state().interpolationTime, clock.now());
    EXPECT_NE(bloc->interpolatedActiveTraffic().front().position, reported.position);
    // The interpolated list filters by age on its own; the map is checked after a further 5 s,
    // when a sweep has run.
    clock.advance(29'000); // 31 s after the report
    EXPECT_TRUE(bloc->interpolatedActiveTraffic().empty());
    clock.advance(5'000); // the next sweep
    EXPECT_TRUE(bloc->state().traffic.isEmpty());
}

TEST_F(TrafficBlocTest, StopKeepsFallbackAndGpsFlags)
{
    bloc->add(StartTrafficTracking{TrafficSource::gdl90, std::nullopt});
    sender.sendFrame(0, kTrafficHeartbeat, receiverPort());
    ASSERT_TRUE(waitFor([&] { return bloc->state().receiverGpsValid; }));
    bloc->add(StopTrafficTracking{});
    EXPECT_TRUE(bloc->state().receiverGpsValid);
    // No event here carries a fallback flag; the value from before the stop has to survive it.
    EXPECT_TRUE(bloc->state().internetFallback);
    EXPECT_FALSE(bloc->state().activeSource);
    EXPECT_EQ(bloc->state().connectionState, Gdl90ConnectionState::disconnected);
    EXPECT_TRUE(receiver.listeningPorts().isEmpty());
}

} // namespace qm
