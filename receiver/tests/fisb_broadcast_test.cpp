// The simulator's FIS-B uplinks read back by the application's own GDL 90 decoder and FIS-B
// service: each side wrote its half of the format, so agreement checks one against the other.
#include "fisb/dlac_encoder.h"
#include "fisb/fisb_broadcast.h"
#include "fisb/fisb_texts.h"
#include "fisb/nexrad_encoder.h"
#include "gdl90/gdl90_encoder.h"
#include "scenario/scenario_stations.h"

#include "data/adsb/fisb_apdu_header.h"
#include "data/adsb/fisb_dlac.h"
#include "data/adsb/fisb_information_frames.h"
#include "data/adsb/fisb_nexrad_decoder.h"
#include "data/adsb/fisb_service.h"
#include "data/adsb/fisb_text_apdu.h"
#include "data/adsb/gdl90_decoder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace qm;
using namespace qm::receiver;
using Product = FisbBroadcast::Product;

namespace {

const QDateTime kStart(QDate(2026, 12, 19), QTime(15, 0), Qt::UTC);

const services::WeatherScenario& scenario()
{
    static const services::WeatherScenario s([] {
        services::WeatherScenario::Options o;
        o.start = kStart;
        o.stations = services::ScenarioStations::builtIn();
        return o;
    }());
    return s;
}

const UplinkWriter::Station kStation{{37.4611, -122.1151}, 7, 3};

// Every uplink as the app's decoder gives it back: framed by the simulator, unframed and checked
// by the app. No datagram reaches 1,500 bytes and no check sequence fails.
std::vector<QByteArray> throughAppDecoder(const std::vector<QByteArray>& uplinks)
{
    Gdl90Decoder decoder(Clock::system());
    std::vector<QByteArray> payloads;
    for (const QByteArray& uplink : uplinks) {
        EXPECT_EQ(uplink.size(), UplinkWriter::kUplinkPayloadBytes);
        const QByteArray datagram = Gdl90Encoder::frame(Gdl90Encoder::kUplink, UplinkWriter::uplinkMessage(uplink));
        EXPECT_LT(datagram.size(), 1500);
        for (Gdl90Message& m : decoder.decode(datagram))
            if (auto* u = std::get_if<Gdl90UplinkMessage>(&m))
                payloads.push_back(u->payload);
    }
    EXPECT_EQ(decoder.counters().badChecksum, 0u);
    EXPECT_EQ(payloads.size(), uplinks.size());
    return payloads;
}

struct AppTexts {
    std::vector<FisBMetar> metars;
    std::vector<FisBTaf> tafs;
};

AppTexts textsThroughApp(const std::vector<QByteArray>& uplinks)
{
    FisBService service(Clock::system());
    AppTexts heard;
    QObject::connect(&service, &FisBService::metarStream, [&](const FisBMetar& m) { heard.metars.push_back(m); });
    QObject::connect(&service, &FisBService::tafStream, [&](const FisBTaf& t) { heard.tafs.push_back(t); });
    for (const QByteArray& payload : throughAppDecoder(uplinks))
        service.processUplinkMessage(payload);
    return heard;
}

// The text records of every unsegmented APDU of a product, read with the app's own pieces.
QStringList recordsOfProduct(const std::vector<QByteArray>& uplinks, int productId)
{
    QStringList records;
    for (const QByteArray& payload : throughAppDecoder(uplinks)) {
        FisbInformationFrames::forEachApdu(payload, [&](QByteArrayView apdu) {
            const auto header = FisbApduHeader::read(apdu);
            if (header && header->productId == productId && !header->segmented && header->timeOption == 0)
                records << FisbDlac::records(FisbDlac::decode(apdu.sliced(4)));
            return true;
        });
    }
    return records;
}

} // namespace

