#pragma once

#include "core/utils/track_history.h"
#include "domain/adsb/traffic.h"
#include "domain/aviation/airspace.h"
#include "domain/aviation/obstacle.h"
#include "domain/weather/convective_outlook.h"
#include "domain/weather/pirep.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/tfr.h"
#include "domain/waypoints/user_waypoint.h"
#include "platform/map/map_camera.h"
#include "platform/map/map_layer.h"
#include "platform/map/tile_provider.h"
#include "presentation/location/location_state.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class MBTilesTileProvider;
class TerrainTileProvider;

// How the map is turned: north up, along the track, or as the pilot turns it.
enum class MapOrientation { northUp, trackUp, free };

// The layer switches of the map (stored by the layers panel); the defaults are the map's at start.
struct MapLayerSwitches {
    bool showTerrain = false;
    bool showWeatherRadar = false;
    bool showAdsbRadar = false;
    bool showAirspace = true;
    bool showSua = false;
    bool showObstacles = false;
    bool declutterObstacles = false;
    bool showUserWaypoints = true;
    bool showTfrs = false;
    bool showSigmets = false;
    double sigmetOpacity = 0.4;
    bool showPireps = false;
    bool showFuelPrices = false;
    bool showBreadcrumbs = true;
    bool showTrackVector = true;
    bool showTraffic = false;
    bool showInfoBoxes = false;
    bool showMetars = false; // a METAR overlay type is chosen
    bool operator==(const MapLayerSwitches&) const = default;
};

// What the traffic holder's state gives the map.
struct MapTrafficInputs {
    // The active targets moved to the state's interpolation time, in the holder's order.
    std::vector<Traffic> interpolatedActiveTraffic;
    bool hasActiveSource = false;
    // The receiver is connected or internet traffic is the active source.
    bool isLive = false;
    QString statusText = QStringLiteral("No ADS-B");
    bool operator==(const MapTrafficInputs&) const = default;
};

// The offline chart the map shows (none: the street map alone).
struct MapChartInputs {
    QString key = QStringLiteral("base_map");
    std::shared_ptr<MBTilesTileProvider> provider;
    std::shared_ptr<MBTilesTileProvider> background;
    // The lowest level the chart layer fetches (tile quality).
    int minNativeZoom = 10;
    std::optional<int> fileMinZoom;
    std::optional<int> fileMaxZoom;
};

// Layers that other features draw themselves and hand to the map, each put in its fixed place in
// the stack. Empty until the feature feeds it.
struct MapFeatureLayers {
    std::shared_ptr<MapLayer> plateOverlay;                // "plate_overlay_<id>"
    std::shared_ptr<MapLayer> adsbRadar;                   // "adsb_radar"
    std::shared_ptr<MapLayer> forecastRadar;               // "forecast_radar_<minutes>_<nonce>"
    std::vector<std::shared_ptr<MapLayer>> weatherOverlays; // "weather_overlay_host_<id>_<nonce>"
    // Each the server's tiles of the field and, over them, the decoded grid's raster.
    std::vector<std::shared_ptr<MapLayer>> cloudBases;
    std::vector<std::shared_ptr<MapLayer>> visibility;
    std::shared_ptr<MapLayer> wind;                        // "key_overlay_wind_layer"
    std::shared_ptr<MapLayer> pireps;                      // "pirep_overlay"
    std::shared_ptr<MapLayer> metars;                      // "metar_overlay"
    std::shared_ptr<MapLayer> fuelPrices;                  // "fuel_prices"
    std::shared_ptr<MapLayer> approach;                    // "approach_<key>"
    std::shared_ptr<MapLayer> flightRoute;
    std::shared_ptr<MapLayer> routeDrag;
};

// Everything the map's layer stack is built from: the holders' states and the screen's own values.
// One value in, the keyed layers out (MapLayerStack); lists are shared so that an unchanged list is
// the same object and its shapes are not parsed again.
struct MapLayerInputs {
    LocationState location;
    // Weather holder: SIGMETs and AIRMETs.
    std::shared_ptr<const std::vector<Sigmet>> sigmets;
    // Weather holder: the pilot reports of the visible area, one marker each (from zoom 5).
    std::shared_ptr<const std::vector<Pirep>> pireps;
    MapTrafficInputs traffic;
    // Outlook holder: the selected convective outlook while its switch is on.
    std::optional<ConvectiveOutlook> convectiveOutlook;
    int convectiveDay = 1;
    // TFR holder.
    std::shared_ptr<const std::vector<Tfr>> tfrs;
    // Airspace holder: class B and C, and special use.
    std::shared_ptr<const std::vector<Airspace>> airspaces;
    std::shared_ptr<const std::vector<Airspace>> suaAirspaces;
    // Obstacle holder.
    std::shared_ptr<const std::vector<Obstacle>> obstacles;
    // User-waypoint store.
    std::shared_ptr<const std::vector<UserWaypoint>> userWaypoints;

    MapLayerSwitches switches;
    // Per overlay id, a counter that is part of the layer's key: a retry gives fresh tiles.
    QHash<QString, int> retryNonce;
    MapChartInputs chart;
    std::shared_ptr<TerrainTileProvider> terrain;
    // The weather API's authenticated tile source (radar).
    std::shared_ptr<TileProvider> weatherTiles;
    const TrackHistory* track = nullptr;
    MapFeatureLayers features;
    // The METAR markers are labels drawn without a sampled station set: they show from zoom 6.5.
    bool metarsNeedZoom = false;
    // The live camera, for the zoom-gated layers; none before the view is laid out.
    std::optional<MapCamera> camera;
    QDateTime nowUtc;

    int nonce(const QString& id) const { return retryNonce.value(id, 0); }
};

} // namespace qm
