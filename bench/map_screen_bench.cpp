// The moving map's real layer stack at 1920 x 1080: a chart, 500 traffic targets, 1,000 airspace
// polygons, 50 TFR and SIGMET shapes, 4,000 breadcrumbs, the own ship and its track vector.
#include "core/database/database.h"
#include "data/charts/mbtiles_provider.h"
#include "domain/common/geodesy.h"
#include "platform/map/map_view.h"
#include "platform/map/shape_layer_cache.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_loader.h"
#include "platform/map/tile_network.h"
#include "platform/map/tile_range.h"
#include "platform/map/turning_composite.h"
#include "presentation/map/map_layer_stack.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <random>

namespace {

using namespace qm;

constexpr double kStackBenchZoom = 8.0;
const LatLng kStackBenchCenter{39.5, -98.5};

QImage stackBenchTile(std::mt19937& rng)
{
    QImage image(256, 256, QImage::Format_RGB32);
    std::uniform_int_distribution<int> base(150, 230);
    std::uniform_int_distribution<int> noise(-15, 15);
    const int r = base(rng), g = base(rng), b = base(rng);
    for (int y = 0; y < 256; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 256; ++x) {
            const int n = noise(rng);
            line[x] = qRgb(std::clamp(r + n, 0, 255), std::clamp(g + n, 0, 255), std::clamp(b + n, 0, 255));
        }
    }
    return image;
}

QJsonObject stackBenchRing(LatLng center, double radiusM, int points, std::mt19937& rng)
{
    std::uniform_real_distribution<double> wobble(0.8, 1.2);
    QJsonArray ring;
    for (int i = 0; i <= points; ++i) {
        const LatLng p = Geodesy::destinationPoint(center, radiusM * wobble(rng), 360.0 * (i % points) / points);
        ring.append(QJsonArray{p.longitude, p.latitude});
    }
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("Polygon")}, {QStringLiteral("coordinates"), QJsonArray{ring}}};
}

struct StackScene {
    QTemporaryDir dir;
    TileNetwork network;
    TileImageCache cache;
    std::unique_ptr<MapView> view;
    std::unique_ptr<MapLayerStack> stack;
    TrackHistory track{&Geodesy::distanceMeters};
    MapLayerInputs inputs;
    std::mt19937 rng{5};

    std::vector<Traffic> traffic(int generation)
    {
        const LatLngBounds bounds = view->camera()->visibleBounds();
        std::mt19937 local(17);
        std::uniform_real_distribution<double> lat(bounds.south, bounds.north);
        std::uniform_real_distribution<double> lon(bounds.west, bounds.east);
        std::uniform_real_distribution<double> track(0, 360);
        std::vector<Traffic> targets;
        targets.reserve(500);
        for (int i = 0; i < 500; ++i) {
            Traffic t;
            t.icaoAddress = QStringLiteral("%1").arg(0xA00000 + i, 6, 16).toUpper();
            if (i % 3) {
                t.callsign = QStringLiteral("N%1").arg(100 + i);
            }
            t.position = {lat(local) + generation * 1e-4, lon(local)};
            t.altitude = 3000 + (i % 40) * 250;
            t.track = track(local);
            t.groundSpeed = 120;
            targets.push_back(std::move(t));
        }
        return targets;
    }
};