TEST(FisbBroadcastTest, TheMetarsTheAppDecodesAreTheScenarioTextsOfEveryStationRoutineOrSpecial)
{
    const FisbBroadcast broadcast(scenario(), kStation);
    int specials = 0;
    // Every hour of the scenario, early in the hour and late (when a special may be current).
    for (int hour = 0; hour < services::WeatherModel::kHours - 1; ++hour) {
        for (const int minute : {5, 50}) {
            const QDateTime now = kStart.addSecs(hour * 3600LL + minute * 60LL);
            std::map<QString, QString> expected;
            for (const services::ScenarioStation& station : scenario().stations())
                expected[station.id] = scenario().metar(station, now).rawText;
            const AppTexts heard = textsThroughApp(broadcast.uplinks(Product::metar, now));
            std::map<QString, QString> decoded;
            for (const FisBMetar& m : heard.metars) {
                EXPECT_EQ(m.isSpeci, m.rawText.startsWith(QLatin1String("SPECI"))) << m.rawText.toStdString();
                specials += m.isSpeci ? 1 : 0;
                decoded[m.stationId] = m.rawText;
            }
            ASSERT_EQ(decoded, expected) << now.toString(Qt::ISODate).toStdString();
        }
    }
    // The default day changes category somewhere, so specials are on the air.
    EXPECT_GT(specials, 0);
}

TEST(FisbBroadcastTest, TafsWindsAloftAndRestrictionsReadBackWhole)
{
    const FisbBroadcast broadcast(scenario(), kStation);
    const QDateTime now = kStart.addSecs(20 * 60);

    // TAFs, with their continuation lines, exactly as the scenario wrote them.
    std::map<QString, QString> expected;
    for (const services::ScenarioStation& station : scenario().stations())
        if (const services::TafReport* taf = scenario().taf(station))
            expected[station.id] = taf->rawText;
    ASSERT_FALSE(expected.empty());
    std::map<QString, QString> decoded;
    for (const FisBTaf& t : textsThroughApp(broadcast.uplinks(Product::taf, now)).tafs)
        decoded[t.stationId] = t.rawText;
    EXPECT_EQ(decoded, expected);

    // Winds aloft: a record per forecasting station whose columns carry the model's wind.
    const QStringList winds = recordsOfProduct(broadcast.uplinks(Product::winds, now), FisbBroadcast::kGenericTextProduct);
    const services::ScenarioStation* sfo = scenario().station(QStringLiteral("KSFO"));
    ASSERT_NE(sfo, nullptr);
    QString sfoWinds;
    for (const QString& r : winds)
        if (r.startsWith(QLatin1String("WINDS SFO ")))
            sfoWinds = r;
    ASSERT_FALSE(sfoWinds.isEmpty()) << winds.join(QLatin1Char('|')).toStdString();
    const QStringList lines = sfoWinds.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QLatin1String("FT 3000 6000 9000 12000 18000 24000 30000 34000 39000")));
    const QStringList columns = lines[1].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_EQ(columns.size(), 9);
    const services::AloftWeather at6000 = scenario().model().aloft(scenario().model().hourAt(now), sfo->latitude, sfo->longitude, 6000);
    const int direction = columns[1].left(2).toInt() % 50 * 10;
    const int speed = columns[1].mid(2, 2).toInt() + (columns[1].left(2).toInt() > 36 ? 100 : 0);
    if (columns[1].startsWith(QLatin1String("9900"))) {
        EXPECT_LT(at6000.speedKt(), 5);
    } else {
        EXPECT_NEAR(speed, at6000.speedKt(), 0.51);
        EXPECT_LE(std::abs(std::remainder(direction - at6000.directionDegrees(), 360.0)), 5.01);
    }
    EXPECT_EQ(columns[1].mid(4).toInt(), std::lround(at6000.tempC));

    // The restrictions: the FDC NOTAM of each, whole.
    const QStringList tfrs = recordsOfProduct(broadcast.uplinks(Product::tfr, now), FisbBroadcast::kNotamProduct);
    ASSERT_EQ(tfrs.size(), 2);
    for (const QString& tfr : tfrs) {
        EXPECT_TRUE(tfr.startsWith(QLatin1String("NOTAM-TFR 6/"))) << tfr.toStdString();
        EXPECT_TRUE(tfr.contains(QLatin1String("!ZOA"))) << tfr.toStdString();
    }
}

TEST(FisbBroadcastTest, WindsColumnsFollowTheForecastsConventions)
{
    struct Case {
        double direction, speed;
        int level;
        double temp;
        const char* column;
    };
    for (const Case& c : {Case{270, 14, 3000, 10, "2714"}, Case{273, 25, 6000, 8.4, "2725+08"}, Case{5, 3, 9000, -2, "9900-02"},
                          Case{250, 115, 30000, -41, "7515"
                                                           "41"},
                          Case{0, 40, 18000, -15, "3640-15"}, Case{352, 220, 39000, -56, "8599"
                                                                                           "56"}}) {
        EXPECT_EQ(FisbTexts::windsColumn(c.direction, c.speed, c.level, c.temp), QString::fromLatin1(c.column))
            << c.direction << "/" << c.speed << " at " << c.level;
    }
}

