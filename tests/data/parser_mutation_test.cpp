// Seeded mutation tests of every parser of outside input that the GDL 90 test does not cover:
// logbook CSV, NumPy files, METAR text, share tokens, GeoJSON, the preferences file and the
// session kept in it, weather and backend JSON, and chart tile images. Whatever the bytes, none
// may crash, hang or trip the sanitizers, and what a parser accepts keeps its promises. Each
// shard is a few hundred inputs, so the whole file takes seconds under the sanitizers; the
// libFuzzer targets (scripts/fuzz.sh) run the same parsers for as long as one likes.
#include "core/preferences/preferences_store.h"
#include "data/adsb/metar_parser.h"
#include "data/auth/persisted_auth_session.h"
#include "data/backend/convex_client_provider.h"
#include "data/backend/convex_query_exception.h"
#include "data/weather/npz_format_exception.h"
#include "data/weather/npz_reader.h"
#include "domain/common/geo_json_geometry.h"
#include "domain/logbook/logbook_csv_parser.h"
#include "domain/waypoints/share_envelope.h"
#include "domain/waypoints/user_waypoint.h"
#include "domain/weather/convective_outlook.h"
#include "domain/weather/metar.h"
#include "domain/weather/notam.h"
#include "domain/weather/pirep.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/taf.h"
#include "domain/weather/tfr.h"
#include "domain/weather/winds_aloft_forecast.h"
#include "platform/map/tile_decoder.h"
#include "support/mutator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace qm {
namespace {

using test::Mutator;

// Reads every file of a fixture folder as raw bytes. entryList sorts by name by default, so a
// given seed picks the same file on each run. An empty result is recorded as a failure, since a
// wrong folder would otherwise leave the mutation tests with nothing to work on.
std::vector<QByteArray> fixtureFiles(const QString& folder)
{
    std::vector<QByteArray> files;
    const QDir dir(QStringLiteral(QM_TEST_FIXTURES "/") + folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            files.push_back(file.readAll());
        }
    }
    EXPECT_FALSE(files.empty()) << folder.toStdString();
    return files;
}

// Picks one item at random through the mutator, which keeps the choice repeatable for a seed. The
// list must not be empty, as the range runs from 0 to size - 1, and the result is a reference into
// it, so the list has to outlive its use.
template <typename T>
const T& pick(Mutator& m, const std::vector<T>& items)
{
    return items[static_cast<std::size_t>(m.between(0, static_cast<int>(items.size()) - 1))];
}

// The visibility reading the parser had before its fraction search became one pass, kept here
// as the reference it must still agree with.
std::optional<double> referenceVisibility(QStringView token)
{
    QString rest = token.toString();
    // Every "SM" goes, not only the unit at the end, so a random group with one in the middle is
    // joined up before it is read.
    rest.remove(QStringLiteral("SM"));
    if (rest.startsWith(u'M')) {
        rest.remove(0, 1);
    }
    if (rest.contains(u'/')) {
        // The pattern is unanchored and relies on backtracking to split the digits. In "11/2" the
        // first group takes "11", then gives one digit back, so the result is 1 + 1/2 = 1.5;
        // "123/4" reads as 12.75. In "1/2" nothing is left for the first group and the whole part
        // is 0.
        static const QRegularExpression fraction(QStringLiteral("(\\d+)?(?:\\s+)?(\\d+)/(\\d+)"));
        const auto match = fraction.match(rest);
        if (match.hasMatch()) {
            const double whole = match.capturedView(1).isEmpty() ? 0.0 : match.capturedView(1).toDouble();
            const double denominator = match.capturedView(3).toDouble();
            // A zero denominator means no visibility, not infinity.
            if (denominator == 0.0) {
                return std::nullopt;
            }
            return whole + match.capturedView(2).toDouble() / denominator;
        }
    }
    static const QRegularExpression decimal(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!decimal.match(rest).hasMatch()) {
        return std::nullopt;
    }
    return rest.toDouble();
}

// Draws a diagonal across the plain fill, with red rising from 0 to 248 and green falling from 255
// to 7, so that the encoded file holds varying pixel data for the mutations to hit.
QByteArray encodedImage(const char* format, QColor color)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(color);
    for (int i = 0; i < 32; ++i) {
        image.setPixel(i, i, qRgb(i * 8, 255 - i * 8, 0));
    }
    QByteArray bytes;
    // The buffer writes straight into bytes, so bytes has to outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The parameter is the shard number. Each test adds it to its own base (100, 200 and so on), so