std::unique_ptr<StackScene> buildStackScene(double rotation)
{
    auto scene = std::make_unique<StackScene>();
    MapOptions options;
    options.initialCenter = kStackBenchCenter;
    options.initialZoom = kStackBenchZoom;
    options.initialRotation = rotation;
    scene->view = std::make_unique<MapView>(options, nullptr, scene->network, scene->cache, Clock::system());
    scene->view->resize(1920, 1080);
    scene->view->show();
    QApplication::processEvents();

    // A chart file that says its levels; its tiles are put in the image cache below.
    const QString chartPath = scene->dir.filePath(QStringLiteral("vfr_sectionals.mbtiles"));
    {
        auto db = Database::open(chartPath);
        db->executeScript(QStringLiteral("CREATE TABLE metadata (name TEXT, value TEXT);"
                                         "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
                                         "INSERT INTO metadata VALUES ('minzoom', '5'), ('maxzoom', '11');"));
    }
    auto chart = std::make_shared<MBTilesTileProvider>(chartPath);
    QCoro::waitFor(chart->initialize());

    MapLayerInputs& in = scene->inputs;
    in.chart.key = QStringLiteral("vfr_sectionals");
    in.chart.provider = chart;
    in.chart.fileMinZoom = 5;
    in.chart.fileMaxZoom = 11;
    in.chart.minNativeZoom = static_cast<int>(kStackBenchZoom);
    in.switches.showTraffic = in.switches.showTfrs = in.switches.showSigmets = true;

    const MapCamera camera = *scene->view->camera();
    const LatLngBounds bounds = camera.visibleBounds();
    std::uniform_real_distribution<double> lat(bounds.south, bounds.north);
    std::uniform_real_distribution<double> lon(bounds.west, bounds.east);
    std::mt19937& rng = scene->rng;

    std::vector<Airspace> airspaces;
    for (int i = 0; i < 1000; ++i) {
        Airspace a;
        a.airspaceClass = static_cast<AirspaceClass>(i % 9);
        a.geometry = stackBenchRing({lat(rng), lon(rng)}, 8000 + (i % 7) * 3000, 48, rng);
        airspaces.push_back(std::move(a));
    }
    in.airspaces = std::make_shared<const std::vector<Airspace>>(std::move(airspaces));
    std::vector<Tfr> tfrs;
    std::vector<Sigmet> sigmets;
    for (int i = 0; i < 25; ++i) {
        Tfr t;
        t.centerLat = lat(rng);
        t.centerLon = lon(rng);
        t.radiusNm = 3 + i % 10;
        t.effectiveDate = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
        t.expireDate = t.effectiveDate.addYears(100);
        tfrs.push_back(t);
        Sigmet s;
        s.hazard = i % 2 ? QStringLiteral("IFR") : QStringLiteral("TURB-HI");
        s.altitudeLowFt = 18000;
        s.geometry = stackBenchRing({lat(rng), lon(rng)}, 90'000, 24, rng);
        sigmets.push_back(std::move(s));
    }
    in.tfrs = std::make_shared<const std::vector<Tfr>>(std::move(tfrs));
    in.sigmets = std::make_shared<const std::vector<Sigmet>>(std::move(sigmets));

    // 4,000 breadcrumbs: a wandering flight 300 m and 5 s apart.
    LatLng p = Geodesy::destinationPoint(kStackBenchCenter, 600'000, 240);
    double heading = 60;
    std::normal_distribution<double> turn(0, 4);
    QDateTime time = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    while (scene->track.points().size() < 4000) {
        heading += turn(rng);
        p = Geodesy::destinationPoint(p, 300, heading);
        time = time.addSecs(5);
        scene->track.record(p, time);
    }
    in.track = &scene->track;
    in.location.status = LocationStatus::tracking;
    in.location.position = kStackBenchCenter;
    in.location.speed = 60;
    in.location.heading = 60;
    in.location.altitude = 1500;
    in.traffic.hasActiveSource = true;
    in.traffic.interpolatedActiveTraffic = scene->traffic(0);
    in.nowUtc = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

    scene->stack = std::make_unique<MapLayerStack>(nullptr, MapLayerCallbacks{});
    in.camera = camera;
    std::vector<std::shared_ptr<MapLayer>> layers = scene->stack->build(in);
    // 60 chart tiles in the cache: the view's and a few around it.
    for (const auto& layer : layers) {
        if (layer->key() == QStringLiteral("chart_vfr_sectionals")) {
            const auto* tiles = static_cast<const TileLayer*>(layer.get());
            const int source = scene->cache.sourceId(tiles->identity());
            const auto range = TileRange::visible(*tiles, camera);
            int cached = 0;
            for (int y = range.y0 - 1; y <= range.y1 + 1 && cached < 60; ++y) {
                for (int x = range.x0 - 1; x <= range.x1 + 1 && cached < 60; ++x) {
                    scene->cache.insert({source, range.z, x, y}, stackBenchTile(rng));
                    ++cached;
                }
            }
        }
    }
    scene->view->setLayers(std::move(layers));
    return scene;
}

enum class StackMotion { panning, turning, turningWithTraffic };

void stackFrame(benchmark::State& state, double rotation, StackMotion motion)
{
    auto scene = buildStackScene(rotation);
    MapView& view = *scene->view;
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    view.render(&frame);
    const LatLng start = view.camera()->center();
    int step = 0;
    std::vector<std::vector<Traffic>> states;
    for (int i = 0; motion == StackMotion::turningWithTraffic && i < 16; ++i) {
        states.push_back(scene->traffic(i));
    }
    if (motion == StackMotion::turningWithTraffic) {
        // Traffic has been arriving before the turn starts: its layer is one that changes.
        scene->inputs.traffic.interpolatedActiveTraffic = states.back();
        scene->inputs.camera = view.camera();
        view.setLayers(scene->stack->build(scene->inputs));
        view.render(&frame);
    }
    if (motion != StackMotion::panning) {
        // The first turning frame paints the north-up picture the others sample: a pause at the
        // start of a turn, reported on its own rather than spread over the frames timed below
        // (where it made the figure depend on how many frames the run happened to take).
        view.rotate(rotation + 0.5);
        QElapsedTimer first;
        first.start();
        view.render(&frame);
        state.counters["turn_start_ms"] = static_cast<double>(first.nsecsElapsed()) / 1e6;
    }
    for (auto _ : state) {
        if (motion == StackMotion::turningWithTraffic && step % 6 == 0) {
            // A traffic state every sixth frame (ten a second at 60 frames a second): a new stack
            // whose traffic layer is new, timed on its own in the rebuild benchmark.
            state.PauseTiming();
            scene->inputs.traffic.interpolatedActiveTraffic = states[static_cast<size_t>(step / 6 % 16)];
            scene->inputs.camera = view.camera();
            view.setLayers(scene->stack->build(scene->inputs));
            state.ResumeTiming();
        }
        if (motion == StackMotion::panning) {
            const double offset = 4.0 * std::abs((step++ % 200) - 100);
            const MapCamera moved = view.camera()->withCenter(start).panned(QPointF(offset, offset / 2));
            view.move(moved.center(), moved.zoom());
        } else {
            const double t = step++ % 200;
            const MapCamera moved = view.camera()->withCenter(start).panned(QPointF(0, 2.0 * std::abs(t - 100)));
            view.move(moved.center(), moved.zoom());
            view.rotate(rotation + 0.5 * std::abs(t - 100));
        }
        view.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    // A camera move parses no geometry: the airspace shapes were made once, at the first build.
    if (scene->stack->airspaceBuilds() != 1) {
        state.SkipWithError("a camera move parsed airspace geometry");
    }
    if (motion != StackMotion::panning && view.turningComposite().renders() != 1) {
        state.SkipWithError("the turning frames were not sampled from one picture");
    }
    state.counters["layers"] = static_cast<double>(view.layers().size());
    // Pictures painted anew across the run, turning and panning: each is a frame far above the rest.
    state.counters["turn_pictures"] = view.turningComposite().renders();
    state.counters["shape_pictures"] = view.shapeCache().renders();
}

void BM_MapStackFrame_Panning(benchmark::State& state) { stackFrame(state, 0.0, StackMotion::panning); }
void BM_MapStackFrame_TrackUpTurning(benchmark::State& state) { stackFrame(state, 25.0, StackMotion::turning); }
void BM_MapStackFrame_TrackUpTurningWithTraffic(benchmark::State& state)
{
    stackFrame(state, 25.0, StackMotion::turningWithTraffic);
}

// A traffic state arrives (ten times a second): the stack is built again from the inputs with the
// moved targets and handed to the view; the shapes come from their caches.
void BM_MapStackRebuild_TrafficState(benchmark::State& state)
{
    auto scene = buildStackScene(0.0);
    MapView& view = *scene->view;
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    view.render(&frame);
    int generation = 0;
    std::vector<std::vector<Traffic>> states;
    for (int i = 0; i < 16; ++i) {
        states.push_back(scene->traffic(i));
    }
    for (auto _ : state) {
        scene->inputs.traffic.interpolatedActiveTraffic = states[static_cast<size_t>(generation++ % 16)];
        scene->inputs.camera = view.camera();
        view.setLayers(scene->stack->build(scene->inputs));
    }
    if (scene->stack->airspaceBuilds() != 1 || scene->stack->breadcrumbBuilds() != 1) {
        state.SkipWithError("a traffic state parsed shapes again");
    }
}

BENCHMARK(BM_MapStackFrame_Panning)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MapStackFrame_TrackUpTurning)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MapStackFrame_TrackUpTurningWithTraffic)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MapStackRebuild_TrafficState)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