TEST(FisbBroadcastTest, TextsTheAppReadsAsTheyWereWritten)
{
    // Runs of blanks go as tabulations, lower case as upper case, a character the alphabet lacks
    // as a blank; the app's decoder gives back what a pilot would read.
    struct Case {
        const char* written;
        const char* read;
    };
    for (const Case& c : {Case{"METAR KPAO 191453Z 27008KT 10SM FEW020 14/08 A3012", "METAR KPAO 191453Z 27008KT 10SM FEW020 14/08 A3012"},
                          Case{"TAF KSFO 191120Z 1912/2018 28010KT P6SM\n     FM191800 30015G25KT", "TAF KSFO 191120Z 1912/2018 28010KT P6SM\n     FM191800 30015G25KT"},
                          Case{"a  b   c", "A  B   C"}, Case{"RMK AO2 SLP201 T01440083 $", "RMK AO2 SLP201 T01440083 $"},
                          Case{"50{}@X", "50   X"}, Case{"X", "X"}, Case{"XY", "XY"}, Case{"XYZ", "XYZ"}}) {
        const QString decoded = FisbDlac::decode(DlacEncoder::encode(QString::fromLatin1(c.written)));
        EXPECT_EQ(FisbDlac::records(decoded).value(0), QString::fromLatin1(c.read)) << c.written;
    }
    const QStringList records{QStringLiteral("METAR KSQL 191453Z 00000KT"), QStringLiteral("METAR KHWD 191453Z 31006KT")};
    EXPECT_EQ(FisbDlac::records(FisbDlac::decode(DlacEncoder::encodeRecords(records))), records);
}

TEST(FisbBroadcastTest, ALongProductGoesInNumberedSegmentsThatTheAppNeverTakesForAWholeReport)
{
    QString text = QStringLiteral("METAR KSFO 191453Z");
    while (text.size() < 1500)
        text += QStringLiteral(" RMK AO2 SLP201");
    const QByteArray data = DlacEncoder::encodeRecords({text});
    const std::vector<QByteArray> apdus = UplinkWriter::productApdus(FisbBroadcast::kGenericTextProduct, {14, 53}, data, 77);
    ASSERT_GE(apdus.size(), 3u);
    QByteArray joined;
    for (std::size_t i = 0; i < apdus.size(); ++i) {
        const QByteArray& a = apdus[i];
        ASSERT_LE(a.size(), UplinkWriter::kMaxApduBytes);
        const auto header = FisbApduHeader::read(a);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->productId, FisbBroadcast::kGenericTextProduct);
        EXPECT_TRUE(header->segmented);
        // File id (10 bits), segment count (9) and segment number (9) after the 28 header bits.
        const auto* p = reinterpret_cast<const unsigned char*>(a.constData());
        const std::uint32_t fields = (std::uint32_t(p[3] & 0x0F) << 24) | (std::uint32_t(p[4]) << 16) | (std::uint32_t(p[5]) << 8) | p[6];
        EXPECT_EQ(fields >> 18, 77u);
        EXPECT_EQ((fields >> 9) & 0x1FF, apdus.size());
        EXPECT_EQ(fields & 0x1FF, i + 1);
        EXPECT_FALSE(FisbTextApdu::decode(a)); // half a report is never shown
        joined += a.mid(UplinkWriter::kSegmentedApduHeaderBytes);
    }
    EXPECT_EQ(joined, data);
    EXPECT_EQ(FisbDlac::records(FisbDlac::decode(joined)), QStringList{text});
    // Segments and whole APDUs share uplinks without any frame running past its payload.
    EXPECT_EQ(throughAppDecoder(UplinkWriter::uplinks(apdus, kStation)).size(), apdus.size());
}

