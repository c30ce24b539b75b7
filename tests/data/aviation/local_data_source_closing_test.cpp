/*
 * Builds six aviation data sources on one DatabaseHelper, destroys the helper, and then calls the
 * sources while they are still alive. The calls sit in a table of labelled closures that a loop
 * runs through runTask, and a call passes only if it throws a DatabaseError with the
 * closed-database message. The sources must be built before the helper goes, because their
 * constructors take it by reference.
 */
#include "core/database/database.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/airspace_local_data_source.h"
#include "data/aviation/database_helper.h"
#include "data/aviation/fix_local_data_source.h"
#include "data/aviation/navaid_local_data_source.h"
#include "data/aviation/obstacle_local_data_source.h"
#include "data/aviation/route_advisor_local_data_source.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qm {
namespace {

using test::runTask;

// A query whose caller outlived the app's services (a screen's call that was waiting for the
// network, a worker's answer) reaches a data source after the helper is gone: it fails as closed,
// on the UI thread and off it, instead of reading freed memory.
TEST(LocalDataSourceClosingTest, EveryQueryAfterTheHelperIsGoneFailsAsClosed)
{
    test::TempDir dir;
    auto helper = std::make_unique<DatabaseHelper>(dir.path());
    AirportLocalDataSourceImpl airports(*helper);
    AirspaceLocalDataSource airspaces(*helper);
    FixLocalDataSourceImpl fixes(*helper);
    NavaidLocalDataSourceImpl navaids(*helper);
    ObstacleLocalDataSourceImpl obstacles(*helper);
    RouteAdvisorLocalDataSourceImpl routes(*helper);
    // From here on the reference each source was given names a destroyed object, so whatever tells
    // a source that the database is closed has to live outside the helper.
    helper.reset();

    const LatLngBounds box{39, -105, 40, -104};
    ObstacleFilter offUi;
    offUi.offUiThread = true;
    const struct {
        const char* what;
        // The closures drop the answers, so queries with different result types fit in one table;
        // only the exception that comes out of runTask matters.
        std::function<void()> query;
    } queries[] = {
        {"airport by id", [&] { runTask(airports.getAirportById(QStringLiteral("KDEN"))); }},
        {"airport search", [&] { runTask(airports.searchAirports(QStringLiteral("DEN"))); }},
        {"airports nearby", [&] { runTask(airports.getAirportsNearby({39.8, -104.7}, 20.0, 5)); }},
        {"airspaces by class", [&] { runTask(airspaces.getAirspacesByClass({QStringLiteral("B")})); }},
        {"tracon at a point", [&] { runTask(airspaces.getTraconAtPoint({39.8, -104.7})); }},
        {"fix search", [&] { runTask(fixes.searchFixes(QStringLiteral("ZIMMR"))); }},
        {"fix by id", [&] { runTask(fixes.getFixById(QStringLiteral("ZIMMR"))); }},
        {"navaid search", [&] { runTask(navaids.searchNavaids(QStringLiteral("DEN"))); }},
        {"obstacles", [&] { runTask(obstacles.getObstaclesInBounds(box)); }},
        {"obstacles off the UI thread", [&] { runTask(obstacles.getObstaclesInBounds(box, offUi)); }},
        {"route data", [&] { runTask(routes.hasRouteData()); }},
    };
    for (const auto& q : queries) {
        SCOPED_TRACE(q.what);
        try {
            q.query();
            // ADD_FAILURE records the failure without leaving the loop, so a source that answers
            // does not hide the outcome of the rows after it.
            ADD_FAILURE() << "answered";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("the aviation database is closed"));
        }
    }
}

} // namespace
} // namespace qm
