#include "gdl90/gdl90_encoder.h"

#include <gtest/gtest.h>

using namespace qm::receiver;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

TEST(Gdl90EncoderTest, AHeartbeatFrameMatchesThePublishedExample)
{
    // The interface document's example heartbeat, check sequence 0x8BB3 sent low byte first.
    const QByteArray payload = bytes({0x81, 0x41, 0xDB, 0xD0, 0x08, 0x02});
    EXPECT_EQ(Gdl90Encoder::crc(bytes({0x00}) + payload), 0x8BB3);
    EXPECT_EQ(Gdl90Encoder::frame(0x00, payload), bytes({0x7E, 0x00, 0x81, 0x41, 0xDB, 0xD0, 0x08, 0x02, 0xB3, 0x8B, 0x7E}));
}

TEST(Gdl90EncoderTest, FlagAndEscapeBytesInsideAFrameAreStuffedUnlessTheFaultAsksOtherwise)
{
    const QByteArray payload = bytes({0x7E, 0x7D, 0x01});
    const QByteArray framed = Gdl90Encoder::frame(0x14, payload);
    ASSERT_GE(framed.size(), 8);
    EXPECT_EQ(framed.mid(1, 5), bytes({0x14, 0x7D, 0x5E, 0x7D, 0x5D}));
    EXPECT_EQ(framed.count(char(0x7E)), 2); // only the two flags

    const QByteArray raw = Gdl90Encoder::frame(0x14, payload, {.unescaped = true});
    EXPECT_EQ(raw.mid(1, 3), bytes({0x14, 0x7E, 0x7D}));
    const QByteArray cut = Gdl90Encoder::frame(0x14, payload, {.truncated = true});
    EXPECT_NE(cut.back(), char(0x7E));
    EXPECT_NE(Gdl90Encoder::frame(0x14, payload, {.badCrc = true}), framed);
}

TEST(Gdl90EncoderTest, PositionReportFieldsAreCodedAtTheirResolutions)
{
    PositionReport r;
    r.address = 0xA1B2C3;
    r.latitude = 37.5;
    r.longitude = -122.25;
    r.pressureAltitudeFt = 3500;
    r.airborne = true;
    r.groundSpeedKt = 110;
    r.verticalSpeedFpm = -640;
    r.trackDeg = 90;
    r.callSign = QStringLiteral("N172QM");
    const QByteArray p = Gdl90Encoder::positionReport(r);
    ASSERT_EQ(p.size(), 27);
    EXPECT_EQ(p.mid(1, 3), bytes({0xA1, 0xB2, 0xC3}));
    const int altitude = (std::uint8_t(p[10]) << 4) | (std::uint8_t(p[11]) >> 4);
    EXPECT_EQ(altitude * 25 - 1000, 3500);
    EXPECT_EQ(std::uint8_t(p[11]) & 0x0F, 0x9); // airborne, true track
    const int speed = (std::uint8_t(p[13]) << 4) | (std::uint8_t(p[14]) >> 4);
    EXPECT_EQ(speed, 110);
    int vertical = ((std::uint8_t(p[14]) & 0x0F) << 8) | std::uint8_t(p[15]);
    if (vertical & 0x800)
        vertical -= 0x1000;
    EXPECT_EQ(vertical * 64, -640);
    EXPECT_EQ(std::uint8_t(p[16]), 64); // 90 degrees in 256ths of a circle
    EXPECT_EQ(p.mid(18, 8), QByteArray("N172QM  "));

    PositionReport unknown;
    unknown.address = 1;
    const QByteArray q = Gdl90Encoder::positionReport(unknown);
    EXPECT_EQ(q.mid(4, 6), QByteArray(6, '\0'));  // no position
    EXPECT_EQ(std::uint8_t(q[12]), 0);             // and no integrity
    EXPECT_EQ((std::uint8_t(q[10]) << 4) | (std::uint8_t(q[11]) >> 4), 0xFFF); // no altitude
}