TEST(FisbBroadcastTest, RadarBlocksTheAppDecodesAreTheScenarioPrecipitationAtEveryBin)
{
    const FisbBroadcast broadcast(scenario(), kStation);
    const services::WeatherModel& model = scenario().model();
    const services::ScenarioRegion& region = model.region();
    struct Case {
        Product product;
        bool conus;
        int scale;
        double heightDeg, widthDeg;
    };
    for (const Case& c : {Case{Product::regionalRadar, false, 0, 1.0 / 15, 0.8}, Case{Product::conusRadar, true, 1, 5.0 / 15, 4.0}}) {
        bool echoes = false;
        // Hours with the front over the region and after it.
        for (const int hour : {0, 6, 12}) {
            const QDateTime now = kStart.addSecs(hour * 3600LL + 600);
            std::set<int> blocks;
            int levelsTwoOrMore = 0;
            for (const QByteArray& payload : throughAppDecoder(broadcast.uplinks(c.product, now))) {
                for (const FisbNexradFrame& frame : FisbNexradDecoder::decodeUplinkPayload(payload)) {
                    EXPECT_EQ(frame.isConus, c.conus);
                    EXPECT_EQ(frame.hour.value_or(-1), now.time().hour());
                    EXPECT_EQ(frame.minute.value_or(-1), now.time().minute());
                    for (const FisbNexradBlock& b : frame.blocks) {
                        EXPECT_TRUE(blocks.insert(b.blockNumber).second) << "block " << b.blockNumber << " sent twice";
                        EXPECT_EQ(b.scale, c.scale);
                        EXPECT_NEAR(b.north - b.south, c.heightDeg, 1e-9);
                        EXPECT_NEAR(b.east - b.west, c.widthDeg, 1e-9);
                        // Bin k: row k / 32 from the north, column k % 32 from the west, as the app draws it.
                        for (int k = 0; k < FisbNexradBlock::kBinCount; ++k) {
                            const double lat = b.north - (k / 32 + 0.5) * (b.north - b.south) / 4;
                            const double lon = b.west + (k % 32 + 0.5) * (b.east - b.west) / 32;
                            const int expected = NexradEncoder::levelFromDbz(model.reflectivityDbz(model.hourAt(now), lat, lon));
                            ASSERT_EQ(int(b.bins[std::size_t(k)]), expected) << "block " << b.blockNumber << " bin " << k;
                            levelsTwoOrMore += expected >= 2 ? 1 : 0;
                        }
                    }
                }
            }
            // Every block over the region, once.
            const double cellHeight = c.heightDeg, cellWidth = c.widthDeg;
            const int rows = int(std::ceil(region.north / cellHeight)) - int(std::floor(region.south / cellHeight));
            EXPECT_GE(int(blocks.size()), rows * int((region.east - region.west) / cellWidth)) << "hour " << hour;
            echoes = echoes || levelsTwoOrMore > 0;
        }
        EXPECT_TRUE(echoes) << "no rain the map would draw";
    }
}

TEST(FisbBroadcastTest, IntensityLevelsFollowTheReflectivityBands)
{
    const std::vector<std::pair<double, int>> table{{-10, 0}, {4.9, 0}, {5, 1}, {19.9, 1}, {20, 2}, {30, 3}, {40, 4}, {45, 5}, {50, 6}, {55, 7}, {70, 7}};
    for (const auto& [dbz, level] : table)
        EXPECT_EQ(NexradEncoder::levelFromDbz(dbz), level) << dbz;
}

TEST(FisbBroadcastTest, ProductsFallDueAtTheirCadenceAndGoOutAFewASecond)
{
    FisbBroadcast broadcast(scenario(), kStation);
    broadcast.advance(kStart);
    const std::size_t first = broadcast.queued();
    std::size_t everything = 0;
    for (const Product p : FisbBroadcast::kProducts)
        everything += broadcast.uplinks(p, kStart).size();
    EXPECT_EQ(first, everything);
    EXPECT_LE(broadcast.takeSecond().size(), std::size_t(FisbBroadcast::kUplinksPerSecond));
    // Drained, then a minute on: nothing is due yet; at 150 s the regional radar is.
    while (broadcast.queued() > 0)
        broadcast.takeSecond();
    broadcast.advance(kStart.addSecs(60));
    EXPECT_EQ(broadcast.queued(), 0u);
    broadcast.advance(kStart.addSecs(150));
    EXPECT_EQ(broadcast.queued(), broadcast.uplinks(Product::regionalRadar, kStart.addSecs(150)).size());
}
