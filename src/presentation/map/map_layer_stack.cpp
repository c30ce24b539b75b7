#include "presentation/map/map_layer_stack.h"

#include "core/log/app_logger.h"
#include "data/charts/mbtiles_provider.h"
#include "data/terrain/terrain_tile_provider.h"
#include "domain/navigation/trajectory.h"
#include "presentation/map/map_shapes.h"
#include "presentation/map/ownship_symbol.h"
#include "presentation/map/traffic_marker.h"
#include "presentation/map/user_waypoint_marker.h"
#include "presentation/obstacle/obstacle_marker.h"
#include "presentation/weather/pirep_overlay_marker.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace qm {
namespace {

constexpr double kStackFeetPerMetre = 3.28084;
constexpr double kStackKnotsPerMps = 1.94384;

std::optional<double> ownAltitudeFeet(const LocationState& location)
{
    return location.altitude ? std::optional<double>(*location.altitude * kStackFeetPerMetre) : std::nullopt;
}

QColor stackColor(QRgb rgba, double opacity)
{
    QColor color = QColor::fromRgba(rgba);
    color.setAlphaF(opacity);
    return color;
}

} // namespace

MapLayerStack::MapLayerStack(std::shared_ptr<TileLayer> streetMap, MapLayerCallbacks callbacks)
    : m_streetMap(std::move(streetMap)), m_callbacks(std::move(callbacks)),
      m_airspaceCache(&MapShapes::airspacePolygons), m_suaCache(&MapShapes::airspacePolygons)
{
}

bool MapLayerStack::altitudeUsable(const LocationState& location)
{
    return location.verticalAccuracy && *location.verticalAccuracy > 0 && *location.verticalAccuracy <= 30.0;
}

bool MapLayerStack::obstacleVisible(const Obstacle& obstacle, bool usable, bool declutter, std::optional<double> ownAltitudeFt)
{
    return !visibleObstacles({obstacle}, usable, declutter, ownAltitudeFt).empty();
}

bool MapLayerStack::trafficShown(const Traffic& target, std::optional<double> ownAltitudeFt, bool ownFast)
{
    if (target.position.latitude == 0.0 && target.position.longitude == 0.0) {
        return false;
    }
    if (target.onGround) {
        return false;
    }
    if (ownFast && ownAltitudeFt && target.altitude != 0.0 && std::abs(target.altitude - *ownAltitudeFt) > 10000.0) {
        return false;
    }
    return true;
}

