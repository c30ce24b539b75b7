// Hand-made hostile inputs, one per fault found by fuzzing and by hand: each ends in a clear
// error or a bounded, correct answer, and nothing stored is lost. Their times are in
// bench/hostile_input_bench.cpp.
#include "core/preferences/preferences_store.h"
#include "data/adsb/metar_parser.h"
#include "data/auth/persisted_auth_session.h"
#include "data/aviation/airspace_local_data_source.h"
#include "data/aviation/aviation_database_test.h"
#include "data/charts/mbtiles_provider.h"
#include "data/weather/npz_format_exception.h"
#include "data/weather/npz_reader.h"
#include "domain/aviation/airspace.h"
#include "domain/common/geo_json_geometry.h"
#include "domain/logbook/logbook_csv_parser.h"
#include "domain/waypoints/share_envelope.h"
#include "support/hostile_inputs.h"
#include "support/log_capture.h"
#include "support/mbtiles_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <limits>
#include <vector>

namespace qm {
namespace {

using test::runTask;

std::string text(const QString& s)
{
    return s.toStdString();
}

// The flights read, the rows skipped and the warnings, in one line.
std::string csvOutcome(const QString& csv)
{
    // Warnings are joined into the result, so an unexpected one fails the comparison even when
    // both counts are right.
    const LogbookImportResult r = LogbookCsvParser::parse(csv);
    std::string out = "flights " + std::to_string(r.flights.size()) + ", skipped " + std::to_string(r.skippedRows);
    for (const QString& warning : r.warnings) {
        out += "; " + text(warning);
    }
    return out;
}

// The array name "x" is what prefixes the expected messages. Only NpzFormatException becomes text;
// another kind of exception would leave the helper and fail the test.
std::string npyOutcome(const QByteArray& bytes)
{
    try {
        const NpyArray array = decodeNpy(bytes, QStringLiteral("x"));
        return "shape " + text(shapeText(array.shape()));
    } catch (const NpzFormatException& e) {
        return text(e.message());
    }
}

// Gives the name of the error, or the first waypoint's name with the length of its note.
std::string shareOutcome(const QString& pasted)
{
    const ShareDecodeResult r = ShareEnvelope::decode(pasted);
    if (r.error) {
        // A new error value needs its own case here, because the code after the switch takes a
        // decoded waypoint for granted.
        switch (*r.error) {
        case ShareDecodeError::notFound: return "notFound";
        case ShareDecodeError::corrupted: return "corrupted";
        case ShareDecodeError::unsupportedType: return "unsupportedType";
        case ShareDecodeError::invalidData: return "invalidData";
        }
    }
    const SharedWaypoint& w = r.waypoints->front();
    // The length counts UTF-16 units, not bytes, and a missing note counts as 0.
    return text(w.name) + " note " + std::to_string(w.note ? w.note->size() : 0);
}

// One row of a table: run is called only when the loop reaches it, and its whole text must equal
// expected. Rows that capture by reference rely on locals of the test that builds them.
struct Case {
    const char* name;
    std::function<std::string()> run;
    std::string expected;
};

void runCases(const std::vector<Case>& cases)
{
    // A mismatch is reported under the row's name and the loop goes on, but an exception from a
    // row ends the whole table.
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(), c.expected) << c.name;
    }
}

// The base class supplies the directory m_dir for scratch files and useDatabase, which the
// airspace test fills with its own schema.
class HostileInputTest : public test::AviationDatabaseTest {};

