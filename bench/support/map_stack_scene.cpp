#include "support/map_stack_scene.h"
#include "support/noise_tile.h"

#include "core/database/database.h"
#include "data/charts/mbtiles_provider.h"
#include "domain/common/geodesy.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_range.h"
#include "presentation/flight_plan/flight_route_layer.h"
#include "presentation/weather/metar_overlay_marker.h"

#include <QApplication>
#include <QJsonArray>

#include <qcoro/qcorotask.h>

namespace qm::bench {
namespace {

constexpr double kStackBenchZoom = 8.0;
const LatLng kStackBenchCenter{39.5, -98.5};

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

// Radar echoes: mostly clear, a few cells of green to red.
QImage stackBenchRadarTile(std::mt19937& rng)
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    std::uniform_int_distribution<int> cell(0, 255);
    std::uniform_int_distribution<int> level(0, 3);
    const QRgb colors[] = {qPremultiply(qRgba(40, 200, 40, 170)), qPremultiply(qRgba(230, 220, 40, 190)),
                           qPremultiply(qRgba(240, 120, 30, 200)), qPremultiply(qRgba(220, 30, 30, 210))};
    for (int n = 0; n < 6; ++n) {
        const int cx = cell(rng), cy = cell(rng), r = 10 + cell(rng) % 30;
        const QRgb color = colors[level(rng)];
        for (int y = std::max(0, cy - r); y < std::min(256, cy + r); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = std::max(0, cx - r); x < std::min(256, cx + r); ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) {
                    line[x] = color;
                }
            }
        }
    }
    return image;
}

std::vector<Metar> stackBenchMetars(const LatLngBounds& bounds, int count)
{
    std::mt19937 rng(91);
    std::uniform_real_distribution<double> lat(bounds.south, bounds.north);
    std::uniform_real_distribution<double> lon(bounds.west, bounds.east);
    std::uniform_int_distribution<int> temp(-15, 38);
    std::vector<Metar> metars;
    for (int i = 0; i < count; ++i) {
        Metar m;
        m.stationId = QStringLiteral("K%1").arg(i, 3, 36, QLatin1Char('0')).toUpper();
        m.rawText = QStringLiteral("METAR %1 041753Z 18008KT 10SM BKN030 22/12 A3001 RMK AO2").arg(m.stationId);
        m.observationTime = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        m.location = {lat(rng), lon(rng)};
        m.tempC = temp(rng);
        m.dewpointC = *m.tempC - 4;
        metars.push_back(std::move(m));
    }
    return metars;
}

// A tile file that says its levels and holds no tile: the benchmark puts the tiles in the image
// cache itself.
QString emptyTileFile(const QString& path, int minZoom)
{
    auto db = Database::open(path);
    db->executeScript(QStringLiteral("CREATE TABLE metadata (name TEXT, value TEXT);"
                                     "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
                                     "INSERT INTO metadata VALUES ('minzoom', '%1'), ('maxzoom', '11');").arg(minZoom));
    return path;
}

} // namespace

MapStackScene::MapStackScene() : track(&Geodesy::distanceMeters) {}

std::vector<Traffic> MapStackScene::traffic(int generation) const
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

void MapStackScene::rebuild()
{
    inputs.camera = view->camera();
    view->setLayers(stack->build(inputs));
}

std::unique_ptr<MapStackScene> buildMapStackScene(double rotation, bool fullStack)
{
    auto scene = std::make_unique<MapStackScene>();
    MapOptions options;
    options.initialCenter = kStackBenchCenter;
    options.initialZoom = kStackBenchZoom;
    options.initialRotation = rotation;
    scene->view = std::make_unique<MapView>(options, nullptr, scene->network, scene->cache, Clock::system());
    // 1920 x 1080 device pixels at the display scale the program runs at (QT_SCALE_FACTOR=1.25
    // for a laptop at 125 %).
    const qreal scale = scene->view->devicePixelRatioF();
    scene->view->resize(qRound(1920 / scale), qRound(1080 / scale));
    scene->view->show();
    QApplication::processEvents();

    // A chart file that says its levels; its tiles are put in the image cache below.
    auto chart = std::make_shared<MBTilesTileProvider>(emptyTileFile(scene->dir.filePath(QStringLiteral("vfr_sectionals.mbtiles")), 5));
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

    std::shared_ptr<MBTilesTileProvider> radar;
    if (fullStack) {
        radar = std::make_shared<MBTilesTileProvider>(emptyTileFile(scene->dir.filePath(QStringLiteral("radar.mbtiles")), 3));
        QCoro::waitFor(radar->initialize());
        in.weatherTiles = radar;
        in.switches.showWeatherRadar = true;
        in.switches.showMetars = true;
        in.features.metars = MetarOverlayMarker::mapLayer(stackBenchMetars(bounds, 300), MetarOverlayType::temperature,
                                                          TemperatureUnits::c, {});
        std::vector<UserWaypoint> waypoints;
        for (int i = 0; i < 100; ++i) {
            UserWaypoint w;
            w.id = QStringLiteral("uwp_%1").arg(i);
            w.name = QStringLiteral("FARM %1").arg(i);
            w.lat = lat(rng);
            w.lng = lon(rng);
            waypoints.push_back(std::move(w));
        }
        in.userWaypoints = std::make_shared<const std::vector<UserWaypoint>>(std::move(waypoints));
        // A 12-point route across the view, flown from its first leg.
        std::vector<Waypoint> route;
        for (int i = 0; i < 12; ++i) {
            Waypoint w;
            w.type = static_cast<WaypointType>(i % 4);
            w.identifier = QStringLiteral("WP%1").arg(i);
            w.location = Geodesy::destinationPoint(Geodesy::destinationPoint(kStackBenchCenter, 250'000, 250), 42'000.0 * i, 70 + (i % 3) * 8);
            route.push_back(w);
        }
        in.features.flightRoute = std::make_shared<FlightRouteLayer>(std::nullopt, route, std::nullopt);
    }

    scene->stack = std::make_unique<MapLayerStack>(nullptr, MapLayerCallbacks{});
    in.camera = camera;
    std::vector<std::shared_ptr<MapLayer>> layers = scene->stack->build(in);
    // 60 chart tiles in the cache: the view's and a few around it.
    for (const auto& layer : layers) {
        const bool chartTiles = layer->key() == QStringLiteral("chart_vfr_sectionals");
        if (fullStack && layer->key().startsWith(QStringLiteral("weather_radar"))) {
            const auto* tiles = static_cast<const TileLayer*>(layer.get());
            const int source = scene->cache.sourceId(tiles->identity());
            const auto range = TileRange::visible(*tiles, camera);
            for (int y = range.y0 - 1; y <= range.y1 + 1; ++y) {
                for (int x = range.x0 - 1; x <= range.x1 + 1; ++x) {
                    scene->cache.insert({source, range.z, x, y}, stackBenchRadarTile(rng));
                }
            }
        }
        if (chartTiles) {
            const auto* tiles = static_cast<const TileLayer*>(layer.get());
            const int source = scene->cache.sourceId(tiles->identity());
            const auto range = TileRange::visible(*tiles, camera);
            int cached = 0;
            for (int y = range.y0 - 1; y <= range.y1 + 1 && cached < 60; ++y) {
                for (int x = range.x0 - 1; x <= range.x1 + 1 && cached < 60; ++x) {
                    scene->cache.insert({source, range.z, x, y}, bench::noiseTile(rng, 150, 230, 15));
                    ++cached;
                }
            }
        }
    }
    scene->view->setLayers(std::move(layers));
    return scene;
}

} // namespace qm::bench
