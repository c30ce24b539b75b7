#include "presentation/route/route_variation.h"

#include "data/aviation/database_helper.h"
#include "data/flight_plan/waypoint_search_service.h"
#include "support/run_task.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

Waypoint routePoint(WaypointType type, const char* id)
{
    Waypoint point;
    point.type = type;
    point.identifier = QString::fromLatin1(id);
    return point;
}

// Two airports with variation (one as the number form), a navaid in the letter form, an airport
// without, and a fix of the same name as a navaid: only the route's airports and navaids count.
TEST(RouteVariationTest, TheMeanOfTheRoutesAirportsAndNavaids)
{
    test::TempDir dir;
    test::buildSqliteFile(dir.filePath(QStringLiteral("quillmarsh.db")),
                          QStringLiteral("CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, name TEXT, latitude REAL, longitude REAL,"
                                         " magnetic_variation);"
                                         "CREATE TABLE navaids (id TEXT, name TEXT, type TEXT, latitude REAL, longitude REAL, magnetic_variation TEXT);"
                                         "CREATE TABLE fixes (id TEXT PRIMARY KEY, name TEXT, latitude REAL, longitude REAL);"
                                         "INSERT INTO airports VALUES ('APA', 'KAPA', 'Centennial', 39.57, -104.85, '8E'),"
                                         " ('ASE', 'KASE', 'Aspen', 39.22, -106.87, 10.0), ('XXX', NULL, 'No data', 39.0, -105.0, NULL);"
                                         "INSERT INTO navaids VALUES ('DBL', 'Red Table', 'VORTAC', 39.44, -106.89, '12E');"
                                         "INSERT INTO fixes VALUES ('WAYNE', NULL, 39.4, -105.5);"));
    DatabaseHelper helper(dir.path());
    auto search = std::make_shared<WaypointSearchService>(WaypointSearchSources::over(helper));
    const std::vector<Waypoint> route = {routePoint(WaypointType::airport, "KAPA"), routePoint(WaypointType::fix, "WAYNE"),
                                         routePoint(WaypointType::navaid, "DBL"), routePoint(WaypointType::airport, "XXX"),
                                         routePoint(WaypointType::airport, "KASE")};
    const std::optional<double> variation = test::runTask(routeMagneticVariation(search, route));
    ASSERT_TRUE(variation.has_value());
    EXPECT_NEAR(*variation, 10.0, 1e-9);
    // Fixes and coordinates alone carry none; nor does a route without a database.
    EXPECT_FALSE(test::runTask(routeMagneticVariation(search, {routePoint(WaypointType::fix, "WAYNE")})).has_value());
    EXPECT_FALSE(test::runTask(routeMagneticVariation(nullptr, route)).has_value());
}

} // namespace
} // namespace qm