// One table per family of parsers, each row a crafted input and its answer.
TEST_F(HostileInputTest, LogbookAndSessionRows)
{
    const QString landingsHeader = QStringLiteral("Date,Aircraft ID,Total Time,Day Landings,Night Landings,"
                                                  "Day Landings Full Stop,Night Landings Full Stop,All Landings\n");
    const std::string implausible = "flights 1, skipped 1; Line 3: implausible landing, approach or hold count — skipped";
    runCases({
        // Logbook CSV: counts that overflowed the landing sums cost their row, never the file.
        {"csv day landings at INT_MAX", [&] { return csvOutcome(landingsHeader + "2024-01-01,N1,1.0,1,0,,,\n2024-01-02,N1,1.5,2147483647,1,,,\n"); }, implausible},
        {"csv full stops at INT_MAX", [&] { return csvOutcome(landingsHeader + "2024-01-01,N1,1.0,1,0,,,\n2024-01-02,N1,1.5,,,2147483647,2147483647,\n"); }, implausible},
        {"csv all landings at INT_MIN", [&] { return csvOutcome(landingsHeader + "2024-01-01,N1,1.0,1,0,,,\n2024-01-02,N1,1.5,,1,,,-2147483648\n"); }, implausible},
        {"csv landings at the bound", [&] { return csvOutcome(landingsHeader + "2024-01-02,N1,1.5,9999,9999,,,\n"); }, "flights 1, skipped 0"},
        // 20,000 approach columns: each row counts only the cells it has.
        {"csv repeated approach columns", [&] {
             // Visiting every column for every row would mean 20,000 times 500, or ten million
             // cells.
             const LogbookImportResult r = LogbookCsvParser::parse(test::repeatedApproachColumnsCsv(20'000, 500));
             return "flights " + std::to_string(r.flights.size()) + ", approaches " + std::to_string(r.flights.back().instrumentApproaches);
         }, "flights 500, approaches 1"},
        // Session: a stored stamp at the very bottom of the range is no session, and stays stored.
        {"session stamp at INT64_MIN", [&] {
             PreferencesStore store(m_dir.filePath(QStringLiteral("preferences.json")));
             // The signed-in flag is set, so the stamp alone is at issue.
             store.setBool(QStringLiteral("auth_was_signed_in"), true);
             // Subtracting this value from any time at or after zero overflows a qint64, so an age
             // cannot be computed from it directly.
             store.setInt(QStringLiteral("auth_last_online_timestamp"), std::numeric_limits<qint64>::min());
             ManualClock clock;
             PersistedAuthSession session(store, clock);
             session.load();
             // If loading had erased the stamp, value_or would print 0 and the row would fail, so
             // the text checks both the verdict and that the value is still stored.
             return std::string(session.isValid() ? "valid" : "invalid") + ", stored "
                 + std::to_string(store.getInt(QStringLiteral("auth_last_online_timestamp")).value_or(0));
         }, "invalid, stored -9223372036854775808"},
        {"session stamp at INT64_MAX", [&] {
             // A separate file keeps the values written by the row before out of this one.
             PreferencesStore store(m_dir.filePath(QStringLiteral("preferences2.json")));
             store.setBool(QStringLiteral("auth_was_signed_in"), true);
             // The opposite end of the range, a stamp in the far future, must not pass for a
             // recent sign-in.
             store.setInt(QStringLiteral("auth_last_online_timestamp"), std::numeric_limits<qint64>::max());
             ManualClock clock;
             PersistedAuthSession session(store, clock);
             session.load();
             return std::string(session.isValid() ? "valid" : "invalid");
         }, "invalid"},
    });
}

TEST_F(HostileInputTest, NumPyRows)
{
    // Two bounds meet in these rows. A shape of 33 dimensions has a short header, so the dimension
    // bound answers, while 32 is still accepted. At about three bytes a dimension, 5,000 of them
    // make a header of 15,056 bytes, and the header bound answers first.
    runCases({
        // NumPy: the header and its dimensions are bounded before anything is copied.
        {"npy header length of 4 GB", [] { return npyOutcome(test::hugeHeaderLengthNpy(0xFFFFFFFFu)); }, "x: npy header of 4294967295 bytes exceeds 10000"},
        {"npy 33 dimensions", [] { return npyOutcome(test::manyDimensionsNpy(33)); }, "x: shape has more than 32 dimensions"},
        {"npy 32 dimensions", [] { return npyOutcome(test::manyDimensionsNpy(32)); }, "shape [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]"},
        {"npy 5,000 dimensions in a long header", [] { return npyOutcome(test::manyDimensionsNpy(5'000)); }, "x: npy header of 15056 bytes exceeds 10000"},
        // npz: entries are found by hash and counted.
        {"npz of 1,025 entries", [] {
             try {
                 // Reached only if the archive is accepted, and then the text differs from the
                 // expected message, so a missing refusal shows up as a mismatch.
                 return "entries " + std::to_string(decodeNpz(test::tinyEntriesNpz(1'025)).size());
             } catch (const NpzFormatException& e) {
                 return text(e.message());
             }
         }, "archive holds more than 1024 entries"},
        {"npz of 1,024 entries", [] {
             // Nothing is caught here, since an archive exactly at the bound must decode. Looking
             // up a1023 shows that an entry with a high number can still be found by name, and
             // std::to_string prints its zero with six decimals.
             const NpzArrays arrays = decodeNpz(test::tinyEntriesNpz(1'024));
             return "entries " + std::to_string(arrays.size()) + ", last " + std::to_string(arrays.find(QStringLiteral("a1023"))->scalarDouble());
         }, "entries 1024, last 0.000000"},
    });
}

TEST_F(HostileInputTest, TextRows)
{
    // Bounds are tried from both sides where it matters: a note of 4,096 passes and one of 4,097
    // does not, and likewise for 100,000 and 100,001 vertices. A token that is too long reads as
    // corrupted, but a note that is too long inside an acceptable token reads as invalid data. The
    // last row puts its brackets and an escaped quote inside a string, where they must not count
    // as nesting.
    runCases({
        // METAR: a visibility group of 3,000 digits is read in one pass.
        {"metar 3,000-digit visibility", [] {
             ManualClock clock;
             const auto metar = MetarParser::parse(test::longDigitRunMetar(3'000), clock);
             // The report itself survives with its station, and only the unusable visibility is
             // left empty.
             return text(metar->stationId) + (metar->visibilityMi ? " visibility" : " no visibility");
         }, "KABC no visibility"},
        // Share tokens: a token or a note past its bound is refused before it is decoded.
        {"share token over 256 kB", [] { return shareOutcome(QStringLiteral("see ") + test::shareTokenWithNote(200'000)); }, "corrupted"},
        {"share note over 4 KB", [] { return shareOutcome(test::shareTokenWithNote(4'097)); }, "invalidData"},
        {"share note of 4 KB", [] { return shareOutcome(test::shareTokenWithNote(4'096)); }, "HOSTILE note 4096"},
        {"share encoder cuts a long note", [] {
             // The bound counts UTF-8 bytes, and this letter takes two: 4,096 / 2 = 2,048 letters
             // remain of 5,000. Decoding the result also shows that the encoder's output stays
             // within the decoder's own bound.
             return shareOutcome(ShareEnvelope::encodeWaypoint({QStringLiteral("LONG"), 1.0, 2.0, QString(5'000, u'\u00e9')}));
         }, "LONG note 2048"},
        // GeoJSON: a ring past the bound is refused without being decoded.
        {"geojson ring of 100,001 vertices", [] { return text(GeoJsonGeometry::boundsProblem(test::ringOfVertices(100'001).toUtf8()).value_or(QStringLiteral("accepted"))); }, "a ring has more than 100000 vertices"},
        {"geojson ring of 100,000 vertices", [] { return text(GeoJsonGeometry::boundsProblem(test::ringOfVertices(100'000).toUtf8()).value_or(QStringLiteral("accepted"))); }, "accepted"},
        {"geojson 1,001 rings", [] {
             // Every ring is a small closed triangle of four points, far below the vertex bound,
             // so only the number of rings can cause the refusal.
             QString rings;
             for (int i = 0; i < 1'001; ++i) {
                 rings += QStringLiteral("%1[[0,0],[1,0],[1,1],[0,0]]").arg(i ? QStringLiteral(",") : QString());
             }
             // boundsProblem returns no value when the geometry is within its bounds, which these
             // rows print as accepted.
             return text(GeoJsonGeometry::boundsProblem((QStringLiteral("{\"type\":\"Polygon\",\"coordinates\":[") + rings + QStringLiteral("]}")).toUtf8()).value_or(QStringLiteral("accepted")));
         }, "geometry has more than 1000 rings"},
        {"geojson nested 33 deep", [] { return text(GeoJsonGeometry::boundsProblem(QByteArray(33, '[') + QByteArray(33, ']')).value_or(QStringLiteral("accepted"))); }, "geometry nested deeper than 32 levels"},
        {"geojson brackets inside a string", [] { return text(GeoJsonGeometry::boundsProblem("{\"name\":\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\\\"\"}").value_or(QStringLiteral("accepted"))); }, "accepted"},
    });
}

// A chart tile of many megabytes is refused by its stored length, and the file stays as it was.
TEST_F(HostileInputTest, AnOversizedChartTileIsRefusedByItsLength)
{
    const QString path = m_dir.filePath(QStringLiteral("hostile.mbtiles"));
    // MBTiles counts rows from the south, while the lookups below count from the north: at zoom 1,
    // stored row 0 is row (2 - 1) - 0 = 1. The first tile is one byte over the limit, 4 * 1024 *
    // 1024 + 1 = 4,194,305, and the second is small and must still be served.
    test::writeMbtiles(path, {{1, 0, 0, QByteArray(4 * 1024 * 1024 + 1, 'x')}, {1, 1, 0, QByteArray(1200, 'y')}},
                       {{QStringLiteral("format"), QStringLiteral("png")}});
    // Taken before the reader opens the file, so any later write would show in the comparison at
    // the end.
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    test::LogCapture log;
    auto reader = std::make_shared<MBTilesTileProvider>(path);
    runTask(reader->initialize());
    EXPECT_FALSE(reader->getTileData(1, 0, 1).has_value());
    EXPECT_EQ(reader->getTileData(1, 1, 1), QByteArray(1200, 'y'));
    // The image path must refuse the tile as well, answering with a null image instead of trying
    // to decode it.
    EXPECT_TRUE(runTask(reader->loadTile({1, 0, 1})).isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("Tile (1/0/1) of 4194305 bytes is over the 4194304 byte limit: skipped")));
    // Closed before the file is read again, so that a write made on closing would be noticed too.
    reader->close();
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

// An airspace whose ring passes the bound is left out; the class keeps its other airspaces and a
// point lookup moves on to the next candidate.
TEST_F(HostileInputTest, AnOversizedAirspaceGeometryCostsOnlyThatAirspace)
{
    // A closed ring around the origin, which is the point looked up at the end of the test.
    const QString square = QStringLiteral("{\"type\":\"Polygon\",\"coordinates\":[[[-2,-2],[2,-2],[2,2],[-2,2],[-2,-2]]]}");
    // One vertex past the limit, and taken from the constant so that it follows a change of the
    // bound.
    const QString huge = test::ringOfVertices(GeoJsonGeometry::maxVerticesPerRing + 1);
    const QString schema = QStringLiteral(
        "CREATE TABLE airports (id TEXT PRIMARY KEY, latitude REAL, longitude REAL);"
        "CREATE TABLE airspace (id TEXT PRIMARY KEY, name TEXT, airspace_class TEXT, lower_altitude_ft INTEGER, "
        "upper_altitude_ft INTEGER, lower_altitude_ref TEXT, upper_altitude_ref TEXT, controlling_agency TEXT, "
        "local_type TEXT, timesofuse TEXT, geometry_json TEXT);");
    const auto row = [](const QString& id, const QString& cls, const QString& geometry) {
        // The id also serves as the name and the controlling agency, which is why the facility
        // expected below is T2 twice. Passing the three texts in one arg call fills the markers
        // together, so a percent sign inside a value is not taken for a marker.
        return QStringLiteral("INSERT INTO airspace VALUES ('%1', '%1', '%2', 0, 10000, 'SFC', 'MSL', '%1', NULL, NULL, '%3');")
            .arg(id, cls, geometry);
    };
    // In each class the oversized airspace is inserted ahead of the valid one, and both classes
    // need a usable neighbour for the test to show that only the bad geometry is lost.
    AirspaceLocalDataSource source(useDatabase(schema + row("B1", "B", huge) + row("B2", "B", square) + row("T1", "TRACON", huge)
                                               + row("T2", "TRACON", square)));
    test::LogCapture log;
    const QList<Airspace> classB = runTask(source.getAirspacesByClass({"B"}));
    // Stops the test on an empty list, which front() must not be called on.
    ASSERT_EQ(classB.size(), 1);
    EXPECT_EQ(classB.front().id, QStringLiteral("B2"));
    EXPECT_TRUE(log.contains(QStringLiteral("airspace B1 passed over: a ring has more than 100000 vertices")));
    // T1 cannot answer because its geometry is over the bound, so the lookup has to reach T2,
    // whose square contains the point.
    EXPECT_EQ(runTask(source.getTraconAtPoint({0, 0})), (AirspaceFacility{"T2", "T2"}));
}

} // namespace
} // namespace qm
