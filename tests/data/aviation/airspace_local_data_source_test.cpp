/*
 * Checks the airspace queries by class and the look-up of the TRACON or ARTCC whose area holds a
 * point. Each test joins SQL text for the airports table, the airspace table and its rows, and
 * useDatabase() writes it to a file before the source is queried. The box columns are optional,
 * and since the INSERT names no columns, a table made with them needs a box in each insert() and a
 * table made without them must get none.
 */
#include "data/aviation/airspace_local_data_source.h"

#include "data/aviation/aviation_database_test.h"

#include <algorithm>

namespace qm {
namespace {

using test::runTask;

// A square from (lon0, lat0) to (lon1, lat1) as GeoJSON text.
QString square(double lon0, double lat0, double lon1, double lat1)
{
    // The ring ends on its first corner, as GeoJSON asks: square(0, 0, 1, 1) runs 0,0 then 1,0
    // then 1,1 then 0,1 and back to 0,0. Longitude comes first here, while LatLng takes latitude
    // first.
    return QStringLiteral("{\"type\":\"Polygon\",\"coordinates\":[[[%1,%2],[%3,%2],[%3,%4],[%1,%4],[%1,%2]]]}")
        .arg(lon0)
        .arg(lat0)
        .arg(lon1)
        .arg(lat1);
}

const QString kAirports = QStringLiteral("CREATE TABLE airports (id TEXT PRIMARY KEY, latitude REAL, longitude REAL);");
// %1 takes further column declarations and must start with a comma; an empty text leaves the
// eleven columns that insert() fills.
const QString kAirspace = QStringLiteral(
    "CREATE TABLE airspace (id TEXT PRIMARY KEY, name TEXT, airspace_class TEXT, lower_altitude_ft INTEGER, "
    "upper_altitude_ft INTEGER, lower_altitude_ref TEXT, upper_altitude_ref TEXT, controlling_agency TEXT, "
    "local_type TEXT, timesofuse TEXT, geometry_json TEXT%1);");

QString insert(const QString& id, const QString& name, const QString& airspaceClass, const QString& agency, const QString& geometry,
    const QString& box = {})
{
    // A null QString, such as {} or QString(), becomes SQL NULL, while an empty one becomes ''.
    // Apostrophes are not doubled, so the texts given here must not contain any.
    const auto quoted = [](const QString& text) {
        return text.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + text + QLatin1Char('\'');
    };
    return QStringLiteral("INSERT INTO airspace VALUES ('%1', %2, '%3', 0, 10000, 'SFC', 'MSL', %4, NULL, NULL, %5%6);")
        .arg(id, quoted(name), airspaceClass, quoted(agency), quoted(geometry), box.isEmpty() ? QString() : QStringLiteral(", ") + box);
}

class AirspaceLocalDataSourceTest : public test::AviationDatabaseTest {};

// The file has an airports table only. A missing airspace table must count as no data, not raise
// an error.
TEST_F(AirspaceLocalDataSourceTest, WithoutTheTableEveryAnswerIsEmpty)
{
    AirspaceLocalDataSource source(useDatabase(kAirports));
    EXPECT_TRUE(runTask(source.getAirspacesByClass({"B", "C"})).isEmpty());
    EXPECT_TRUE(runTask(source.getSuaAirspaces()).isEmpty());
    EXPECT_FALSE(runTask(source.getTraconAtPoint({5, 5})).has_value());
    EXPECT_FALSE(runTask(source.getArtccAtPoint({5, 5})).has_value());
}

TEST_F(AirspaceLocalDataSourceTest, ByClassReadsRecordsOnAWorker)
{
    AirspaceLocalDataSource source(useDatabase(kAirports + kAirspace.arg(QString()) +
        insert("B1", "DENVER CLASS B", "B", {}, square(0, 0, 1, 1)) + insert("C1", "COS CLASS C", "C", {}, square(0, 0, 1, 1)) +
        insert("M1", "BIG MOA", "MOA", {}, square(0, 0, 1, 1)) + insert("R1", "R-2601", "R", {}, square(0, 0, 1, 1)) +
        insert("P1", "P-56", "P", {}, square(0, 0, 1, 1)) + insert("D1", "APA D", "D", {}, square(0, 0, 1, 1))));

    QStringList ids;
    // The lower-case "b" must still match class B; D1 is there to show that classes not asked for
    // stay out.
    for (const Airspace& airspace : runTask(source.getAirspacesByClass({"b", "C"}))) {
        ids.append(airspace.id);
        EXPECT_TRUE(airspace.geometry.has_value());
    }
    // Sorted because the order of the rows is not part of what is tested.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"B1", "C1"}));
    ids.clear();
    for (const Airspace& airspace : runTask(source.getSuaAirspaces())) {
        ids.append(airspace.id);
    }
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"M1", "P1", "R1"}));
    // No classes means no rows, not an unfiltered list.
    EXPECT_TRUE(runTask(source.getAirspacesByClass({})).isEmpty());
    // A class text is bound, never spliced into the SQL.
    EXPECT_TRUE(runTask(source.getAirspacesByClass({"B') OR ('1'='1"})).isEmpty());
}

