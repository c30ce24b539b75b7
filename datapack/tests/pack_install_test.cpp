#include "source_excerpts.h"

#include "pack_builder.h"
#include "pack_publisher.h"

#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/database_helper.h"
#include "data/downloads/data_download_service.h"
#include "data/downloads/data_repository_impl.h"
#include "data/downloads/installed_data_store.h"
#include "data/flight_plan/route_string_resolver.h"
#include "data/flight_plan/waypoint_search_service.h"
#include "support/local_services.h"
#include "support/run_task.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::datapack;

// A pack built from the excerpts, served by the local services' data host and installed through
// the application's own download path, answers the application's aviation queries.
TEST(PackInstall, TheAppDownloadsThePackFromTheDataHostAndFindsItsAirportsAndRoutePoints)
{
    QTemporaryDir sources, app, temp;
    ASSERT_TRUE(sources.isValid() && app.isValid() && temp.isValid());
    qm::datapack::test::writeExcerpts(sources.path());
    qm::test::LocalServices services;
    QString output;
    ASSERT_TRUE(services.start({}, &output)) << output.toStdString();
    PackOptions options;
    options.sourcesDir = sources.path();
    options.outputDir = services.packDir();
    options.charts = false;
    PackPublisher::build(options, [](const QString&) {});

    ManualClock clock{QDateTime::currentMSecsSinceEpoch()};
    PreferencesStore preferences{app.filePath(QStringLiteral("preferences.json"))};
    InstalledDataStore installed{preferences};
    DatabaseHelper database{app.path()};
    DataDownloadService downloads{services.endpoints().dataHost, app.path(), temp.path(), clock};
    DataRepositoryImpl repository{downloads, database, installed, clock};

    const std::optional<DataManifest> manifest = qm::test::runTask(downloads.fetchLatestDataManifest());
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->cycleId, QStringLiteral("2013.10"));
    std::vector<double> progress;
    qm::test::runTask(repository.downloadAviationData(*manifest, [&](double f) { progress.push_back(f); }));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_TRUE(installed.readOrEmpty().aviationDataVersion.value_or(QString()).startsWith(QStringLiteral("2013.10.")));

    AirportLocalDataSourceImpl airports(database);
    const std::optional<AirportModel> sfo = qm::test::runTask(airports.getAirportByIcao(QStringLiteral("KSFO")));
    ASSERT_TRUE(sfo);
    EXPECT_EQ(sfo->name, QStringLiteral("San Francisco Intl"));
    QStringList runways;
    for (const RunwayModel& r : qm::test::runTask(airports.getRunwaysForAirport(sfo->id))) {
        runways << r.designation;
    }
    runways.sort();
    EXPECT_EQ(runways, (QStringList{"01L/19R", "01R/19L", "10L/28R", "10R/28L"}));
    EXPECT_FALSE(qm::test::runTask(airports.getFrequenciesForAirport(sfo->id)).isEmpty());

    // The excerpts hold a second SJC VOR-DME, in Brazil: the pack keeps only San Jose's.
    RouteStringResolver resolver(std::make_shared<WaypointSearchService>(WaypointSearchSources::over(database)));
    const ResolvedRoute route = qm::test::runTask(resolver.resolve(QStringLiteral("KPAO SJC V334 SUNOL KLVK"), QStringLiteral("KPAO"), QStringLiteral("KLVK")));
    EXPECT_TRUE(route.unresolved.isEmpty()) << route.unresolved.join(' ').toStdString();
    ASSERT_EQ(route.waypoints.size(), 2);
    EXPECT_EQ(route.waypoints[0].identifier, QStringLiteral("SJC"));
    EXPECT_NEAR(route.waypoints[0].location.latitude, 37.3747, 1e-3);
    EXPECT_NEAR(route.waypoints[0].location.longitude, -121.9447, 1e-3);
    EXPECT_EQ(route.waypoints[1].identifier, QStringLiteral("SUNOL"));
}