std::vector<std::shared_ptr<MapLayer>> MapLayerStack::build(const MapLayerInputs& in)
{
    std::vector<std::shared_ptr<MapLayer>> layers;
    layers.reserve(32);
    const auto add = [&layers](std::shared_ptr<MapLayer> layer) {
        if (layer) {
            layers.push_back(std::move(layer));
        }
    };
    const MapLayerSwitches& on = in.switches;
    const std::optional<double> zoom = in.camera ? std::optional<double>(in.camera->zoom()) : std::nullopt;

    add(m_streetMap);
    add(chartBackgroundLayer(in.chart));
    add(chartLayer(in.chart));
    add(in.features.plateOverlay);
    add(terrainLayer(in));
    add(weatherRadarLayer(in));
    if (on.showAdsbRadar) {
        add(in.features.adsbRadar);
    }
    if (in.convectiveOutlook && !in.convectiveOutlook->riskAreas.empty()) {
        auto polygons = MapShapes::convectivePolygons(*in.convectiveOutlook);
        if (!polygons.empty()) {
            add(std::make_shared<PolygonLayer>(QStringLiteral("convective_day%1").arg(in.convectiveDay), std::move(polygons)));
        }
    }
    add(in.features.forecastRadar);
    for (const auto& overlay : in.features.weatherOverlays) {
        add(overlay);
    }
    for (const auto& layer : in.features.cloudBases) {
        add(layer);
    }
    for (const auto& layer : in.features.visibility) {
        add(layer);
    }
    add(in.features.wind);

    if (on.showAirspace && in.airspaces && !in.airspaces->empty()) {
        add(m_airspaceCache.layerFor(in.airspaces, QStringLiteral("airspace")));
    } else {
        m_airspaceCache.clear();
    }
    if (on.showSua && in.suaAirspaces && !in.suaAirspaces->empty()) {
        add(m_suaCache.layerFor(in.suaAirspaces, QStringLiteral("sua")));
    } else {
        m_suaCache.clear();
    }
    add(obstacleLayer(in));

    if (on.showUserWaypoints && in.userWaypoints && !in.userWaypoints->empty()) {
        add(userWaypointLayer(in));
    }
    if (on.showTfrs && in.tfrs && !in.tfrs->empty()) {
        add(tfrLayer(in));
    }
    if (on.showSigmets && in.sigmets && !in.sigmets->empty()) {
        add(sigmetLayer(in));
    }
    if (on.showPireps && zoom && *zoom >= 5) {
        add(in.pireps ? pirepLayer(in) : in.features.pireps);
    }
    if (on.showMetars && (!in.metarsNeedZoom || (zoom && *zoom >= kMetarLabelMinZoom))) {
        add(in.features.metars);
    }
    if (on.showFuelPrices) {
        add(in.features.fuelPrices);
    }
    add(breadcrumbLayer(in));
    addTrackVector(in, layers);
    add(trafficLayer(in));
    add(in.features.approach);
    add(in.features.flightRoute);
    add(in.features.routeDrag);
    if (in.location.status == LocationStatus::tracking && in.location.position) {
        add(std::make_shared<MarkerLayer>(QStringLiteral("ownship"), std::vector<MapMarker>{OwnshipSymbol::marker(in.location)}));
    }
    return layers;
}

std::shared_ptr<MapLayer> MapLayerStack::tfrLayer(const MapLayerInputs& in)
{
    std::vector<bool> active;
    active.reserve(in.tfrs->size());
    for (const Tfr& tfr : *in.tfrs) {
        active.push_back(tfr.isActive(in.nowUtc));
    }
    if (m_tfrList != in.tfrs || m_tfrActive != active) {
        m_tfrList = in.tfrs;
        m_tfrActive = std::move(active);
        auto polygons = MapShapes::tfrPolygons(*in.tfrs, in.nowUtc);
        m_tfrLayer = polygons.empty() ? nullptr : std::make_shared<PolygonLayer>(QStringLiteral("tfrs"), std::move(polygons));
    }
    return m_tfrLayer;
}

std::shared_ptr<MapLayer> MapLayerStack::sigmetLayer(const MapLayerInputs& in)
{
    if (m_sigmetList != in.sigmets || m_sigmetOpacity != in.switches.sigmetOpacity) {
        m_sigmetList = in.sigmets;
        m_sigmetOpacity = in.switches.sigmetOpacity;
        auto polygons = MapShapes::sigmetPolygons(*in.sigmets, in.switches.sigmetOpacity);
        m_sigmetLayer.reset();
        if (!polygons.empty()) {
            AppLogger::debug(QStringLiteral("MapScreen"), QStringLiteral("Adding SIGMET layer with %1 polygons").arg(polygons.size()));
            m_sigmetLayer = std::make_shared<PolygonLayer>(QStringLiteral("sigmets"), std::move(polygons));
        }
    }
    return m_sigmetLayer;
}

std::shared_ptr<MapLayer> MapLayerStack::pirepLayer(const MapLayerInputs& in)
{
    // Built once per list: the markers' pictures are then drawn from their images every frame.
    if (m_pirepList != in.pireps || !m_pirepMarkers) {
        m_pirepList = in.pireps;
        std::vector<MapMarker> markers;
        markers.reserve(in.pireps->size());
        int n = 0;
        for (const Pirep& pirep : *in.pireps) {
            markers.push_back(PirepOverlayMarker::mapMarker(pirep, QStringLiteral("pirep_%1").arg(n++), [cb = m_callbacks.pirepTapped, pirep] {
                if (cb) {
                    cb(pirep);
                }
            }));
        }
        m_pirepMarkers = std::make_shared<MarkerLayer>(QStringLiteral("pirep_overlay"), std::move(markers));
        ++m_pirepBuilds;
    }
    return m_pirepMarkers;
}