// "[1, 2]" parses as JSON but is not a geometry object. The good row B1 is lost with it, unlike in
// the point look-ups, which skip such a row.
TEST_F(AirspaceLocalDataSourceTest, OneBadGeometryFailsTheClassQuery)
{
    AirspaceLocalDataSource source(useDatabase(kAirports + kAirspace.arg(QString()) +
        insert("B1", "GOOD", "B", {}, square(0, 0, 1, 1)) + insert("B2", "BAD", "B", {}, "[1, 2]")));
    EXPECT_THROW(runTask(source.getAirspacesByClass({"B"})), RowTypeError);
}

TEST_F(AirspaceLocalDataSourceTest, TraconLookupPassesOverUnreadableGeometry)
{
    // Without box columns every TRACON is a candidate.
    AirspaceLocalDataSource source(useDatabase(kAirports + kAirspace.arg(QString()) +
        insert("T0", "BROKEN", "TRACON", "X", "{not json") + insert("T9", "NULL GEOMETRY", "TRACON", "Y", QString()) +
        insert("T1", "DENVER APPROACH", "TRACON", "D01", square(0, 0, 10, 10)) +
        insert("T2", "NO AGENCY", "TRACON", QString(), square(20, 20, 30, 30)) +
        insert("T3", QString(), "TRACON", "U01", square(40, 40, 50, 50)) +
        insert("A1", "DENVER CENTER", "ARTCC", "ZDV", square(0, 0, 10, 10))));
    // T0 and T9 have no usable polygon and must not stop the search before T1. A1 covers the same
    // square but belongs to the other class.
    EXPECT_EQ(runTask(source.getTraconAtPoint({5, 5})), (AirspaceFacility{"D01", "DENVER APPROACH"}));
    // Without an agency the row's id identifies the facility.
    EXPECT_EQ(runTask(source.getTraconAtPoint({25, 25})), (AirspaceFacility{"T2", "NO AGENCY"}));
    // A NULL name is returned as an empty text, and the facility still counts as found.
    EXPECT_EQ(runTask(source.getTraconAtPoint({45, 45})), (AirspaceFacility{"U01", ""}));
    // 15, 15 lies in the gap between the squares that end at 10 and start at 20.
    EXPECT_FALSE(runTask(source.getTraconAtPoint({15, 15})).has_value());
    // A center goes by its row id even when it has an agency: A1, not ZDV.
    EXPECT_EQ(runTask(source.getArtccAtPoint({5, 5})), (AirspaceFacility{"A1", "DENVER CENTER"}));
    EXPECT_FALSE(runTask(source.getArtccAtPoint({25, 25})).has_value());
}

TEST_F(AirspaceLocalDataSourceTest, StoredBoxesNarrowTheCandidates)
{
    // The box texts below follow this order, both longitudes before both latitudes.
    const QString boxColumns = QStringLiteral(", min_lon REAL, max_lon REAL, min_lat REAL, max_lat REAL");
    // T1's stored box leaves out the point although its polygon holds it: with box columns the
    // box decides first. T2 has no box: a TRACON needs one, a center does not.
    AirspaceLocalDataSource source(useDatabase(kAirports + kAirspace.arg(boxColumns) +
        insert("T1", "BOXED OUT", "TRACON", "B01", square(0, 0, 10, 10), "20, 30, 20, 30") +
        insert("T2", "NO BOX", "TRACON", "N01", square(0, 0, 10, 10), "NULL, NULL, NULL, NULL") +
        insert("T3", "BOXED IN", "TRACON", "I01", square(0, 0, 10, 10), "0, 10, 0, 10") +
        insert("A1", "BOXED OUT", "ARTCC", {}, square(0, 0, 10, 10), "20, 30, 20, 30") +
        insert("A2", "NO BOX", "ARTCC", {}, square(0, 0, 10, 10), "NULL, NULL, NULL, NULL")));
    // All three polygons hold the point; T1 falls out by its box and T2 by having none, which
    // leaves T3.
    EXPECT_EQ(runTask(source.getTraconAtPoint({5, 5})), (AirspaceFacility{"I01", "BOXED IN"}));
    EXPECT_EQ(runTask(source.getArtccAtPoint({5, 5})), (AirspaceFacility{"A2", "NO BOX"}));
}

} // namespace
} // namespace qm
