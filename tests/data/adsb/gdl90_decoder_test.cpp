#include "data/adsb/gdl90_crc.h"
#include "data/adsb/gdl90_decoder.h"
#include "data/adsb/gdl90_framer.h"
#include "gdl90_test_reports.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace qm {

using test::bytes;
using test::RawReport;

namespace {

constexpr qint64 kNowMs = 1'700'000'000'000;

// The interface document's worked examples, framed as they go on the wire.
const QByteArray kHeartbeatExample = bytes({0x7E, 0x00, 0x81, 0x41, 0xDB, 0xD0, 0x08, 0x02, 0xB3, 0x8B, 0x7E});
const QByteArray kTrafficExample = bytes({0x7E, 0x14, 0x00, 0xAB, 0x45, 0x49, 0x1F, 0xEF, 0x15, 0xA8, 0x89, 0x78,
                                          0x0F, 0x09, 0xA9, 0x07, 0xB0, 0x01, 0x20, 0x01, 0x4E, 0x38, 0x32, 0x35,
                                          0x56, 0x20, 0x20, 0x20, 0x00, 0x57, 0xD6, 0x7E});

class Gdl90DecoderTest : public ::testing::Test {
protected:
    ManualClock clock{kNowMs};
    Gdl90Decoder decoder{clock};

    template <typename Kind>
    Kind only(const QByteArray& datagram)
    {
        const auto messages = decoder.decode(datagram);
        EXPECT_EQ(messages.size(), 1u);
        if (messages.size() != 1 || !std::holds_alternative<Kind>(messages[0])) {
            ADD_FAILURE() << "not the expected kind";
            return Kind{};
        }
        return std::get<Kind>(messages[0]);
    }

    Traffic traffic(const RawReport& report) { return only<Gdl90TrafficMessage>(Gdl90Framer::frame(20, report.payload())).traffic; }
};

} // namespace

TEST_F(Gdl90DecoderTest, CheckSequenceMatchesTheDocumentsExamples)
{
    EXPECT_EQ(Gdl90Crc::compute(kHeartbeatExample.mid(1, 7)), 0x8BB3);
    EXPECT_EQ(Gdl90Crc::compute(kTrafficExample.mid(1, 28)), 0xD657);
    // The framer writes the same bytes, so test frames built with it are genuine.
    EXPECT_EQ(Gdl90Framer::frame(0x00, kHeartbeatExample.mid(2, 6)), kHeartbeatExample);
    EXPECT_EQ(Gdl90Framer::frame(0x14, kTrafficExample.mid(2, 27)), kTrafficExample);
}

TEST_F(Gdl90DecoderTest, CheckSequenceOfEveryLengthMatchesTheDocumentsByteAtATimeForm)
{
    // The document's algorithm as written, one byte at a time, against any length and start
    // offset the decoder may hand over.
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc << 1) ^ ((crc & 0x8000u) ? 0x1021u : 0u);
        }
        table[i] = static_cast<std::uint16_t>(crc);
    }
    std::vector<std::uint8_t> data(700);
    std::uint32_t seed = 12345;
    for (auto& byte : data) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    for (std::size_t offset : {0u, 1u, 3u, 7u}) {
        for (std::size_t length = 0; length + offset <= data.size(); ++length) {
            std::uint16_t expected = 0;
            for (std::size_t i = 0; i < length; ++i) {
                expected = static_cast<std::uint16_t>(table[expected >> 8] ^ static_cast<std::uint16_t>(expected << 8)
                                                      ^ data[offset + i]);
            }
            ASSERT_EQ(Gdl90Crc::compute(data.data() + offset, length), expected) << offset << " " << length;
        }
    }
}