std::shared_ptr<MapLayer> MapLayerStack::chartBackgroundLayer(const MapChartInputs& chart) const
{
    if (!chart.background) {
        return nullptr;
    }
    const int minZoom = chart.fileMinZoom.value_or(5);
    const int maxZoom = chart.fileMaxZoom.value_or(11);
    TileLayerOptions options;
    options.minNativeZoom = minZoom;
    options.maxNativeZoom = maxZoom;
    options.minZoom = minZoom;
    options.maxZoom = maxZoom;
    // A few coarse tiles of the file's lowest level cover the view while the detailed ones load.
    options.fixedFetchZoom = minZoom;
    options.keepMargin = 20;
    options.preloadMargin = 3;
    options.reportErrors = false;
    return TileLayer::fromProvider(QStringLiteral("chart_bg_") + chart.key, chart.background, options);
}

std::shared_ptr<MapLayer> MapLayerStack::chartLayer(const MapChartInputs& chart) const
{
    if (!chart.provider) {
        return nullptr;
    }
    const int minZoom = chart.fileMinZoom.value_or(5);
    const int maxZoom = chart.fileMaxZoom.value_or(11);
    TileLayerOptions options;
    options.minNativeZoom = minZoom;
    options.maxNativeZoom = maxZoom;
    options.minZoom = minZoom;
    options.maxZoom = maxZoom;
    options.lowestFetchZoom = std::clamp(chart.minNativeZoom, minZoom, maxZoom);
    options.keepMargin = 5;
    options.preloadMargin = 1;
    options.reportErrors = false;
    return TileLayer::fromProvider(QStringLiteral("chart_") + chart.key, chart.provider, options);
}

std::shared_ptr<MapLayer> MapLayerStack::terrainLayer(const MapLayerInputs& in)
{
    if (!in.switches.showTerrain || !in.terrain) {
        return nullptr;
    }
    // Terrain colours compare against the height above sea level only: a receiver's pressure
    // altitude can be hundreds of feet off, so it gives the neutral hillshade instead.
    const std::optional<double> msl = in.location.mslAltitude();
    const std::optional<double> feet = msl ? std::optional<double>(*msl * kStackFeetPerMetre) : std::nullopt;
    if (in.terrain->updateAltitude(feet) || m_terrainBandKey.isEmpty()) {
        m_terrainBandKey = in.terrain->band().altitudeFt ? QString::number(*in.terrain->band().altitudeFt) : QStringLiteral("none");
    }
    TileLayerOptions options;
    options.minZoom = 5;
    options.maxZoom = 11;
    options.minNativeZoom = 5;
    options.maxNativeZoom = 11;
    options.reportErrors = false;
    return TileLayer::fromProvider(QStringLiteral("terrain_") + m_terrainBandKey, in.terrain, options);
}

std::shared_ptr<MapLayer> MapLayerStack::userWaypointLayer(const MapLayerInputs& in)
{
    // The same list keeps its layer: a stack built again for each traffic state leaves the
    // waypoints' picture of the map as it is.
    if (m_userWaypointList != in.userWaypoints || !m_userWaypointLayer) {
        m_userWaypointList = in.userWaypoints;
        std::vector<MapMarker> markers;
        markers.reserve(in.userWaypoints->size());
        for (const UserWaypoint& waypoint : *in.userWaypoints) {
            markers.push_back(UserWaypointMarker::marker(waypoint, [cb = m_callbacks.userWaypointTapped, waypoint] {
                if (cb) {
                    cb(waypoint);
                }
            }));
        }
        m_userWaypointLayer = std::make_shared<MarkerLayer>(QStringLiteral("user_waypoints"), std::move(markers));
    }
    return m_userWaypointLayer;
}

