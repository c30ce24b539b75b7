#pragma once

#include "platform/map/marker_layer.h"
#include "platform/map/polyline_layer.h"
#include "platform/map/tile_layer.h"
#include "presentation/map/cached_polygon_layer.h"
#include "presentation/map/map_layer_inputs.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// What the map's layers call back into: tile failures of the overlays, the registry tails of
// targets without a call sign, and taps on markers.
struct MapLayerCallbacks {
    std::function<void(const QString& layerId)> overlayTileError;
    std::function<std::optional<QString>(const QString& icaoAddress)> tailFor;
    std::function<void(const Traffic& target, std::optional<double> ownAltitudeFt)> trafficTapped;
    std::function<void(const UserWaypoint& waypoint)> userWaypointTapped;
    std::function<void(const Obstacle& obstacle)> obstacleTapped;
    std::function<void(const Pirep& pirep)> pirepTapped;
};

// Builds the map view's layers from one MapLayerInputs, bottom first, each with its stable key in
// its fixed place: street map, chart background, chart, plate, terrain, radar, receiver radar,
// convective outlook, forecast radar, weather overlays, cloud bases, visibility, wind, airspace,
// special use, obstacles, user waypoints, TFRs, SIGMETs, PIREPs, METARs, fuel prices, breadcrumbs,
// track vector, traffic, approach, route, route drag, own ship. Airspace shapes are parsed only
// when their list changes, breadcrumbs only when the track grows, obstacle markers only when
// their inputs change, PIREP markers only when their list changes; a camera move parses nothing.
class MapLayerStack {
public:
    // Label-type METAR markers without a sampled station set start at this zoom.
    static constexpr double kMetarLabelMinZoom = 6.5;
    MapLayerStack(std::shared_ptr<TileLayer> streetMap, MapLayerCallbacks callbacks);

    std::vector<std::shared_ptr<MapLayer>> build(const MapLayerInputs& inputs);

    // The terrain band key the last build used ("" before a terrain layer was made).
    const QString& terrainBandKey() const { return m_terrainBandKey; }
    int airspaceBuilds() const { return m_airspaceCache.builds(); }
    int suaBuilds() const { return m_suaCache.builds(); }
    int breadcrumbBuilds() const { return m_breadcrumbBuilds; }
    int obstacleMarkerBuilds() const { return m_obstacleBuilds; }
    int pirepMarkerBuilds() const { return m_pirepBuilds; }

    // Whether an obstacle is drawn: with declutter on and a usable own altitude, obstacles whose
    // top lies 2,000 ft or more below the aircraft are left out.
    static bool obstacleVisible(const Obstacle& obstacle, bool altitudeUsable, bool declutter, std::optional<double> ownAltitudeFt);
    // The own altitude compares with obstacles only when its vertical accuracy is known, above 0
    // and at most 30 m.
    static bool altitudeUsable(const LocationState& location);
    // Whether a target is drawn (not at 0/0, not on the ground, not more than 10,000 ft away
    // vertically while we are faster than 30 kt).
    static bool trafficShown(const Traffic& target, std::optional<double> ownAltitudeFt, bool ownFast);

private:
    std::shared_ptr<MapLayer> chartBackgroundLayer(const MapChartInputs& chart) const;
    std::shared_ptr<MapLayer> chartLayer(const MapChartInputs& chart) const;
    std::shared_ptr<MapLayer> terrainLayer(const MapLayerInputs& inputs);
    std::shared_ptr<MapLayer> weatherRadarLayer(const MapLayerInputs& inputs) const;
    std::shared_ptr<MapLayer> userWaypointLayer(const MapLayerInputs& inputs);
    std::shared_ptr<MapLayer> obstacleLayer(const MapLayerInputs& inputs);
    std::shared_ptr<MapLayer> breadcrumbLayer(const MapLayerInputs& inputs);
    void addTrackVector(const MapLayerInputs& inputs, std::vector<std::shared_ptr<MapLayer>>& layers) const;
    std::shared_ptr<MapLayer> trafficLayer(const MapLayerInputs& inputs) const;
    std::shared_ptr<MapLayer> pirepLayer(const MapLayerInputs& inputs);
    std::shared_ptr<MapLayer> tfrLayer(const MapLayerInputs& inputs);
    std::shared_ptr<MapLayer> sigmetLayer(const MapLayerInputs& inputs);

    std::shared_ptr<TileLayer> m_streetMap;
    MapLayerCallbacks m_callbacks;
    CachedPolygonLayer<Airspace> m_airspaceCache;
    CachedPolygonLayer<Airspace> m_suaCache;
    QString m_terrainBandKey;
    std::shared_ptr<PolylineLayer> m_breadcrumbs;
    int m_breadcrumbRevision = -1;
    int m_breadcrumbBuilds = 0;
    struct ObstacleKey {
        const void* list = nullptr;
        int band = -1;
        bool usable = false;
        bool declutter = false;
        bool operator==(const ObstacleKey&) const = default;
    };
    std::optional<ObstacleKey> m_obstacleKey;
    std::shared_ptr<MarkerLayer> m_obstacleMarkers;
    // Held for the same reason as the PIREP list below: the key compares the list's address.
    std::shared_ptr<const std::vector<Obstacle>> m_obstacleList;
    int m_obstacleBuilds = 0;
    // Held, so that a new list never takes the address of the one the markers were built from.
    std::shared_ptr<const std::vector<Pirep>> m_pirepList;
    std::shared_ptr<MarkerLayer> m_pirepMarkers;
    int m_pirepBuilds = 0;
    // TFR and SIGMET layers kept while their lists (and which TFRs are in effect, and the SIGMET
    // opacity) hold: the same layer again lets the view keep what it drew of it.
    std::shared_ptr<const std::vector<Tfr>> m_tfrList;
    std::vector<bool> m_tfrActive;
    std::shared_ptr<PolygonLayer> m_tfrLayer;
    std::shared_ptr<const std::vector<UserWaypoint>> m_userWaypointList;
    std::shared_ptr<MarkerLayer> m_userWaypointLayer;
    std::shared_ptr<const std::vector<Sigmet>> m_sigmetList;
    double m_sigmetOpacity = -1.0;
    std::shared_ptr<PolygonLayer> m_sigmetLayer;
};

} // namespace qm