TEST_F(Gdl90DecoderTest, HeartbeatExampleWithItsByteOrders)
{
    const Gdl90Heartbeat hb = only<Gdl90HeartbeatMessage>(kHeartbeatExample).heartbeat;
    EXPECT_TRUE(hb.gpsValid);
    EXPECT_TRUE(hb.utcOk);
    // Time stamp bytes DB D0 are least significant first: 0xD0DB s = 14:51:07Z.
    EXPECT_EQ(hb.timestampSeconds, 0xD0DB);
    // Message counts 08 02 are most significant first: 1 uplink, 2 basic/long.
    EXPECT_EQ(hb.uplinkCount, 1);
    EXPECT_EQ(hb.basicLongCount, 2);
    EXPECT_EQ(hb.receivedAt, QDateTime::fromMSecsSinceEpoch(kNowMs, Qt::UTC));

    // Bit 16 of the time stamp lives in status byte 2; GPS-invalid clears gpsValid.
    const Gdl90Heartbeat late =
        only<Gdl90HeartbeatMessage>(Gdl90Framer::frame(0, bytes({0x01, 0x80, 0x4F, 0x1A, 0xFB, 0xFF}))).heartbeat;
    EXPECT_FALSE(late.gpsValid);
    EXPECT_FALSE(late.utcOk);
    EXPECT_EQ(late.timestampSeconds, 0x11A4F); // 72,271 s = 20:04:31Z
    EXPECT_EQ(late.uplinkCount, 31);
    EXPECT_EQ(late.basicLongCount, 1023);
}

TEST_F(Gdl90DecoderTest, TrafficReportExample)
{
    const Traffic t = only<Gdl90TrafficMessage>(kTrafficExample).traffic;
    EXPECT_EQ(t.icaoAddress, QStringLiteral("AB4549")); // 52642511 octal
    EXPECT_EQ(t.callsign, QStringLiteral("N825V"));
    // The document prints 44.90708 and -122.99488; the encoded values are within one step.
    const double lsb = 180.0 / 8388608.0;
    EXPECT_NEAR(t.position.latitude, 44.90708, lsb);
    EXPECT_NEAR(t.position.longitude, -122.99488, lsb);
    EXPECT_DOUBLE_EQ(t.position.latitude, 0x1FEF15 * lsb);
    EXPECT_DOUBLE_EQ(t.position.longitude, (0xA88978 - 0x1000000) * lsb);
    EXPECT_DOUBLE_EQ(t.altitude, 5000);
    EXPECT_FALSE(t.onGround);
    EXPECT_EQ(t.nic, 10);
    EXPECT_EQ(t.nacp, 9);
    EXPECT_DOUBLE_EQ(t.groundSpeed, 123);
    EXPECT_DOUBLE_EQ(t.verticalRate, 64);
    EXPECT_DOUBLE_EQ(t.track, 45);
    EXPECT_EQ(t.category, TrafficCategory::light);
    EXPECT_EQ(t.alertStatus, TrafficAlertStatus::noAlert);
    EXPECT_EQ(t.lastUpdate, QDateTime::fromMSecsSinceEpoch(kNowMs, Qt::UTC));
}

