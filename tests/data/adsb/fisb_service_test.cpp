#include "data/adsb/fisb_dlac.h"
#include "data/adsb/fisb_service.h"
#include "data/adsb/fisb_text_apdu.h"
#include "data/adsb/metar_parser.h"
#include "fisb_test_payloads.h"
#include "gdl90_test_reports.h"

#include <gtest/gtest.h>

namespace qm {

using namespace test;

namespace {

class FisBServiceTest : public ::testing::Test {
protected:
    FisBServiceTest()
    {
        QObject::connect(&service, &FisBService::metarStream, [this](const FisBMetar& m) { metars.push_back(m); });
        QObject::connect(&service, &FisBService::tafStream, [this](const FisBTaf& t) { tafs.push_back(t); });
        QObject::connect(&service, &FisBService::nexradStream, [this](const FisbNexradFrame& f) { radar.push_back(f); });
    }

    void send(int product, const QString& text) { service.processUplinkMessage(uplinkPayload({infoFrame(textApdu(product, text))})); }

    ManualClock clock{1'700'000'000'000};
    FisBService service{clock};
    std::vector<FisBMetar> metars;
    std::vector<FisBTaf> tafs;
    std::vector<FisbNexradFrame> radar;
};

const QString kEtx = QStringLiteral("\x03");
const QString kRs = QStringLiteral("\x1e");

} // namespace

TEST(FisbDlacTest, DecodesSixBitGroupsAndSplitsRecords)
{
    EXPECT_EQ(FisbDlac::decode(bytes({0x04, 0x20, 0xC3})), QStringLiteral("ABCC"));
    EXPECT_EQ(FisbDlac::decode(bytes({0x04, 0x20, 0xC3, 0x04})), QStringLiteral("ABCCA"));
    EXPECT_EQ(FisbDlac::decode(bytes({0x04, 0x20, 0xC3, 0x04, 0x20})), QStringLiteral("ABCCAB"));
    EXPECT_EQ(FisbDlac::decode(QByteArray()), QString());
    // Every code but the tabulation maps to its character.
    const QString all = FisbDlac::decode(dlacEncode(QStringLiteral("Z0 9?|\n")));
    EXPECT_EQ(all, QStringLiteral("Z0 9?|\n") + kEtx); // the last group padded with ETX

    EXPECT_EQ(FisbDlac::records(QStringLiteral(" A1 \t") + kRs + QStringLiteral("\n") + kRs + QStringLiteral("B2") + kEtx
                                + QStringLiteral("C3")),
              QStringList({QStringLiteral("A1"), QStringLiteral("B2")}));
    EXPECT_TRUE(FisbDlac::records(kEtx + QStringLiteral("A")).isEmpty());
}

// Code 28 is a tabulation: the code after it counts blanks, it is no character of its own.
TEST(FisbDlacTest, TabulationGivesTheCountedBlanks)
{
    // Codes 28, 5, 1, ETX.
    EXPECT_EQ(FisbDlac::decode(bytes({0x70, 0x50, 0x40})), QStringLiteral("     A") + kEtx);
    const struct {
        std::vector<int> codes;
        QString text;
    } cases[] = {
        {dlacCodes(QStringLiteral("A")) + dlacTab(3) + dlacCodes(QStringLiteral("B")), QStringLiteral("A   B")},
        {dlacTab(0) + dlacCodes(QStringLiteral("AB")), QStringLiteral("AB")},
        // A count may be any code, also one that is a letter or a separator elsewhere.
        {dlacTab(29) + dlacCodes(QStringLiteral("C")), QString(29, QLatin1Char(' ')) + QStringLiteral("C")},
        {dlacTab(63), QString(63, QLatin1Char(' '))},
        // Two tabulations in a row, and one split across two byte groups.
        {dlacCodes(QStringLiteral("AB")) + dlacTab(1) + dlacTab(2) + dlacCodes(QStringLiteral("C")), QStringLiteral("AB   C")},
    };
    for (const auto& c : cases) {
        QString decoded = FisbDlac::decode(dlacPack(c.codes));
        while (decoded.endsWith(kEtx)) {
            decoded.chop(1);
        }
        EXPECT_EQ(decoded, c.text);
    }
    // A tabulation as the last code of the data has no count and gives nothing.
    EXPECT_EQ(FisbDlac::decode(bytes({0x05, 0xC0})), QStringLiteral("A")); // codes 1, 28
}

// A METAR split over lines with indented continuations, as the uplink sends long reports: the
// altimeter setting and the remarks of the continuation lines are read as such.
TEST_F(FisBServiceTest, MetarContinuationLinesKeepTheirGroups)
{
    const std::vector<int> codes = dlacCodes(QStringLiteral("METAR KABC 121853Z 18010KT 10SM BKN025\n")) + dlacTab(4)
        + dlacCodes(QStringLiteral("OVC040 21/12 A2992\n")) + dlacTab(5) + dlacCodes(QStringLiteral("RMK AO2 RAB15"));
    service.processUplinkMessage(uplinkPayload({infoFrame(textApduOfCodes(413, codes))}));
    ASSERT_EQ(metars.size(), 1u);
    EXPECT_EQ(metars[0].rawText,
              QStringLiteral("METAR KABC 121853Z 18010KT 10SM BKN025\n    OVC040 21/12 A2992\n     RMK AO2 RAB15"));
    const auto metar = MetarParser::parse(metars[0].rawText, clock);
    ASSERT_TRUE(metar);
    EXPECT_EQ(metar->altimeterInHg, 29.92);
    EXPECT_EQ(metar->remarks, QStringLiteral("AO2 RAB15"));
    EXPECT_TRUE(metar->weatherPhenomena.isEmpty()); // RAB15 is a remark, not rain
    EXPECT_EQ(metar->ceilingFt(), 2500);
    EXPECT_EQ(metar->flightCategory, FlightCategory::mvfr);
}

TEST_F(FisBServiceTest, MetarPublishedOnceWithinThe300SecondWindow)
{
    const QString record = QStringLiteral("METAR KABC 121853Z 00000KT");
    send(413, record + kEtx + QStringLiteral("GARBAGE AFTER ETX"));
    ASSERT_EQ(metars.size(), 1u);
    EXPECT_EQ(metars[0].rawText, record);
    EXPECT_EQ(metars[0].stationId, QStringLiteral("KABC"));
    EXPECT_EQ(metars[0].productId, 413);
    EXPECT_FALSE(metars[0].isSpeci);
    EXPECT_EQ(metars[0].receivedAt, clock.now());

    clock.advance(300'000); // exactly 300 s: still a repeat
    send(413, record);
    EXPECT_EQ(metars.size(), 1u);
    clock.advance(1);
    send(413, record);
    EXPECT_EQ(metars.size(), 2u);
    // A different text is new at once; a SPECI says so.
    send(413, QStringLiteral("SPECI KABC 121900Z 00000KT"));
    ASSERT_EQ(metars.size(), 3u);
    EXPECT_TRUE(metars[2].isSpeci);
}

TEST_F(FisBServiceTest, BareRecordsTakeTheirProductsWord)
{
    const QString bare = QStringLiteral("KABC 121853Z 18010KT 10SM CLR");
    send(413, bare);
    send(414, bare);
    ASSERT_EQ(metars.size(), 1u);
    EXPECT_EQ(metars[0].rawText, QStringLiteral("METAR ") + bare);
    ASSERT_EQ(tafs.size(), 1u);
    EXPECT_EQ(tafs[0].rawText, QStringLiteral("TAF ") + bare);
    EXPECT_EQ(tafs[0].stationId, QStringLiteral("KABC"));
    // Neither a report word nor a station and time: ignored.
    send(413, QStringLiteral("NOT A REPORT"));
    send(413, QStringLiteral("METAR ABC 121853Z 00000KT")); // three-letter station
    send(413, QStringLiteral("METAR KABC"));
    EXPECT_EQ(metars.size(), 1u);
}

TEST_F(FisBServiceTest, TafStationAndFlags)
{
    send(414, QStringLiteral("TAF AMD KXYZ 121730Z 1218/1318 18010KT P6SM SKC"));
    send(414, QStringLiteral("TAF KXYZ 121730Z 1218/1318 18010KT P6SM SKC") + kRs
                  + QStringLiteral("TAF KXYZ 121731Z 1218/1318 18010KT P6SM SKC COR AMD ") + kRs
                  + QStringLiteral("TAF COR"));
    ASSERT_EQ(tafs.size(), 3u);
    EXPECT_EQ(tafs[0].stationId, QStringLiteral("KXYZ"));
    EXPECT_TRUE(tafs[0].isAmended);
    EXPECT_FALSE(tafs[0].isCorrected);
    EXPECT_FALSE(tafs[1].isAmended);
    EXPECT_EQ(tafs[1].productId, 414);
    // The record is trimmed, so a trailing " AMD " is no longer there; " COR " is.
    EXPECT_FALSE(tafs[2].isAmended);
    EXPECT_TRUE(tafs[2].isCorrected);
}

// The uplink writes amendments and corrections into the report word: "TAF.AMD KXYZ …".
TEST_F(FisBServiceTest, TafReportWordCarriesAmendmentAndCorrection)
{
    const struct {
        QString text;
        bool amended;
        bool corrected;
    } cases[] = {
        {QStringLiteral("TAF.AMD KXYZ 121730Z 1218/1318 18010KT P6SM SKC"), true, false},
        {QStringLiteral("TAF.COR KXYZ 121731Z 1218/1318 18010KT P6SM SKC"), false, true},
        {QStringLiteral("TAF KXYZ 121732Z 1218/1318 18010KT P6SM SKC"), false, false},
    };
    for (const auto& c : cases) {
        send(414, c.text);
    }
    ASSERT_EQ(tafs.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(tafs[i].stationId, QStringLiteral("KXYZ")) << i;
        EXPECT_EQ(tafs[i].rawText, cases[i].text);
        EXPECT_EQ(tafs[i].isAmended, cases[i].amended) << i;
        EXPECT_EQ(tafs[i].isCorrected, cases[i].corrected) << i;
    }
}

TEST_F(FisBServiceTest, FrameWalk)
{
    const QByteArray metar = textApdu(413, QStringLiteral("METAR KAAA 121853Z 00000KT"));
    // A type-1 frame is skipped and the next one read.
    service.processUplinkMessage(uplinkPayload({infoFrame(QByteArray(7, 'x'), 1), infoFrame(metar)}));
    EXPECT_EQ(metars.size(), 1u);
    // Length 0 ends the walk; so does a frame running past the payload.
    service.processUplinkMessage(uplinkPayload({bytes({0x00, 0x00}), infoFrame(textApdu(413, QStringLiteral("METAR KBBB 121853Z 00000KT")))}));
    service.processUplinkMessage(uplinkPayload({infoFrame(textApdu(413, QStringLiteral("METAR KCCC 121853Z 00000KT"))).chopped(1)}));
    EXPECT_EQ(metars.size(), 1u);
    // Segmented text APDUs yield nothing; T = 3 puts the text at the seventh byte.
    send(413, QString());
    service.processUplinkMessage(uplinkPayload({infoFrame(textApdu(413, QStringLiteral("METAR KDDD 121853Z 00000KT"), 0, true))}));
    EXPECT_EQ(metars.size(), 1u);
    service.processUplinkMessage(uplinkPayload({infoFrame(textApdu(413, QStringLiteral("METAR KEEE 121853Z 00000KT"), 3))}));
    ASSERT_EQ(metars.size(), 2u);
    EXPECT_EQ(metars[1].stationId, QStringLiteral("KEEE"));
    // 11 bytes or fewer: nothing at all.
    service.processUplinkMessage(QByteArray(11, '\0'));
    service.processUplinkMessage(QByteArray());
    EXPECT_EQ(metars.size(), 2u);
    EXPECT_TRUE(radar.empty());
}

TEST(FisbTextApduTest, HeaderRules)
{
    EXPECT_EQ(FisbTextApdu::decode(textApdu(413, QStringLiteral("KABC 1"), 1)),
              (FisbTextApdu{413, {QStringLiteral("KABC 1")}}));
    EXPECT_EQ(FisbTextApdu::decode(textApdu(8, QStringLiteral("KABC 1"))), std::nullopt);
    EXPECT_EQ(FisbTextApdu::decode(bytes({0x06, 0x74, 0x00})), std::nullopt); // fewer than 4 bytes
    EXPECT_EQ(FisbTextApdu::decode(apduHeader(413, 3, false, 6)), std::nullopt); // nothing after the header
}

TEST_F(FisBServiceTest, RadarFramesComeFirstAndDisposeStopsEverything)
{
    const QByteArray radarApdu = nexradApdu(64, 1000, true, bytes({0xFF}));
    service.processUplinkMessage(uplinkPayload({infoFrame(radarApdu), infoFrame(textApdu(413, QStringLiteral("METAR KAAA 121853Z 00000KT")))}));
    EXPECT_EQ(radar.size(), 1u);
    EXPECT_EQ(metars.size(), 1u);

    // Disposing from inside a listener stops the rest of the payload.
    QObject::connect(&service, &FisBService::metarStream, [this] { service.dispose(); });
    send(413, QStringLiteral("METAR KBBB 121853Z 00000KT") + kRs + QStringLiteral("METAR KCCC 121853Z 00000KT"));
    EXPECT_EQ(metars.size(), 2u);
    EXPECT_TRUE(service.isDisposed());
    service.processUplinkMessage(uplinkPayload({infoFrame(radarApdu)}));
    EXPECT_EQ(radar.size(), 1u);
}

TEST_F(FisBServiceTest, RepeatFilterStaysBoundedUnderAFlood)
{
    for (int i = 0; i < FisBService::kMaxRepeatKeys + 500; ++i) {
        send(413, QStringLiteral("METAR K%1 121853Z 00000KT").arg(i % 1000, 3, 10, QLatin1Char('0')) + QString::number(i));
    }
    EXPECT_EQ(metars.size(), static_cast<std::size_t>(FisBService::kMaxRepeatKeys + 500));
    EXPECT_LE(service.repeatFilterSize(), FisBService::kMaxRepeatKeys);
    // Within the bound, repeats are still caught.
    const QString last = QStringLiteral("METAR K%1 121853Z 00000KT").arg((FisBService::kMaxRepeatKeys + 499) % 1000, 3, 10, QLatin1Char('0'))
        + QString::number(FisBService::kMaxRepeatKeys + 499);
    send(413, last);
    EXPECT_EQ(metars.size(), static_cast<std::size_t>(FisBService::kMaxRepeatKeys + 500));
}

} // namespace qm