// every test and shard has its own seed, and a failing run can be repeated exactly.
class ParserMutationTest : public ::testing::TestWithParam<std::uint64_t> {};

// The end of Range is exclusive, so this makes two shards, 1 and 2.
INSTANTIATE_TEST_SUITE_P(Shards, ParserMutationTest, ::testing::Range<std::uint64_t>(1, 3));

TEST_P(ParserMutationTest, LogbookCsv)
{
    Mutator m(100 + GetParam());
    std::vector<QByteArray> seeds = fixtureFiles(QStringLiteral("logbook"));
    // Adds both separators, comma and tab, both date styles, 2024-01-02 and 3/5/2024, and both
    // ways to write a duration, 1.5 and 1:30, whatever the fixture files hold.
    seeds.push_back("Date,Aircraft ID,Total Time,Day Landings,Night Landings,All Landings,Approach1,Approach2,Holds\n"
                    "2024-01-02,N1,1.5,2,1,3,ILS,RNAV,1\n3/5/2024\tN2\t1:30\t1\t0\t1\t\t\t0\n");
    for (int i = 0; i < 300; ++i) {
        // fromUtf8 puts a replacement character in place of invalid bytes, so damaged input still
        // reaches the parser as text.
        const QString text = QString::fromUtf8(m.mutate(pick(m, seeds), 8));
        const LogbookImportResult r = LogbookCsvParser::parse(text);
        // A badly damaged text may give no flights at all, which is fine; the checks apply to what
        // was accepted. A NaN total would already fail the comparison with 0, and the finite check
        // adds infinity.
        for (const ImportedFlight& f : r.flights) {
            ASSERT_TRUE(f.date.isValid());
            ASSERT_GT(f.totalTime, 0.0);
            ASSERT_TRUE(std::isfinite(f.totalTime));
            // Each count is bounded, so their sums are too.
            for (int count : {f.landingsDay, f.landingsNight, f.landingsFullStop, f.holds}) {
                ASSERT_LE(std::abs(count), 2 * 9'999);
            }
        }
    }
}

// Any decoder outcome is allowed except a crash or a foreign exception: only NpzFormatException is
// caught, so another type escaping from the decoders fails the test.
TEST_P(ParserMutationTest, NumPyArraysAndArchives)
{
    Mutator m(200 + GetParam());
    const std::vector<QByteArray> seeds = fixtureFiles(QStringLiteral("npy"));
    int decoded = 0;
    for (int i = 0; i < 400; ++i) {
        const QByteArray bytes = m.mutate(pick(m, seeds), 3);
        try {
            // A failed ASSERT inside the lambda leaves the lambda only; the failure is still
            // recorded, but the loop goes on.
            const auto check = [](const NpyArray& a) {
                ASSERT_LE(a.shape().size(), 32u);
                // A mutated header may claim an enormous shape, so only little-endian floats of up
                // to a million elements are converted, which bounds the memory and time of one
                // round.
                if (a.dtype().startsWith(QLatin1String("<f")) && a.elementCount() <= 1'000'000) {
                    ASSERT_EQ(a.toFloat32().size(), static_cast<std::size_t>(a.elementCount()));
                }
            };
            // "PK" starts a ZIP file, the container of an .npz. When a mutation damages these two
            // bytes, the archive goes to the plain array decoder, which has to reject it with the
            // same exception type.
            if (bytes.startsWith("PK")) {
                for (const auto& entry : decodeNpz(bytes)) {
                    check(entry.second);
                }
            } else {
                check(decodeNpy(bytes, QStringLiteral("m")));
            }
            ++decoded;
        } catch (const NpzFormatException& e) {
            ASSERT_FALSE(e.message().isEmpty());
        }
    }
    // Without this the test would also pass if the decoder refused every input.
    EXPECT_GT(decoded, 0);
}

TEST_P(ParserMutationTest, MetarVisibilityAgreesWithTheFormerPattern)
{
    Mutator m(300 + GetParam());
    // The slash and the space are listed twice, so each comes up with a chance of 2 in 19 instead
    // of 1, which makes fractions more frequent.
    const QString alphabet = QStringLiteral("0123456789//  MSP.A");
    ManualClock clock;
    for (int i = 0; i < 3'000; ++i) {
        QString group;
        for (int n = m.between(1, 12); n > 0; --n) {
            group += alphabet[m.between(0, static_cast<int>(alphabet.size()) - 1)];
        }
        // All spaces are removed so that the group stays a single METAR token; with one inside,
        // the parser would see two groups and the reference just one. A draw of nothing but spaces
        // leaves "SM" alone, which has no visibility.
        group = group.simplified().remove(u' ') + QStringLiteral("SM");
        const auto metar = MetarParser::parse(QStringLiteral("KABC 121853Z ") + group, clock);
        // An unreadable visibility must not cost the whole report: the METAR still parses and just
        // that field is empty.
        ASSERT_TRUE(metar.has_value());
        const auto expected = referenceVisibility(group);
        ASSERT_EQ(metar->visibilityMi.has_value(), expected.has_value()) << group.toStdString();
        // NaN is unequal to itself, so it is kept out of the comparison. All other values must be
        // exactly equal, not merely close.
        if (expected && !std::isnan(*expected)) {
            ASSERT_EQ(*metar->visibilityMi, *expected) << group.toStdString();
        }
    }
}

TEST_P(ParserMutationTest, ShareTokens)
{
    Mutator m(400 + GetParam());
    std::vector<QByteArray> seeds = fixtureFiles(QStringLiteral("share"));
    // A token from the encoder itself gives a seed in the current format beside the fixture files.
    // Its second waypoint lies near the limits of latitude and longitude and has no note.
    seeds.push_back(ShareEnvelope::encodeWaypoints({{QStringLiteral("ABC12"), 37.5, -122.25, QStringLiteral("gate")},
                                                    {QStringLiteral("XY"), -89.9, 179.9, std::nullopt}})
                        .toLatin1());
    int accepted = 0;
    for (int i = 0; i < 1'000; ++i) {
        QByteArray pasted = pick(m, seeds);
        // About one token in five stays undamaged, which keeps accepted inputs coming for the
        // checks below, as random damage seldom leaves a token valid.
        if (m.chance(0.8)) {
            pasted = m.mutate(pasted, 2);
        }
        const ShareDecodeResult r = ShareEnvelope::decode(QString::fromUtf8(pasted));
        // Comparing the two flags for inequality demands exactly one of them: an error or a list,
        // never both and never neither.
        ASSERT_NE(r.error.has_value(), r.waypoints.has_value());
        if (r.waypoints) {
            ++accepted;
            ASSERT_GE(r.waypoints->size(), 1u);
            ASSERT_LE(r.waypoints->size(), static_cast<std::size_t>(ShareEnvelope::maxWaypoints));
            for (const SharedWaypoint& w : *r.waypoints) {
                ASSERT_TRUE(UserWaypoint::isValidName(w.name));
                ASSERT_LE(std::abs(w.lat), 90.0);
                ASSERT_LE(std::abs(w.lng), 180.0);
                // The limit counts UTF-8 bytes, not characters, so an accented letter uses up two.
                ASSERT_TRUE(!w.note || w.note->toUtf8().size() <= ShareEnvelope::maxNoteBytes);
            }
        }
    }
    EXPECT_GT(accepted, 0);
}

TEST_P(ParserMutationTest, GeoJsonGeometry)
{
    Mutator m(500 + GetParam());
    // The seeds cover a square with a triangular hole, two separate polygon members, and a ring
    // with a third coordinate in one position and a text in another.
    const std::vector<QByteArray> seeds = {
        "{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[4,0],[4,4],[0,4],[0,0]],[[1,1],[2,1],[2,2],[1,1]]]}",
        "{\"type\":\"MultiPolygon\",\"coordinates\":[[[[0,0],[1,0],[1,1],[0,0]]],[[[-5,-5],[5,-5],[5,5],[-5,-5]]]]}",
        "{\"type\":\"Polygon\",\"coordinates\":[[[-122.5,37.5,100],[-122.0,37.5],[\"x\",1],[-122.0,38.0],[-122.5,37.5]]]}",
    };
    int checked = 0;
    for (int i = 0; i < 1'000; ++i) {
        const QByteArray text = m.mutate(pick(m, seeds), 4);
        // The bounds check looks at the raw text and has to come first: what it objects to is
        // neither parsed nor tested for containment.
        if (GeoJsonGeometry::boundsProblem(text)) {
            continue;
        }
        const QJsonDocument document = QJsonDocument::fromJson(text);
        if (document.isObject()) {
            // The answer is ignored, since damaged shapes have no known one; it only has to
            // return. The point lies on a half-degree grid from -3 to 3, so it often falls on an
            // edge or corner of the first two seeds, such as (1,1).
            GeoJsonGeometry::contains(document.object(), {m.between(-6, 6) * 0.5, m.between(-6, 6) * 0.5});
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_P(ParserMutationTest, PreferencesFileAndSession)
{
    Mutator m(600 + GetParam());
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    QByteArray seed;
    {
        PreferencesStore store(path);
        store.setString(QStringLiteral("units"), QStringLiteral("nautical"));
        store.setStringList(QStringLiteral("recent"), {QStringLiteral("KPAO"), QStringLiteral("KSQL")});
        store.setDouble(QStringLiteral("zoom"), 9.5);
        store.setBool(PersistedAuthSession::kWasSignedInKey, true);
        store.setString(PersistedAuthSession::kLastUserIdKey, QStringLiteral("user"));
        store.setInt(PersistedAuthSession::kLastOnlineKey, 1'700'000'000'000);
        // The file is read while the store still exists, so this relies on the setters having
        // written it by the time they return.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        seed = file.readAll();
    }
    ManualClock clock;
    for (int i = 0; i < 150; ++i) {
        {
            // The inner scope closes the file, and so flushes it, before the store opens the same
            // path. Truncate keeps the tail of a longer earlier version from staying behind.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(m.mutate(seed, 6));
        }
        PreferencesStore store(path);
        // Each key is read as every type, so a text is also asked for as a number or list and the
        // other way round. The values don't matter.
        for (const QString& key : store.keys()) {
            store.getString(key);
            store.getStringList(key);
            store.getBool(key);
            store.getInt(key);
            store.getDouble(key);
        }
        PersistedAuthSession session(store, clock);
        session.load();
        // The clock moves after the load. Half the time it stands at the largest qint64, otherwise
        // within 10^12 ms, about 31.7 years, of the epoch. The last-online time of 1.7 * 10^12 ms
        // in the undamaged file is later than that range, so validity is judged both long before
        // and long after it.
        clock.setNowMs(m.chance(0.5) ? std::numeric_limits<qint64>::max() : m.between(-1000, 1000) * 1'000'000'000LL);
        session.isValid();
    }
}

TEST_P(ParserMutationTest, WeatherJson)
{
    Mutator m(700 + GetParam());
    // Seven records serve eight parsers: the fifth one carries the fields of a TFR and of a NOTAM
    // together. One end time is written as hour 24, which the date reading has to cope with.
    const QByteArray seedText = R"([
      {"stationId":"KSFO","rawText":"KSFO 121853Z 28010KT 10SM FEW010 18/12 A2992","observationTime":"2024-05-12T18:53:00Z",
       "tempC":18,"dewpointC":12,"windDirDegrees":280,"windSpeedKt":10,"visibilityMi":10,"altimeterInHg":29.92,
       "flightCategory":"VFR","clouds":[{"skyCover":"FEW","altitudeFt":1000}],"latitude":37.6,"longitude":-122.4},
      {"stationId":"KSFO","rawText":"TAF KSFO","issueTime":"2024-05-12T17:20:00Z","validFrom":"2024-05-12T18:00:00Z",
       "validTo":"2024-05-13T24:00:00Z","forecasts":[{"fromTime":"2024-05-12T18:00:00Z","toTime":"2024-05-13T00:00:00Z",
       "changeIndicator":"FM","probability":30,"clouds":[{"skyCover":"BKN","altitudeFt":2500}]}]},
      {"rawText":"UA /OV SFO","reportType":"UA","aircraftType":"C172","altitudeFt":5500,"latitude":37,"longitude":-122,
       "turbulenceIntensity":"MOD","icingIntensity":"LGT","observationTime":"2024-05-12T18:00:00Z"},
      {"rawText":"SIGMET","hazard":"TURB","severity":"SEV","validTimeFrom":"2024-05-12T18:00:00Z","altitudeLowFt":10000,
       "altitudeHighFt":20000,"geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]}},
      {"notamNumber":"1/2345","facility":"ZOA","tfrType":"VIP","effectiveStart":"2024-05-12T18:00:00Z",
       "effectiveEnd":"2024-05-13T18:00:00Z","description":"VIP","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]},
       "classification":"FDC","text":"!FDC 1/2345","icaoLocation":"KZOA","effectiveDate":"2024-05-12","expireDate":"2024-05-13"},
      {"stationId":"SFO","forecastPeriod":"06","validTime":"2024-05-12T18:00:00Z","basedOn":"2024-05-12T12:00:00Z",
       "levels":[{"altitudeFt":3000,"direction":270,"speedKt":20,"temperatureC":5}]},
      {"day":1,"issued":"2024-05-12T06:00:00Z","validFrom":"2024-05-12T12:00:00Z","validTo":"2024-05-13T12:00:00Z",
       "riskAreas":[{"riskLevel":"SLGT","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]}}]}
    ])";
    const QJsonArray seeds = QJsonDocument::fromJson(seedText).array();
    // A slip in the text above would make fromJson return an empty document, and the loop would
    // then have no seeds to draw from.
    ASSERT_EQ(seeds.size(), 7);
    ManualClock clock;
    int read = 0;
    for (int i = 0; i < 700; ++i) {
        QJsonValue value = seeds.at(m.between(0, static_cast<int>(seeds.size()) - 1));
        if (m.chance(0.3)) {
            // Damaged text, as a truncated or garbled response would be.
            const QJsonDocument document = QJsonDocument::fromJson(m.mutate(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
            // Text that no longer parses becomes an empty object, so the parsers also meet a
            // record in which every field is missing.
            value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(QJsonObject());
        } else {
            // This branch changes the JSON value itself, so the result needs no parsing. It may
            // stop being an object, in which case toObject below gives an empty one.
            value = m.mutateJson(value);
        }
        const QJsonObject json = value.toObject();
        // Each parser call gets its own try block, so that one failure doesn't skip the parsers
        // after it. Inside the lambda, read is the call passed in and hides the counter of the
        // same name.
        const auto attempt = [&](auto&& read) {
            try {
                read();
            } catch (const std::exception&) {
                // A typed failure is the promised answer to a malformed record.
            }
        };
        // Every record goes to all eight parsers, so each one also meets records meant for the
        // others.
        attempt([&] { Metar::fromJson(json, clock); });
        attempt([&] { Taf::fromJson(json); });
        attempt([&] { Pirep::fromJson(json); });
        attempt([&] { Sigmet::fromJson(json); });
        attempt([&] { Tfr::fromJson(json, clock); });
        attempt([&] { Notam::fromJson(json, clock); });
        attempt([&] { WindsAloftForecast::fromJson(json, clock); });
        attempt([&] { ConvectiveOutlook::fromJson(json, clock); });
        ++read;
    }
    EXPECT_EQ(read, 700);
}

TEST_P(ParserMutationTest, BackendEnvelopes)
{
    Mutator m(800 + GetParam());
    // The seeds are a success with items, a failure reported inside the body, and a success whose
    // value is null.
    const std::vector<QByteArray> seeds = {
        R"({"status":"success","value":{"items":[{"_id":"a1","name":"N123AB","updatedAt":1700000000000}]},"logLines":[]})",
        R"({"status":"error","errorMessage":"Unauthenticated","logLines":[]})",
        R"({"status":"success","value":null})",
    };
    for (int i = 0; i < 1'000; ++i) {
        const QByteArray body = m.mutate(pick(m, seeds), 4);
        try {
            // Nine times in ten the status is 200, so the body decides; otherwise it is drawn from
            // 0 to 999, which includes codes that HTTP doesn't define. The decoder must return or
            // throw ConvexQueryException with a message, and any other exception fails the test.
            ConvexClientProvider::decodeEnvelope(QStringLiteral("aircraft:list"), m.chance(0.9) ? 200 : m.between(0, 999), body);
        } catch (const ConvexQueryException& e) {
            ASSERT_FALSE(e.message().isEmpty());
        }
    }
}

TEST_P(ParserMutationTest, ChartTileImages)
{
    Mutator m(900 + GetParam());
    // One lossless and one lossy format, so that the damage reaches two different image decoders.
    const std::vector<QByteArray> seeds = {encodedImage("PNG", Qt::red), encodedImage("JPEG", Qt::blue)};
    int decoded = 0;
    for (int i = 0; i < 150; ++i) {
        const QByteArray bytes = m.mutate(pick(m, seeds), 3);
        QString error;
        const QImage image = TileDecoder::decode(bytes, &error);
        if (image.isNull()) {
            // A null image must come with a reason, because the caller has no other sign of what
            // went wrong.
            ASSERT_FALSE(error.isEmpty());
        } else {
            ++decoded;
            ASSERT_GT(image.width(), 0);
        }
    }
    // Some images have to survive the damage, or the width check above would never have run.
    EXPECT_GT(decoded, 0);
}

} // namespace
} // namespace qm