std::shared_ptr<MapLayer> MapLayerStack::weatherRadarLayer(const MapLayerInputs& in) const
{
    if (!in.switches.showWeatherRadar || !in.weatherTiles) {
        return nullptr;
    }
    TileLayerOptions options;
    options.minNativeZoom = 3;
    options.maxNativeZoom = 10;
    // The weather tile provider makes its own attempts.
    options.maxRetries = 0;
    options.onTileError = [cb = m_callbacks.overlayTileError](const TileCoordinates&, const QString&) {
        if (cb) {
            cb(QStringLiteral("weather_radar"));
        }
    };
    auto layer = TileLayer::fromProvider(QStringLiteral("weather_radar_%1").arg(in.nonce(QStringLiteral("weather_radar"))),
        in.weatherTiles, options);
    layer->setOpacity(0.6);
    return layer;
}

std::shared_ptr<MapLayer> MapLayerStack::obstacleLayer(const MapLayerInputs& in)
{
    if (!in.switches.showObstacles) {
        m_obstacleKey.reset();
        m_obstacleMarkers.reset();
        m_obstacleList.reset();
        return nullptr;
    }
    if (!in.obstacles || in.obstacles->empty() || !in.camera || in.camera->zoom() < 9) {
        return nullptr;
    }
    // Obstacle tops are heights above sea level: a receiver's pressure altitude is not compared
    // with them (it can be hundreds of feet off), so with one every symbol is neutral.
    const std::optional<double> msl = in.location.mslAltitude();
    const std::optional<double> own = msl ? std::optional<double>(*msl * kStackFeetPerMetre) : std::nullopt;
    const bool usable = altitudeUsable(in.location);
    // Whole feet: the thresholds and the tops are whole feet, so two altitudes with the same floor
    // colour every obstacle alike (a coarser bucket would show a symbol safer than it is).
    const ObstacleKey key{in.obstacles.get(), own ? static_cast<int>(std::floor(*own)) : std::numeric_limits<int>::min(), usable,
        in.switches.declutterObstacles};
    if (m_obstacleKey == key && m_obstacleMarkers) {
        return m_obstacleMarkers;
    }
    ++m_obstacleBuilds;
    std::vector<MapMarker> markers;
    const std::vector<Obstacle> shown = visibleObstacles(*in.obstacles, usable, in.switches.declutterObstacles, own);
    markers.reserve(shown.size());
    for (const Obstacle& obstacle : shown) {
        markers.push_back(buildObstacleMarker(
            obstacle, usable,
            [cb = m_callbacks.obstacleTapped, obstacle] {
                if (cb) {
                    cb(obstacle);
                }
            },
            own));
    }
    m_obstacleKey = key;
    m_obstacleList = in.obstacles;
    m_obstacleMarkers = std::make_shared<MarkerLayer>(QStringLiteral("obstacles"), std::move(markers));
    return m_obstacleMarkers;
}

std::shared_ptr<MapLayer> MapLayerStack::breadcrumbLayer(const MapLayerInputs& in)
{
    if (!in.switches.showBreadcrumbs) {
        m_breadcrumbs.reset();
        m_breadcrumbRevision = -1;
        return nullptr;
    }
    if (!in.track || in.track->isEmpty()) {
        return nullptr;
    }
    if (!m_breadcrumbs || m_breadcrumbRevision != in.track->revision()) {
        MapPolyline line;
        line.points = in.track->positions();
        line.color = stackColor(0xFF22D3EE, 0.85);
        line.width = 3;
        m_breadcrumbs = std::make_shared<PolylineLayer>(QStringLiteral("breadcrumbs"), std::vector<MapPolyline>{std::move(line)});
        m_breadcrumbRevision = in.track->revision();
        ++m_breadcrumbBuilds;
    }
    return m_breadcrumbs;
}