TEST_F(Gdl90DecoderTest, ReportFieldCodes)
{
    struct Case {
        const char* what;
        void (*edit)(RawReport&);
        void (*check)(const Traffic&);
    };
    const Case cases[] = {
        {"lat +90", [](RawReport& r) { r.latitude = 0x400000; }, [](const Traffic& t) { EXPECT_DOUBLE_EQ(t.position.latitude, 90); }},
        {"lat -90", [](RawReport& r) { r.latitude = 0xC00000; }, [](const Traffic& t) { EXPECT_DOUBLE_EQ(t.position.latitude, -90); }},
        {"lon -180", [](RawReport& r) { r.longitude = 0x800000; }, [](const Traffic& t) { EXPECT_DOUBLE_EQ(t.position.longitude, -180); }},
        {"alt code 0", [](RawReport& r) { r.altitudeCode = 0; }, [](const Traffic& t) { EXPECT_DOUBLE_EQ(t.altitude, -1000); }},
        {"alt code 40", [](RawReport& r) { r.altitudeCode = 40; }, [](const Traffic& t) { EXPECT_DOUBLE_EQ(t.altitude, 0); }},
        {"on ground", [](RawReport& r) { r.misc = 0x1; }, [](const Traffic& t) { EXPECT_TRUE(t.onGround); }},
        {"speed unavailable", [](RawReport& r) { r.groundSpeed = 0xFFF; }, [](const Traffic& t) { EXPECT_DOUBLE_EQ(t.groundSpeed, 0); }},
        {"vr +1", [](RawReport& r) { r.verticalRate = 0x001; }, [](const Traffic& t) { EXPECT_DOUBLE_EQ(t.verticalRate, 64); }},
        {"vr -1", [](RawReport& r) { r.verticalRate = 0xFFF; }, [](const Traffic& t) { EXPECT_DOUBLE_EQ(t.verticalRate, -64); }},
        {"vr max down", [](RawReport& r) { r.verticalRate = 0x801; }, [](const Traffic& t) { EXPECT_DOUBLE_EQ(t.verticalRate, -2047 * 64); }},
        {"vr unavailable", [](RawReport& r) { r.verticalRate = 0x800; }, [](const Traffic& t) { EXPECT_DOUBLE_EQ(t.verticalRate, 0); }},
        {"track 64", [](RawReport& r) { r.track = 64; }, [](const Traffic& t) { EXPECT_DOUBLE_EQ(t.track, 90); }},
        {"track 255", [](RawReport& r) { r.track = 255; }, [](const Traffic& t) { EXPECT_DOUBLE_EQ(t.track, 358.59375); }},
        {"emitter 8", [](RawReport& r) { r.emitter = 8; }, [](const Traffic& t) { EXPECT_EQ(t.category, TrafficCategory::noInfo); }},
        {"emitter 14", [](RawReport& r) { r.emitter = 14; }, [](const Traffic& t) { EXPECT_EQ(t.category, TrafficCategory::uav); }},
        {"alert 1", [](RawReport& r) { r.alertNibble = 1; }, [](const Traffic& t) { EXPECT_EQ(t.alertStatus, TrafficAlertStatus::trafficAdvisory); }},
        {"alert 2", [](RawReport& r) { r.alertNibble = 2; }, [](const Traffic& t) { EXPECT_EQ(t.alertStatus, TrafficAlertStatus::noAlert); }},
        {"blank callsign", [](RawReport& r) { r.callsign = "        "; }, [](const Traffic& t) { EXPECT_EQ(t.callsign, std::nullopt); }},
        {"unprintable callsign", [](RawReport& r) { r.callsign = QByteArray("\x01\x7F\x80\xFF\x00\x1F\x10\x09", 8); },
         [](const Traffic& t) { EXPECT_EQ(t.callsign, std::nullopt); }},
        {"padded callsign", [](RawReport& r) { r.callsign = "N123AB  "; }, [](const Traffic& t) { EXPECT_EQ(t.callsign, QStringLiteral("N123AB")); }},
        {"mixed callsign", [](RawReport& r) { r.callsign = QByteArray(" N1\x00" "2\x7F" "3 ", 8); },
         [](const Traffic& t) { EXPECT_EQ(t.callsign, QStringLiteral("N123")); }},
        {"address padding", [](RawReport& r) { r.address = 0x00000A; }, [](const Traffic& t) { EXPECT_EQ(t.icaoAddress, QStringLiteral("00000A")); }},
        {"nic nacp", [](RawReport& r) { r.nic = 15; r.nacp = 0; }, [](const Traffic& t) { EXPECT_EQ(t.nic, 15); EXPECT_EQ(t.nacp, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawReport report;
        c.edit(report);
        c.check(traffic(report));
    }
}

TEST_F(Gdl90DecoderTest, OwnshipReportCarriesPositionAndAddress)
{
    RawReport report;
    report.alertNibble = 1;
    report.misc = 0x1; // on the ground: not carried into the ownship position
    report.address = 0x0A12F3;
    const Gdl90OwnshipMessage message = only<Gdl90OwnshipMessage>(Gdl90Framer::frame(10, report.payload()));
    const double lsb = 180.0 / 8388608.0;
    const OwnshipPosition expected{LatLng{0x1FEF15 * lsb, (0xA88978 - 0x1000000) * lsb}, 5000, 123, 45, 64, true,
                                   10, 9, QDateTime::fromMSecsSinceEpoch(kNowMs, Qt::UTC)};
    EXPECT_EQ(message.position, expected);
    // Kept so that the own aircraft, which the receiver also hears as traffic, can be told apart.
    EXPECT_EQ(message.icaoAddress, QStringLiteral("0A12F3"));
}

// The texts of addresses and callsigns heard before are reused: each report still reads as its
// own bytes, through a change of callsign, an address heard again after thousands of others, and
// a callsign of nothing printable.
TEST_F(Gdl90DecoderTest, RepeatedAddressesAndCallsignsReadAsTheirOwnBytes)
{
    RawReport report;
    const struct {
        std::uint32_t address;
        QByteArray callsign;
        QString expectedAddress;
        std::optional<QString> expectedCallsign;
    } cases[] = {
        {0xABCDEF, "N825V   ", "ABCDEF", QStringLiteral("N825V")},
        {0xABCDEF, "N825V   ", "ABCDEF", QStringLiteral("N825V")},
        {0xABCDEF, "UAL123  ", "ABCDEF", QStringLiteral("UAL123")},
        {0x00000A, "UAL123  ", "00000A", QStringLiteral("UAL123")},
        {0x00000A, QByteArray(8, '\x01'), "00000A", std::nullopt},
    };
    for (const auto& c : cases) {
        report.address = c.address;
        report.callsign = c.callsign;
        const Traffic t = traffic(report);
        EXPECT_EQ(t.icaoAddress, c.expectedAddress);
        EXPECT_EQ(t.callsign, c.expectedCallsign);
    }
    // More targets than are remembered: the first is read right when it comes back.
    for (std::uint32_t a = 0; a < 5000; ++a) {
        report.address = 0x100000 + a;
        report.callsign = QByteArray("T") + QByteArray::number(a).leftJustified(7, ' ');
        const Traffic t = traffic(report);
        ASSERT_EQ(t.icaoAddress, QStringLiteral("%1").arg(0x100000 + a, 6, 16).toUpper());
        ASSERT_EQ(t.callsign, QStringLiteral("T%1").arg(a));
    }
    report.address = 0xABCDEF;
    report.callsign = "N825V   ";
    EXPECT_EQ(traffic(report).icaoAddress, QStringLiteral("ABCDEF"));
    EXPECT_EQ(traffic(report).callsign, QStringLiteral("N825V"));
}

TEST_F(Gdl90DecoderTest, ReportsWithoutPositionAreDropped)
{
    RawReport report;
    report.latitude = 0;
    report.longitude = 0;
    report.nic = 0;
    EXPECT_TRUE(decoder.decode(Gdl90Framer::frame(20, report.payload())).empty());
    EXPECT_TRUE(decoder.decode(Gdl90Framer::frame(10, report.payload())).empty());
    EXPECT_EQ(decoder.counters().noPosition, 2u);
    // A real position at 0°, 0° with a NIC is kept.
    report.nic = 8;
    EXPECT_DOUBLE_EQ(traffic(report).position.latitude, 0.0);
}

TEST_F(Gdl90DecoderTest, PayloadLengthsByMessageId)
{
    const QByteArray report = RawReport{}.payload();
    struct Case {
        int id;
        QByteArray payload;
        bool decoded;
    };
    const Case cases[] = {
        {0, QByteArray(5, '\0'), false},  {0, QByteArray(6, '\0'), true},     {7, QByteArray(), true},
        {10, report.left(26), false},     {10, report, true},                 {11, QByteArray(3, '\0'), false},
        {11, QByteArray(4, '\0'), true},  {20, report.left(26), false},       {20, report, true},
        {0x65, QByteArray(37, '\0').prepend("\x00\x01", 2).left(37), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SCOPED_TRACE(c.payload.size());
        EXPECT_EQ(decoder.decode(Gdl90Framer::frame(static_cast<std::uint8_t>(c.id), c.payload)).size(), c.decoded ? 1u : 0u);
    }
    EXPECT_EQ(only<Gdl90UplinkMessage>(Gdl90Framer::frame(7, QByteArray())).payload, QByteArray());
    EXPECT_EQ(only<Gdl90OwnshipGeoAltMessage>(Gdl90Framer::frame(11, bytes({0xFF, 0xFF, 0x00, 0x0A}))).geoAltitudeFt, -5.0);
    EXPECT_EQ(only<Gdl90UnknownMessage>(Gdl90Framer::frame(0xCC, bytes({1, 2, 3}))).messageId, 0xCC);
}

TEST_F(Gdl90DecoderTest, IdentificationMessage)
{
    QByteArray payload = bytes({0x00, 0x01, 0, 0, 0, 0, 0, 0, 0x30, 0x39});
    payload += QByteArray("Sentry\0\0", 8);
    payload += QByteArray("Sentry ADS-B\x01\0\0\0", 16);
    payload += bytes({0, 0, 0, 1});
    const Gdl90Identification id = only<Gdl90IdentificationMessage>(Gdl90Framer::frame(0x65, payload)).identification;
    EXPECT_EQ(id.version, 1);
    EXPECT_EQ(id.serialNumber, std::optional<std::uint64_t>(12345));
    EXPECT_EQ(id.deviceName, QStringLiteral("Sentry"));
    EXPECT_EQ(id.deviceLongName, QStringLiteral("Sentry ADS-B"));
    EXPECT_TRUE(id.geometricAltitudeIsMsl());

    payload.replace(2, 8, QByteArray(8, '\xFF'));
    EXPECT_EQ(only<Gdl90IdentificationMessage>(Gdl90Framer::frame(0x65, payload)).identification.serialNumber, std::nullopt);
    // Another sub-id (the attitude report) or version is not read.
    payload[0] = 0x01;
    EXPECT_EQ(only<Gdl90UnknownMessage>(Gdl90Framer::frame(0x65, payload)).messageId, 0x65);
}

TEST_F(Gdl90DecoderTest, ByteStuffingOfFlagAndEscape)
{
    const QByteArray payload = bytes({0x7E, 0x7D, 0x00, 0x5E, 0x7D, 0x7E, 0x20});
    const QByteArray frame = Gdl90Framer::frame(7, payload);
    // Only the outer flags stay unescaped.
    EXPECT_EQ(frame.count(char(0x7E)), 2);
    EXPECT_TRUE(frame.contains(bytes({0x7D, 0x5E, 0x7D, 0x5D})));
    EXPECT_EQ(only<Gdl90UplinkMessage>(frame).payload, payload);

    // A body byte 0x7D followed by 0x5E reads as 0x7E, and a lone 0x7D at the end of a body stays
    // as it is (the check sequence then decides): here it is the check sequence's high byte.
    QByteArray message = bytes({0x07, 0x41, 0x00});
    std::uint16_t crc = 0;
    for (int b = 0; b < 256 && (crc >> 8) != 0x7D; ++b) { // a payload whose check sequence ends in 0x7D
        message[1] = static_cast<char>(b);
        crc = Gdl90Crc::compute(message);
        if (b == 0x7D || b == 0x7E || (crc & 0xFF) == 0x7D || (crc & 0xFF) == 0x7E) {
            crc = 0;
        }
    }
    ASSERT_EQ(crc >> 8, 0x7D);
    QByteArray raw = bytes({0x7E}) + message + bytes({crc & 0xFF, 0x7D, 0x7E});
    EXPECT_EQ(only<Gdl90UplinkMessage>(raw).payload, message.mid(1));
}

TEST_F(Gdl90DecoderTest, SeveralFramesInOneDatagramInOrder)
{
    const QByteArray datagram = kHeartbeatExample + Gdl90Framer::frame(10, RawReport{}.payload()) + kTrafficExample
        + Gdl90Framer::frame(11, bytes({0, 10, 0, 0}));
    const auto messages = decoder.decode(datagram);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<Gdl90HeartbeatMessage>(messages[0]));
    EXPECT_TRUE(std::holds_alternative<Gdl90OwnshipMessage>(messages[1]));
    EXPECT_TRUE(std::holds_alternative<Gdl90TrafficMessage>(messages[2]));
    EXPECT_TRUE(std::holds_alternative<Gdl90OwnshipGeoAltMessage>(messages[3]));
    // Frames sharing their flags (…7E 7E… between them, or a single 7E) read the same.
    QByteArray shared = kHeartbeatExample;
    shared += kTrafficExample.mid(1);
    EXPECT_EQ(decoder.decode(shared).size(), 2u);
}

TEST_F(Gdl90DecoderTest, FrameSplitAnywhereAcrossDatagramsDecodesOnce)
{
    // Stuffed bytes included, so some splits fall between 0x7D and the byte it escapes.
    const QByteArray frame = Gdl90Framer::frame(7, bytes({0x7E, 0x7D, 0x41, 0x7E}));
    for (qsizetype split = 1; split < frame.size(); ++split) {
        SCOPED_TRACE(split);
        Gdl90Decoder fresh(clock);
        EXPECT_TRUE(fresh.decode(frame.left(split)).empty());
        const auto messages = fresh.decode(frame.mid(split));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(std::get<Gdl90UplinkMessage>(messages[0]).payload, bytes({0x7E, 0x7D, 0x41, 0x7E}));
        EXPECT_TRUE(fresh.decode(frame.mid(frame.size())).empty());
    }
    // Three datagrams, one byte at a time at the edges.
    EXPECT_TRUE(decoder.decode(kTrafficExample.left(1)).empty());
    EXPECT_TRUE(decoder.decode(kTrafficExample.mid(1, 20)).empty());
    EXPECT_EQ(decoder.decode(kTrafficExample.mid(21)).size(), 1u);
}

TEST_F(Gdl90DecoderTest, BadCheckSequenceIsDroppedAndCounted)
{
    QByteArray corrupt = kTrafficExample;
    corrupt[10] = static_cast<char>(corrupt[10] ^ 0x04); // one flipped bit in the longitude
    EXPECT_TRUE(decoder.decode(corrupt).empty());
    QByteArray badFcs = kHeartbeatExample;
    badFcs[8] = 0x00;
    EXPECT_TRUE(decoder.decode(badFcs).empty());
    EXPECT_EQ(decoder.counters().badChecksum, 2u);
    // The link goes on: the next good frame decodes.
    EXPECT_EQ(decoder.decode(kTrafficExample).size(), 1u);
    EXPECT_EQ(decoder.counters().badChecksum, 2u);
}

TEST_F(Gdl90DecoderTest, FlagsAndLeadingBytes)
{
    // Adjacent flags make nothing; bytes before the first flag of an empty buffer are dropped.
    EXPECT_TRUE(decoder.decode(bytes({0x7E, 0x7E, 0x7E})).empty());
    decoder.reset();
    EXPECT_TRUE(decoder.decode(kHeartbeatExample.mid(1)).empty()); // no opening flag
    EXPECT_EQ(decoder.counters().frames, 0u);

    // After a complete frame its closing flag opens the next one, so a datagram that starts
    // without a flag continues it.
    EXPECT_EQ(decoder.decode(kTrafficExample).size(), 1u);
    EXPECT_EQ(decoder.decode(kHeartbeatExample.mid(1)).size(), 1u);
    // …and after reset() the same bytes are dropped.
    decoder.reset();
    EXPECT_TRUE(decoder.decode(kHeartbeatExample.mid(1)).empty());
    // Garbage in front of a datagram after a frame is a frame body that fails its check.
    EXPECT_TRUE(decoder.decode(bytes({0x01, 0x02, 0x03, 0x04})).empty());
    EXPECT_TRUE(decoder.decode(bytes({0x7E})).empty());
    EXPECT_EQ(decoder.counters().badChecksum, 1u);
    // Bodies of one or two bytes are too short for any frame.
    EXPECT_TRUE(decoder.decode(bytes({0x00, 0x7E, 0x00, 0x01, 0x7E})).empty());
    EXPECT_EQ(decoder.counters().tooShort, 2u);
}

TEST_F(Gdl90DecoderTest, UnclosedFrameCannotGrowWithoutLimit)
{
    EXPECT_TRUE(decoder.decode(bytes({0x7E})).empty());
    const QByteArray filler(64 * 1024, 'A');
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(decoder.decode(filler).empty());
        EXPECT_LE(decoder.pendingBytes(), Gdl90Decoder::kMaxFrameBytes);
    }
    EXPECT_EQ(decoder.counters().overlong, 1u);
    // The next flag starts afresh.
    EXPECT_EQ(decoder.decode(kTrafficExample).size(), 1u);

    // The limit is on the unstuffed body, exactly: a stuffed byte counts once.
    struct Case {
        qsizetype plain;
        bool stuffedAtEnd;
        bool overlong;
    };
    const auto limit = static_cast<qsizetype>(Gdl90Decoder::kMaxFrameBytes);
    for (const Case& c : {Case{limit, false, false}, Case{limit + 1, false, true}, Case{limit - 1, true, false},
                          Case{limit, true, true}}) {
        SCOPED_TRACE(c.plain);
        Gdl90Decoder fresh(clock);
        QByteArray frame = bytes({0x7E}) + QByteArray(c.plain, 'A') + (c.stuffedAtEnd ? bytes({0x7D, 0x5E}) : QByteArray());
        frame += bytes({0x7E});
        EXPECT_TRUE(fresh.decode(frame).empty());
        EXPECT_EQ(fresh.counters().overlong, c.overlong ? 1u : 0u);
        EXPECT_EQ(fresh.counters().badChecksum, c.overlong ? 0u : 1u);
        EXPECT_EQ(fresh.decode(kTrafficExample).size(), 1u);
    }

    // A frame of the longest legitimate size (an uplink) still passes.
    const QByteArray longest(435, '\x7E');
    EXPECT_EQ(only<Gdl90UplinkMessage>(Gdl90Framer::frame(7, longest)).payload, longest);
}

} // namespace qm
