#include "support/route_generator.h"
#include "support/noise_tile.h"
#include "core/utils/lat_lng_bounds.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_network.h"
#include "platform/map/tile_range.h"
#include "presentation/flight_plan/flight_route_layer.h"
#include "presentation/flight_plan/route_drag_layer.h"
#include "presentation/route/route_row.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace qm;

std::vector<Waypoint> routeBenchWaypoints(int count)
{
    std::vector<Waypoint> route;
    int i = 0;
    for (const LatLng& point : bench::generateRoute(count, 11)) {
        Waypoint w;
        w.type = static_cast<WaypointType>(i % 4);
        w.identifier = QStringLiteral("WP%1").arg(i++);
        w.location = point;
        route.push_back(w);
    }
    return route;
}

struct RouteScene {
    TileNetwork network;
    TileImageCache cache;
    std::unique_ptr<MapView> view;
    std::shared_ptr<TileLayer> tiles;
    std::vector<Waypoint> route;
};

// A 1920 x 1080 view fitted to a 50-point route over cached chart-like tiles.
std::unique_ptr<RouteScene> buildRouteScene()
{
    auto scene = std::make_unique<RouteScene>();
    scene->route = routeBenchWaypoints(50);
    std::vector<LatLng> points;
    for (const Waypoint& w : scene->route) {
        points.push_back(w.location);
    }
    MapOptions options;
    options.initialCenter = LatLngBounds::fromPoints(points).center();
    options.initialZoom = 7;
    scene->view = std::make_unique<MapView>(options, nullptr, scene->network, scene->cache, Clock::system());
    scene->view->resize(1920, 1080);
    scene->view->show();
    QApplication::processEvents();
    scene->view->fitBounds(LatLngBounds::fromPoints(points), QMarginsF(40, 40, 40, 40));
    TileLayerOptions tileOptions;
    tileOptions.preloadMargin = 0;
    tileOptions.keepMargin = 0;
    scene->tiles = TileLayer::fromUrlTemplate(QStringLiteral("base"), QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"), tileOptions);
    std::mt19937 rng(5);
    const MapCamera camera = *scene->view->camera();
    const int source = scene->cache.sourceId(scene->tiles->identity());
    const auto range = TileRange::visible(*scene->tiles, camera);
    for (int y = range.y0; y <= range.y1; ++y) {
        for (int x = range.x0; x <= range.x1; ++x) {
            scene->cache.insert({source, range.z, x, y}, bench::noiseTile(rng, 60, 200, 20));
        }
    }
    return scene;
}

ActiveNavigationState trackingState(const std::vector<Waypoint>& route, int leg)
{
    ActiveNavigationState state;
    state.status = ActiveNavigationStatus::tracking;
    state.waypoints = route;
    for (int i = 1; i <= leg; ++i) {
        state.completedWaypointIndices.push_back(i);
    }
    state.metrics.currentLegIndex = leg;
    return state;
}

// A frame while the route is followed: every frame the layer is rebuilt from a new navigation state
// (the worst case: a leg passed every frame) and the map pans a little.
void BM_RouteFrame_Tracking(benchmark::State& state)
{
    auto scene = buildRouteScene();
    MapView& view = *scene->view;
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    view.setLayers({scene->tiles, std::make_shared<FlightRouteLayer>(std::nullopt, scene->route, trackingState(scene->route, 10))});
    view.render(&frame);
    const LatLng start = view.camera()->center();
    int step = 0;
    for (auto _ : state) {
        const int leg = 10 + step % 30;
        view.setLayers({scene->tiles, std::make_shared<FlightRouteLayer>(std::nullopt, scene->route, trackingState(scene->route, leg))});
        const MapCamera moved = view.camera()->withCenter(start).panned(QPointF(2.0 * (step % 50), 0));
        view.move(moved.center(), moved.zoom());
        ++step;
        view.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

// A frame while a leg is dragged: the preview follows the pointer every frame.
void BM_RouteFrame_DragPreview(benchmark::State& state)
{
    auto scene = buildRouteScene();
    MapView& view = *scene->view;
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    auto drag = std::make_shared<RouteDragLayer>([](bool) {}, [](LatLng, int) {});
    std::vector<LatLng> points;
    for (const Waypoint& w : scene->route) {
        points.push_back(w.location);
    }
    drag->setRoutePoints(points);
    view.setLayers({scene->tiles, std::make_shared<FlightRouteLayer>(std::nullopt, scene->route, std::nullopt), drag});
    view.render(&frame);
    const MapCamera camera = *view.camera();
    const QPointF a = camera.latLngToScreen(points[20]);
    const QPointF b = camera.latLngToScreen(points[21]);
    const QPointF middle = (a + b) / 2.0;
    drag->pointerWatched({middle, camera.screenToLatLng(middle), camera});
    if (!drag->watchedPointerMoved({middle + QPointF(30, 30), camera.screenToLatLng(middle + QPointF(30, 30)), camera})) {
        state.SkipWithError("the drag did not start");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        const QPointF at = middle + QPointF(30 + step % 200, 30 + (step % 100));
        ++step;
        drag->pointerMoved({at, camera.screenToLatLng(at), camera});
        view.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

// Removing a chip: the row is rebuilt for a route one point shorter and painted.
void BM_RouteRow_RemoveChip(benchmark::State& state)
{
    ManualClock clock;
    QWidget window;
    window.resize(1280, 400);
    auto* row = new RouteRow(nullptr, clock, RouteRowCallbacks{}, &window);
    row->setGeometry(0, 0, 1280, 400);
    window.show();
    const std::vector<Waypoint> full = routeBenchWaypoints(50);
    std::vector<Waypoint> shorter = full;
    shorter.erase(shorter.begin() + 25);
    QImage frame(1280, 400, QImage::Format_ARGB32_Premultiplied);
    row->setWaypoints(full);
    QApplication::processEvents();
    bool toggle = false;
    for (auto _ : state) {
        row->setWaypoints(toggle ? full : shorter);
        toggle = !toggle;
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        // The chips of the last rebuild are deleted later; not part of the edit.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_RouteFrame_Tracking)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RouteFrame_DragPreview)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RouteRow_RemoveChip)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