void MapLayerStack::addTrackVector(const MapLayerInputs& in, std::vector<std::shared_ptr<MapLayer>>& layers) const
{
    if (!in.switches.showTrackVector || !in.location.position) {
        return;
    }
    const std::optional<double> knots =
        in.location.speed ? std::optional<double>(*in.location.speed * kStackKnotsPerMps) : std::nullopt;
    const std::vector<TrajectoryMark> marks = Trajectory::predict(*in.location.position, knots, in.location.heading);
    if (marks.empty()) {
        return;
    }
    MapPolyline line;
    line.points = {*in.location.position, marks.back().position};
    line.color = stackColor(0xFFE879F9, 0.9);
    line.width = 2.5;
    layers.push_back(std::make_shared<PolylineLayer>(QStringLiteral("track_vector"), std::vector<MapPolyline>{std::move(line)}));
    std::vector<MapMarker> dots;
    int index = 0;
    for (const TrajectoryMark& mark : marks) {
        MapMarker dot;
        dot.id = QStringLiteral("track_mark_%1").arg(index++);
        dot.position = mark.position;
        dot.size = {9, 9};
        dot.paint = [](QPainter& painter, const QSizeF& size) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor::fromRgba(0xFF0F172A), 1));
            painter.setBrush(QColor::fromRgba(0xFFE879F9));
            painter.drawEllipse(QPointF(size.width() / 2, size.height() / 2), 3.5, 3.5);
        };
        dots.push_back(std::move(dot));
    }
    layers.push_back(std::make_shared<MarkerLayer>(QStringLiteral("track_vector_marks"), std::move(dots)));
}

std::shared_ptr<MapLayer> MapLayerStack::trafficLayer(const MapLayerInputs& in) const
{
    if (!(in.switches.showTraffic || in.traffic.hasActiveSource) || in.traffic.interpolatedActiveTraffic.empty()) {
        return nullptr;
    }
    const std::optional<double> own = ownAltitudeFeet(in.location);
    const bool fast = in.location.speed && *in.location.speed * kStackKnotsPerMps > 30.0;
    std::vector<const Traffic*> shown;
    std::vector<std::optional<QString>> tails;
    for (const Traffic& target : in.traffic.interpolatedActiveTraffic) {
        if (!trafficShown(target, own, fast)) {
            continue;
        }
        std::optional<QString> tail;
        if ((!target.callsign || target.callsign->isEmpty()) && m_callbacks.tailFor) {
            tail = m_callbacks.tailFor(target.icaoAddress);
        }
        shown.push_back(&target);
        tails.push_back(std::move(tail));
    }
    // The plates' places are chosen on the screen of this build, so that a cluster (the pattern
    // around the own-ship) keeps its figures apart.
    std::vector<TrafficLabels> layouts(shown.size());
    if (in.camera) {
        std::vector<TrafficMarker::LabelRequest> requests;
        for (size_t i = 0; i < shown.size(); ++i) {
            const Traffic& target = *shown[i];
            requests.push_back({in.camera->latLngToScreen(target.position), TrafficMarker::formatAltitudeTag(TrafficMarker::relativeAltitude(target, own)),
                                TrafficMarker::label(target, tails[i]), target.alertStatus == TrafficAlertStatus::trafficAdvisory});
        }
        std::optional<QPointF> ownship;
        if (in.location.status == LocationStatus::tracking && in.location.position) {
            ownship = in.camera->latLngToScreen(*in.location.position);
        }
        layouts = TrafficMarker::placeLabels(requests, ownship);
    }
    std::vector<MapMarker> markers;
    markers.reserve(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        const Traffic& target = *shown[i];
        markers.push_back(TrafficMarker::marker(
            target, own, tails[i],
            [cb = m_callbacks.trafficTapped, target, own] {
                if (cb) {
                    cb(target, own);
                }
            },
            layouts[i]));
    }
    if (markers.empty()) {
        return nullptr;
    }
    return std::make_shared<MarkerLayer>(QStringLiteral("traffic"), std::move(markers));
}

} // namespace qm
