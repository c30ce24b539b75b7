// The route panel's navigation log and profile at 1920 x 1080 with a 50-waypoint route: an edit
// recomputes the log and repaints the view within one 8 ms frame; the profile's load (terrain,
// the corridor's obstacles on the generated full-size database, the build) runs off the frame in
// 50 ms at most, and its repaint takes one frame.
#include "support/aviation_database_generator.h"
#include "support/route_generator.h"
#include "support/terrain_grid_generator.h"

#include "core/utils/clock.h"
#include "data/aviation/database_helper.h"
#include "data/aviation/obstacle_local_data_source.h"
#include "data/terrain/terrain_service.h"
#include "presentation/route/nav_log_view.h"
#include "presentation/route/route_profile_cubit.h"
#include "presentation/route/route_profile_view.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

namespace {

using namespace qm;

constexpr QSize kRouteViewsScreen{1920, 1080};

std::vector<Waypoint> routeViewsWaypoints()
{
    std::vector<Waypoint> route;
    int i = 0;
    for (const LatLng& point : bench::generateRoute(50, 11)) {
        Waypoint w;
        w.type = i == 0 ? WaypointType::airport : WaypointType::fix;
        w.identifier = QStringLiteral("WP%1").arg(i++);
        w.location = point;
        route.push_back(w);
    }
    return route;
}

Aircraft routeViewsAircraft()
{
    Aircraft a;
    a.tailNumber = QStringLiteral("N512SR");
    a.type = QStringLiteral("C182");
    a.cruiseSpeedKts = 135;
    a.fuelBurnGph = 12;
    a.usableFuelGal = 87;
    a.climbRateFpm = 700;
    a.climbSpeedKias = 80;
    a.climbFuelBurnGph = 15;
    a.descentRateFpm = 500;
    a.descentSpeedKias = 135;
    a.descentFuelBurnGph = 9;
    return a;
}

WindsAloftForecast routeViewsForecast()
{
    WindsAloftForecast f;
    f.stationId = QStringLiteral("GLD");
    f.location = {39.37, -101.70};
    f.validTime = QDateTime(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC);
    f.validFrom = f.validTime;
    f.validTo = f.validTime.addSecs(6 * 3600);
    for (int altitude : {3000, 6000, 9000, 12000, 18000, 24000}) {
        f.levels.push_back(WindsAloftLevel{altitude, 250 + altitude / 1000, 10 + altitude / 600, -altitude / 500});
    }
    return f;
}

// The log as the panel shows it on a 1920 x 1080 screen (the panel's width, 0.8 of the height).
void NavLogEditAndRepaint(benchmark::State& state)
{
    ManualClock clock(QDateTime(QDate(2026, 3, 7), QTime(14, 0), Qt::UTC).toMSecsSinceEpoch());
    NavLogView view(clock, nullptr, {});
    view.resize(kRouteViewsScreen.width() - 64, static_cast<int>(kRouteViewsScreen.height() * 0.8));
    view.show();
    NavLogViewInputs inputs;
    inputs.plan.name = QStringLiteral("Benchmark trip");
    inputs.plan.cruiseAltitude = 8500;
    inputs.plan.waypoints = routeViewsWaypoints();
    inputs.aircraft = routeViewsAircraft();
    inputs.forecast = routeViewsForecast();
    view.setInputs(inputs);
    QApplication::processEvents();
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    const std::vector<Waypoint> full = inputs.plan.waypoints;
    int step = 0;
    for (auto _ : state) {
        // The edits a pilot makes: a waypoint removed, the altitude changed, the reserve changed.
        NavLogViewInputs edited = inputs;
        switch (step++ % 3) {
        case 0:
            edited.plan.waypoints.erase(edited.plan.waypoints.begin() + 1 + step % 40);
            break;
        case 1:
            edited.plan.cruiseAltitude = 6500 + (step % 8) * 1000;
            break;
        default:
            edited.reserveType = step % 2 ? FuelReserveType::ifr : FuelReserveType::vfrDay;
            break;
        }
        view.setInputs(std::move(edited));
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QPainter painter(&frame);
        view.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(NavLogEditAndRepaint)->Unit(benchmark::kMillisecond);

struct RouteProfileBenchWorld {
    QTemporaryDir dir;
    ManualClock clock{1'751'652'000'000};
    std::unique_ptr<DatabaseHelper> helper;
    std::unique_ptr<TerrainService> terrain;

    RouteProfileBenchWorld()
    {
        const QString download = dir.filePath(QStringLiteral("aviation.db"));
        bench::generateAviationDatabase(download, bench::AviationDataSize::realistic());
        helper = std::make_unique<DatabaseHelper>(dir.filePath(QStringLiteral("app")));
        QCoro::waitFor(helper->importDatabase(download));
        terrain = std::make_unique<TerrainService>(dir.filePath(QStringLiteral("app")));
        QDir().mkpath(QFileInfo(terrain->databasePath()).path());
        bench::writeTerrainDatabase(terrain->databasePath(), bench::generateWesternTerrain());
        // The grid is read once per process, before any profile.
        QCoro::waitFor(terrain->getProvider());
    }

    std::unique_ptr<RouteProfileCubit> holder()
    {
        return std::make_unique<RouteProfileCubit>(*terrain, std::make_shared<ObstacleLocalDataSourceImpl>(*helper), clock);
    }
};

RouteProfileBenchWorld& routeProfileWorld()
{
    static RouteProfileBenchWorld world;
    return world;
}

RouteProfileRequest routeProfileRequest(int cruise)
{
    RouteProfileRequest request;
    for (const Waypoint& w : routeViewsWaypoints()) {
        request.positions.push_back(w.location);
    }
    request.cruiseAltitudeFt = cruise;
    request.aircraft = routeViewsAircraft();
    return request;
}

// One load from the request to the published profile, waiting on the event loop as the view does.
void RouteProfileLoad(benchmark::State& state)
{
    RouteProfileBenchWorld& world = routeProfileWorld();
    std::unique_ptr<RouteProfileCubit> holder = world.holder();
    int cruise = 8500;
    for (auto _ : state) {
        holder->load(routeProfileRequest(cruise));
        cruise = cruise == 8500 ? 9500 : 8500;
        while (holder->state().loading) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 5);
        }
    }
    state.counters["obstacles"] = holder->state().profile ? holder->state().profile->obstacleCount() : 0;
    holder->close();
}
BENCHMARK(RouteProfileLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The loaded profile's view repainted at the panel's width.
void RouteProfileRepaint(benchmark::State& state)
{
    RouteProfileBenchWorld& world = routeProfileWorld();
    RouteProfileView view(world.holder());
    view.resize(kRouteViewsScreen.width() - 64, 400);
    view.show();
    std::vector<Waypoint> route = routeViewsWaypoints();
    view.setInputs(route, 8500, routeViewsAircraft());
    while (view.holder()->state().loading) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 5);
    }
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&frame);
        view.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(RouteProfileRepaint)->Unit(benchmark::kMillisecond);

} // namespace
