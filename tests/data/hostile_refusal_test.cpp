// Generated hostile inputs that are refused whole: each gives a clear error, stores and leaves
// behind nothing, and prints how long the refusal took (they are meant to take milliseconds; the
// benchmarks measure them at full size).
#include "core/database/database.h"
#include "data/aviation/aviation_file_swap.h"
#include "data/charts/mbtiles_provider.h"
#include "data/filing/filing_service.h"
#include "data/logbook/logbook_csv_exporter.h"
#include "data/logbook/track_gpx_exporter.h"
#include "data/plates/plates_download_service.h"
#include "data/plates/plates_local_data_source_impl.h"
#include "domain/common/geo_json_geometry.h"
#include "domain/common/lenient_json.h"
#include "domain/downloads/available_versions_info.h"
#include "domain/downloads/data_manifest.h"
#include "domain/filing/fss_briefing.h"
#include "domain/plates/plates_manifest.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/tfr.h"
#include "support/filing_world.h"
#include "support/hostile_inputs.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamReader>

#include <cstdio>
#include <functional>

namespace qm {
namespace {

// Runs fn once and prints its time beside the name, for the record of refusal times.
template <typename Fn>
auto timedRefusal(const char* name, Fn&& fn)
{
    QElapsedTimer timer;
    timer.start();
    // The result is held while the time is printed, so fn must return a value; work that returns
    // nothing has to hand back something, as the plates bundle case does with its report count. If
    // fn throws, no time is printed and the exception reaches the test.
    auto result = fn();
    std::printf("[ refusal  ] %s: %.2f ms\n", name, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    return result;
}

// The message of the JsonFormatError that reading throws, or "accepted".
std::string jsonRefusal(const std::function<void()>& read)
{
    try {
        // Another type of exception passes through and fails the test, so a refusal of the wrong
        // kind is not mistaken for the expected message.
        read();
        return "accepted";
    } catch (const JsonFormatError& e) {
        return e.what();
    }
}

QJsonObject objectOf(const QByteArray& text)
{
    // Text that does not parse gives an empty object here, not an error. A broken generated input
    // would therefore show up as an unexpected message or as "accepted" in the comparison that
    // follows.
    return QJsonDocument::fromJson(text).object();
}

// Sizes, counts and stamps out of an integer's range are an error of their record; the same
// helper reads every one of them.
TEST(HostileRefusalTest, JsonNumbersOutOfAnIntegersRangeFailTheirRecord)
{
    struct Case {
        const char* name;
        std::function<void()> read;
        std::string expected;
    };
    // The returned reader runs later, from the case table, so it captures the pointer by value.
    // That holds because each size is a string literal, which lives as long as the program.
    const auto manifest = [](const char* size) {
        return [size] { DataManifest::fromJson(objectOf(test::dataManifestWithFileSize(size)), QStringLiteral("https://host")); };
    };
    const auto plates = [](const char* size) { return [size] { PlatesManifest::fromJson(objectOf(test::platesManifestWithBundleSize(size))); }; };
    const std::string fileRefused = "\"aviation_database\".\"size_bytes\": expected a whole number of bytes in range";
    const std::string bundleRefused = "\"bundles\".\"CA\".\"size_bytes\": expected a whole number from 0 to 9007199254740991";
    // 9223372036854775808 is one more than the largest qint64, and 9007199254740991 (2^53 - 1) is
    // the end of the range in which a double holds each whole number exactly. That last value must
    // still be accepted, so the bound is inclusive in both manifests.
    const std::vector<Case> cases = {
        {"manifest file size 1e300", manifest("1e300"), fileRefused},
        {"manifest file size 2^63", manifest("9223372036854775808"), fileRefused},
        {"manifest file size -1", manifest("-1"), fileRefused},
        {"manifest file size 2^53 - 1", manifest("9007199254740991"), "accepted"},
        {"plates bundle size 2^63", plates("9223372036854775808"), bundleRefused},
        {"plates bundle size 1e300", plates("1e300"), bundleRefused},
        {"plates bundle size of 1.5 bytes", plates("1.5"), bundleRefused},
        {"plates bundle size 2^53 - 1", plates("9007199254740991"), "accepted"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timedRefusal(c.name, [&] { return jsonRefusal(c.read); }), c.expected) << c.name;
    }
    EXPECT_EQ(lenient_json::wholeNumberIn(QJsonValue(1e300), 0, lenient_json::kMaxExactWholeNumber), std::nullopt);
    // The smallest qint64 is about -9.22e18, so -9.3e18 lies just below it. The range has to be
    // checked on the double, because converting an out-of-range double to an integer is undefined
    // in C++.
    EXPECT_EQ(lenient_json::wholeNumberIn(QJsonValue(-9.3e18), std::numeric_limits<qint64>::min(), 0), std::nullopt);
    // 2^53 + 1 has no exact double: a detour through one would give 9007199254740992. The expected
    // value holds only if a number stored as an integer is read as an integer.
    EXPECT_EQ(lenient_json::wholeNumberIn(QJsonValue(qint64{9'007'199'254'740'993}), 0, std::numeric_limits<qint64>::max()),
              9'007'199'254'740'993);
}

TEST(HostileRefusalTest, AFilingAnswerWithAStampOutOfRangeIsMalformedAndItsDetailIsBounded)
{
    using Response = test::FakeHttpServer::Response;
    test::FilingWorld w;
    const QString filePath = QStringLiteral("/api/v1/filing/file");
    const LmfsFields fields = {{"aircraftIdentifier", "N123AB"}};
    // The answers are listed in the order of the calls below: two malformed stamps for the loop,
    // the 422 with the long detail, then a valid filing. Adding or moving a call to file() shifts
    // which answer each check gets.
    w.server.on("POST", filePath,
                {Response::json(R"({"flightIdentifier":"FP-1","versionStamp":1e300})"),
                 Response::json(R"({"flightIdentifier":"FP-1","versionStamp":-3})"),
                 Response::json(QByteArray(R"({"detail":")") + QByteArray(4'000'000, 'x') + R"("})", 422),
                 Response::json(R"({"flightIdentifier":"FP-1","versionStamp":9007199254740991})")});
    for (const char* name : {"filing stamp 1e300", "filing stamp -3"}) {
        const auto failure = timedRefusal(name, [&] { return test::exceptionOf<FilingException>(w.service().file(fields)); });
        ASSERT_TRUE(failure) << name;
        EXPECT_EQ(failure->detail(), "Filing response was malformed") << name;
    }
    const auto longDetail = timedRefusal("filing detail of 4 million characters",
                                         [&] { return test::exceptionOf<FilingException>(w.service().file(fields)); });
    ASSERT_TRUE(longDetail);
    // The size equals the bound exactly although the text ends in an ellipsis (U+2026), so the
    // ellipsis counts towards the bound and is not added on top of it.
    EXPECT_EQ(longDetail->detail().size(), FilingException::kMaxDetailChars);
    EXPECT_TRUE(longDetail->detail().endsWith(QChar(0x2026)));
    EXPECT_EQ(longDetail->statusCode(), 422);
    // The largest accepted stamp comes back with all its digits and no exponent. It also shows
    // that the refusals before it do not keep a later filing from succeeding.
    EXPECT_EQ(test::runTask(w.service().file(fields)).versionStamp, QStringLiteral("9007199254740991"));
}

// A 64 MB run of zeros in a ZIP of a few kilobytes is refused before anything is written: the
// state keeps no folder, no temporary folder, no plate row and no bundle row.
TEST(HostileRefusalTest, APlatesBundleThatUnpacksPastItsListedSizeIsRefusedAndLeavesNothing)
{
    test::TempDir dir;
    ManualClock clock;
    // The bundle is handed to extractZipBundle as a local file, so the test starts no server for
    // this address. The service takes ownership of its data source, which is why the index is
    // opened anew further down.
    PlatesDownloadService service(QStringLiteral("http://127.0.0.1:9"), dir.path(), std::make_unique<PlatesLocalDataSourceImpl>(dir.path()), clock);
    const QString zip = dir.filePath(QStringLiteral("CA_plates.zip"));
    test::writeZeroBombZip(zip, 64LL * 1024 * 1024);
    const qint64 zipBytes = QFileInfo(zip).size();
    // Makes sure the input is what the test needs: 64 MB packed into less than 256 KB, a ratio of
    // more than 256 to 1.
    ASSERT_LT(zipBytes, 256 * 1024);
    // The manifest lists the ZIP's real size, so the packed file matches its listing and only the
    // unpacked size can be the reason for the refusal.
    const PlatesManifest manifest = PlatesManifest::fromJson(objectOf(test::platesManifestWithBundleSize(QByteArray::number(zipBytes))));

    std::vector<PlateDownloadProgress> reports;
    timedRefusal("plates bundle of 64 MB zeros", [&] {
        // The refusal arrives as the last progress report, not as an exception, so the reports are
        // collected and the last one is examined. An exception from the task would fail the test.
        test::runTask(service.extractZipBundle(manifest, QStringLiteral("CA"), zip, [&](const PlateDownloadProgress& p) {
            reports.push_back(p);
            return true;
        }));
        return reports.size();
    });
    ASSERT_FALSE(reports.empty());
    EXPECT_FALSE(reports.back().isComplete);
    ASSERT_TRUE(reports.back().error);
    // Only the start of the message is compared; the limit that follows it is left open.
    EXPECT_TRUE(reports.back().error->startsWith(QStringLiteral("The plates bundle is refused: entry KSFO/bomb.pdf unpacks to more than")))
        << reports.back().error->toStdString();
    const QString plates = dir.filePath(QStringLiteral("plates"));
    EXPECT_FALSE(QDir(plates + QStringLiteral("/CA")).exists());
    EXPECT_FALSE(QDir(plates + QStringLiteral("/CA_tmp")).exists());
    // A second data source over the same folder looks up what was stored, independently of the
    // instance the service owns.
    PlatesLocalDataSourceImpl index(dir.path());
    EXPECT_TRUE(test::runTask(index.getDownloadedBundles()).empty());
    EXPECT_TRUE(test::runTask(index.getPlatesForAirport(QStringLiteral("KSFO"))).empty());
}

TEST(HostileRefusalTest, AVersionsListPastItsBoundsIsRefusedBeforeItIsRead)
{
    const auto refusal = [](const QByteArray& bytes) { return jsonRefusal([&] { AvailableVersionsInfo::fromDocument(bytes); }); };
    const QByteArray tooMany = test::versionsListOf(static_cast<int>(AvailableVersionsInfo::kMaxVersions) + 1);
    // The list must stay under the byte limit, or the size message would come first and the entry
    // count would go untested.
    ASSERT_LT(tooMany.size(), AvailableVersionsInfo::kMaxDocumentBytes);
    EXPECT_EQ(timedRefusal("versions list of 1,001 entries", [&] { return refusal(tooMany); }),
              "\"versions\" holds 1001 entries, more than the 1000 a versions list may hold");
    // This list breaks both bounds, with 20,000 entries and more than 1 MiB. The expected message
    // names the bytes, which fixes the order: size first, entry count second.
    const QByteArray tooLarge = test::versionsListOf(20'000);
    EXPECT_EQ(timedRefusal("versions list of 20,000 entries", [&] { return refusal(tooLarge); }),
              "versions.json is " + std::to_string(tooLarge.size()) + " bytes, more than the 1048576 it may be");
    EXPECT_EQ(AvailableVersionsInfo::fromDocument(test::versionsListOf(1'000)).versions.size(), 1'000U);
}

// A numeric reference to a control character is no text: it becomes the replacement character
// instead of a NUL that would cut the item short wherever it is shown or stored; a control
// character sent as it is goes.
TEST(HostileRefusalTest, ABriefingReferenceToAControlCharacterIsReplaced)
{
    const QJsonObject response = objectOf(
        R"({"ngbweatherBriefing":{"tfr":{"temporaryFlightRestrictionList":[{"text":"A&#0;B&#7;C&#9;D&#127;E&#65;\u0000F"}]}}})");
    const FssBriefing briefing =
        timedRefusal("briefing with &#0;", [&] { return FssBriefing::fromResponse(response, QDateTime::fromSecsSinceEpoch(0, Qt::UTC)); });
    ASSERT_FALSE(briefing.sections.empty());
    ASSERT_FALSE(briefing.sections.front().items.empty());
    const QString text = briefing.sections.front().items.front().text.value_or(QString());
    // Traced through: &#0;, &#7; and &#127; each become U+FFFD, &#9; stays a tab, &#65; becomes A,
    // and the NUL sent as it is disappears, so E, A and F end up side by side.
    EXPECT_EQ(text, QStringLiteral("A\uFFFDB\uFFFDC\tD\uFFFDEAF"));
    EXPECT_FALSE(text.contains(QChar(0)));
}

// TFRs and SIGMETs from the weather answer go through the reader and bound that airspace rows
// do: a ring of 100,001 vertices fails its record instead of being kept whole.
TEST(HostileRefusalTest, AWeatherGeometryPastTheVertexBoundFailsItsRecord)
{
    const QJsonObject huge = objectOf(test::ringOfVertices(GeoJsonGeometry::maxVerticesPerRing + 1).toUtf8());
    // Exactly at the bound, and accepted below. Together with the ring one vertex longer it pins
    // the limit from both sides.
    const QJsonObject largest = objectOf(test::ringOfVertices(GeoJsonGeometry::maxVerticesPerRing).toUtf8());
    ManualClock clock;
    // The other members are the same for both rings, so a different outcome can only come from the
    // geometry.
    const auto tfr = [&](const QJsonObject& geometry) {
        return jsonRefusal([&] { Tfr::fromJson(QJsonObject{{"notam_number", "1/234"}, {"geometry", geometry}}, clock); });
    };
    const auto sigmet = [&](const QJsonObject& geometry) {
        return jsonRefusal([&] { Sigmet::fromJson(QJsonObject{{"validFrom", "2026-01-01T00:00:00Z"}, {"validTo", "2026-01-01T04:00:00Z"}, {"geometry", geometry}}); });
    };
    const std::string refused = "\"geometry\" is refused: a ring has more than 100000 vertices";
    EXPECT_EQ(timedRefusal("TFR ring of 100,001 vertices", [&] { return tfr(huge); }), refused);
    EXPECT_EQ(timedRefusal("SIGMET ring of 100,001 vertices", [&] { return sigmet(huge); }), refused);
    EXPECT_EQ(tfr(largest), "accepted");
    EXPECT_EQ(sigmet(largest), "accepted");
    // The decoded walk and the text scan agree on every bound.
    QJsonArray deep;
    for (int i = 0; i < 40; ++i) {
        // The inner QJsonValue makes the braces a list of one element, so each pass adds a level
        // and does not just copy the array. An empty array wrapped 40 times is 41 levels deep,
        // well past 32.
        deep = QJsonArray{QJsonValue(deep)};
    }
    EXPECT_EQ(GeoJsonGeometry::decodedBoundsProblem(QJsonValue(QJsonObject{{"coordinates", deep}})).value_or(QString()),
              QStringLiteral("geometry nested deeper than 32 levels"));
    EXPECT_EQ(GeoJsonGeometry::decodedBoundsProblem(QJsonValue(largest)), std::nullopt);
}

// Control characters that a CSV import let through (From/To, remarks) leave the GPX document
// well-formed XML and the CSV export without them.
TEST(HostileRefusalTest, ExportedTextsHoldOnlyWhatTheirFormatCanHold)
{
    const QString hostile = QStringLiteral("K\u0001S\u0000F\u001bO \u00e9\U0001F6E9") + QChar(0xD800) + QChar(0xFFFE) + QStringLiteral("\tend");
    const std::optional<QString> gpx = timedRefusal("GPX with control characters",
                                                    [&] { return TrackGpxExporter::buildGpx(QStringLiteral("[[47.5,-122.3,1000,1714572187250]]"), hostile); });
    ASSERT_TRUE(gpx);
    QXmlStreamReader reader(*gpx);
    QString name;
    // The document has to be read to its end, since hasError() only speaks for what has been read.
    // An error also makes atEnd() true, so malformed XML ends the loop.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("name")) {
            name = reader.readElementText();
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(name, QStringLiteral("KSFO \u00e9\U0001F6E9\tend"));
    EXPECT_EQ(LogbookCsvExporter::escapeField(hostile), QStringLiteral("KSFO \u00e9\U0001F6E9\tend"));
    // The NUL has to be removed before the first character is examined. Otherwise "=" would be the
    // second character, get no apostrophe, and become the first one once the NUL is gone.
    EXPECT_EQ(LogbookCsvExporter::escapeField(QStringLiteral("\u0000=1+1")), QStringLiteral("'=1+1"));
}

// Downloaded SQLite files that are not what they claim are refused by one check before use.
TEST(HostileRefusalTest, DownloadedDatabasesThatAreNotWhatTheyClaimAreRefused)
{
    test::TempDir dir;
    const auto database = [&](const QString& name, const QString& script) {
        const QString path = dir.filePath(name);
        // The opened database is not kept in a variable, so the callers work with the path alone.
        Database::open(path)->executeScript(script);
        return path;
    };
    const QString metadataTable = QStringLiteral("CREATE TABLE metadata (name TEXT, value TEXT);");
    const QString tilesTable = QStringLiteral("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);");
    const QStringList tileColumns = {QStringLiteral("zoom_level"), QStringLiteral("tile_column"), QStringLiteral("tile_row"), QStringLiteral("tile_data")};
    const QString zip = dir.filePath(QStringLiteral("renamed.mbtiles"));
    // The name has the right extension but the content is a ZIP, so the refusal must come from the
    // file's first bytes.
    test::writeZeroBombZip(zip, 1024);
    struct Case {
        const char* name;
        QString path;
        std::string expected;
    };
    // Each database breaks one rule and is otherwise as expected, so the message shows which check
    // refused it. The files are made while this list is built, outside the measured time.
    const std::vector<Case> charts = {
        {"chart whose tiles are an endless view", database(QStringLiteral("view.mbtiles"), metadataTable + test::endlessViewSql(QStringLiteral("tiles"), tileColumns)),
         "Chart file view.mbtiles is refused: \"tiles\" is a view, not a table"},
        {"chart whose metadata is an endless view",
         database(QStringLiteral("meta.mbtiles"), tilesTable + test::endlessViewSql(QStringLiteral("metadata"), {QStringLiteral("name"), QStringLiteral("value")})),
         "Chart file meta.mbtiles is refused: \"metadata\" is a view, not a table"},
        {"chart with a trigger", database(QStringLiteral("trigger.mbtiles"), metadataTable + tilesTable +
                                          QStringLiteral("CREATE TRIGGER t AFTER INSERT ON tiles BEGIN DELETE FROM tiles; END;")),
         "Chart file trigger.mbtiles is refused: it holds the trigger \"t\""},
        {"chart without tile data", database(QStringLiteral("columns.mbtiles"), metadataTable +
                                             QStringLiteral("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER);")),
         "Chart file columns.mbtiles is refused: table \"tiles\" has no column \"tile_data\""},
        {"ZIP renamed .mbtiles", zip, "Chart file renamed.mbtiles is refused: it is not a database (no SQLite header)"},
    };
    for (const Case& c : charts) {
        auto reader = std::make_shared<MBTilesTileProvider>(c.path);
        const auto failure = timedRefusal(c.name, [&] { return test::exceptionOf<MBTilesException>(reader->initialize()); });
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->message().toStdString(), c.expected) << c.name;
        EXPECT_FALSE(reader->initialized()) << c.name;
        // After a failed initialize() the provider must give no tile, so a caller that carries on
        // does not reach the refused content.
        EXPECT_FALSE(reader->getTileData(0, 0, 0)) << c.name;
    }
    // The counterpart to the refusals: the same two tables without a view, trigger or missing
    // column are accepted, even with no rows in them.
    auto good = std::make_shared<MBTilesTileProvider>(database(QStringLiteral("good.mbtiles"), metadataTable + tilesTable));
    test::runTask(good->initialize());
    EXPECT_TRUE(good->initialized());

    // The aviation import: refused before the copy is made, so no temporary file grows.
    const QString aviation = database(QStringLiteral("aviation.db"), QStringLiteral("CREATE TABLE airports (id TEXT, latitude REAL, longitude REAL);") +
                                                                         test::endlessViewSql(QStringLiteral("fixes"), {QStringLiteral("id"), QStringLiteral("latitude"), QStringLiteral("longitude")}));
    const QString tmp = dir.filePath(QStringLiteral("live.db.tmp"));
    const std::string refusal = timedRefusal("aviation database whose fixes are an endless view", [&] {
        try {
            AviationFileSwap::prepare(aviation, tmp);
            // The explicit std::string makes both return statements the same type, which the
            // lambda's deduced return type requires.
            return std::string("accepted");
        } catch (const DatabaseError& e) {
            return e.message().toStdString();
        }
    });
    EXPECT_EQ(refusal, "The aviation database aviation.db is refused: \"fixes\" is a view, not a table");
    EXPECT_FALSE(QFile::exists(tmp));
}

} // namespace
} // namespace qm
