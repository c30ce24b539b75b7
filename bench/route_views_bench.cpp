// The route panel's navigation log and profile at 1920 x 1080 with a 50-waypoint route: an edit
// recomputes the log and repaints the view within one 8 ms frame; the profile's load (terrain,
// the corridor's obstacles on the generated full-size database, the build) runs off the frame in
// 50 ms at most, and its repaint takes one frame. The views are painted in the application's
// theme, as the pilot sees them (its style sheet draws the scroll bars, for one).
#include "support/aviation_database_generator.h"
#include "support/flight_plan_generator.h"
#include "support/terrain_grid_generator.h"

#include "core/utils/clock.h"
#include "data/aviation/database_helper.h"
#include "data/aviation/obstacle_local_data_source.h"
#include "data/terrain/terrain_service.h"
#include "presentation/common/app_theme.h"
#include "presentation/route/nav_log_view.h"
#include "presentation/route/route_profile_cubit.h"
#include "presentation/route/route_profile_view.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

namespace {

using namespace qm;

constexpr QSize kRouteViewsScreen{1920, 1080};

// The route both views show: 50 generated waypoints.
EditingFlightPlan routeViewsPlan()
{
    EditingFlightPlan plan = bench::generateFlightPlan(50, 11);
    plan.name = QStringLiteral("Benchmark trip");
    plan.cruiseAltitude = 8500;
    return plan;
}

// The style, palette and style sheet that the application starts with.
void applyAppTheme()
{
    static const bool themed = [] {
        AppTheme::apply(*qApp);
        return true;
    }();
    Q_UNUSED(themed);
}

// The log as the panel shows it on a 1920 x 1080 screen (the panel's width, 0.8 of the height).
void NavLogEditAndRepaint(benchmark::State& state)
{
    applyAppTheme();
    ManualClock clock(QDateTime(QDate(2026, 3, 7), QTime(14, 0), Qt::UTC).toMSecsSinceEpoch());
    NavLogView view(clock, nullptr, {});
    view.resize(kRouteViewsScreen.width() - 64, static_cast<int>(kRouteViewsScreen.height() * 0.8));
    view.show();
    NavLogViewInputs inputs;
    inputs.plan = routeViewsPlan();
    inputs.aircraft = bench::touringAircraft();
    inputs.forecast = bench::stationForecast();
    view.setInputs(inputs);
    QApplication::processEvents();
    // A log with a row per leg, laid out at the panel's size, or nothing worth timing.
    const QTableView* table = view.findChild<QTableView*>();
    if (!view.navLog() || view.navLog()->legs.size() < 40 || !table || !table->isVisible() || table->height() < 200) {
        state.SkipWithError("the navigation log did not lay out its legs");
        return;
    }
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
        // The obstacles' tree is made once after an import; the profile runs with it.
        QCoro::waitFor(helper->indexesReady());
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
    for (const Waypoint& w : routeViewsPlan().waypoints) {
        request.positions.push_back(w.location);
    }
    request.cruiseAltitudeFt = cruise;
    request.aircraft = bench::touringAircraft();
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
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        }
    }
    const std::shared_ptr<const RouteProfile> profile = holder->state().profile;
    holder->close();
    // A load that placed no obstacles measured nothing of what it names. (The route runs east
    // off the generated grid, which covers the West only: part of its terrain is missing.)
    const int obstacles = profile ? profile->obstacleCount() : 0;
    if (obstacles == 0 || profile->samples.empty()) {
        state.SkipWithError("the profile load placed no obstacles");
        return;
    }
    state.counters["obstacles"] = obstacles;
    state.counters["terrain_samples"] = static_cast<double>(profile->samples.size());
}
BENCHMARK(RouteProfileLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The loaded profile's view repainted at the panel's width.
void RouteProfileRepaint(benchmark::State& state)
{
    applyAppTheme();
    RouteProfileBenchWorld& world = routeProfileWorld();
    RouteProfileView view(world.holder());
    view.resize(kRouteViewsScreen.width() - 64, 400);
    view.show();
    view.setInputs(routeViewsPlan().waypoints, 8500, bench::touringAircraft());
    while (view.holder()->state().loading) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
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
