#pragma once

#include "core/config/endpoints.h"
#include "core/utils/clock.h"
#include "domain/preferences/info_box_config.h"
#include "domain/weather/metar.h"
#include "presentation/common/map_route_args.h"
#include "presentation/map/map_camera_keeper.h"
#include "presentation/map/map_chrome.h"
#include "presentation/map/map_layer_error_indicator.h"
#include "presentation/map/map_layer_connections.h"
#include "presentation/map/map_layer_inputs.h"
#include "presentation/map/map_overlay_info.h"
#include "presentation/map/map_sheet_connections.h"
#include "presentation/navigation/info_box_figures.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

class ActiveNavigationBloc;
class AircraftBloc;
class AuthenticatedHttpClient;
class DatabaseHelper;
class FboRepository;
class MapInfoBarFeed;
class MapLayerController;
class MapLayerFeeds;
class MapLayersPanel;
class MapLocationFeed;
class MapRouteArgsHandler;
class MapTapHandler;
class ShareService;
class FlightPlanBloc;
class MapChartController;
class MapLayerStack;
class MapView;
class PreferencesBloc;
class PreferencesStore;
class RegistryLocalDataSourceImpl;
class RegistryTailLookup;
class TerrainService;
class TfrBloc;
class TileDiskCache;
class TileImageCache;
class TileNetwork;
class MapWeatherOverlays;

// What the map screen is built over: the application's map tile scheduler and cache, clock,
// device preferences, endpoints, data folder (charts, registry), terrain, the share service
// (user-waypoint share) and the aviation database (METAR stations, fuel price positions).
struct MapScreenServices {
    TileNetwork& tileNetwork;
    TileImageCache& tileCache;
    Clock& clock;
    PreferencesStore& preferences;
    const Endpoints& endpoints;
    QString dataDirectory;
    TerrainService* terrain = nullptr;
    // The bearer tokens of the app's web services: the map's TFR holder asks the weather API with
    // them. Without it the map has no TFR holder.
    AuthenticatedHttpClient* tokens = nullptr;
    ShareService* share = nullptr;
    DatabaseHelper* aviation = nullptr;
    // The weather tiles kept on disk (none: every weather tile comes from the network).
    TileDiskCache* weatherTileCache = nullptr;
    // The FBO directory for the fuel prices (none: no fuel prices).
    FboRepository* fbo = nullptr;
};

// The moving map, first tab of the application ("/map"): the map view under its chrome (info bar,
// buttons, layer error chip, flight recording chip, status bar, chart selector, layers panel,
// loading veil). It follows the aircraft from the session's location holder (MapLocationFeed),
// keeps the camera where the pilot left it, and builds its layers from one MapLayerInputs value.
//
// Holders are found through the holder scopes above it once it sits in the window: the location
// holder (sent StartLocationTracking), the sync holder for the status bar and the preferences
// holder for the units. Features that arrive later feed their states with updateInputs().
class MapScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kSaveDelayMs = MapCameraKeeper::kSaveDelayMs;
    static constexpr qint64 kWeatherRefreshMs = 120'000;
    static constexpr double kDefaultZoom = MapCameraKeeper::kDefaultZoom;

    MapScreen(MapScreenServices services, MapRouteArgs args, QWidget* parent = nullptr);
    // Saves nothing that still waits and closes only what the screen made.
    ~MapScreen() override;

    // The router handing the screen a new query (the tab already exists).
    void setRouteArgs(const MapRouteArgs& args);

    // Lets a feature change what the layers are built from; the map redraws once.
    void updateInputs(const std::function<void(MapLayerInputs&)>& change);
    const MapLayerInputs& inputs() const { return m_inputs; }
    void setNavigation(std::optional<InfoBarNavigation> navigation);
    void setLayerHealth(const MapLayerHealth& health);
    void setFlightRecording(bool recording, std::optional<QDateTime> departure);

    // The layer switches, their health and the viewport loaders; the layers panel's state.
    MapLayerController& layers() const { return *m_layers; }
    MapTapHandler& taps() const { return *m_taps; }
    MapLayersPanel* layersPanel() const { return m_chrome->layersPanel(); }
    // A feature that lands connects its holder's events and loaders here (a few hooks each).
    void connectLayers(const std::function<void(MapLayerConnections&)>& change);
    // A feature that lands connects its sheets and dialogs for taps and long presses here.
    void connectSheets(const std::function<void(MapSheetConnections&)>& change);
    // The holders' states as the layer health and panel read them.
    void updateHolderStates(const std::function<void(MapHolderStates&)>& change);
    // The weather overlay registry's overlays, the animated wind overlay last.
    void setWeatherOverlays(std::vector<MapOverlayInfo> overlays);
    // Marker taps of the METAR layer.
    void showMetarSheet(const Metar& metar);

    MapView* mapView() const { return m_map; }
    MapOrientation orientation() const { return m_camera->orientation(); }
    bool isFollowing() const { return m_camera->isFollowing(); }
    bool isLayerSelectorOpen() const { return m_layersOpen; }
    bool isChartSelectorOpen() const { return m_chartsOpen; }
    bool hasPendingCameraMove() const { return m_camera->hasPendingMove(); }
    MapChartController& charts() const { return *m_charts; }
    ActiveNavigationBloc* activeNavigation() const { return m_activeNavigation.get(); }
    // The screen's own TFR holder (null without web-service tokens); loaded when the TFR layer is
    // on, closed with the screen.
    TfrBloc* tfrs() const;
    // The weather overlays, forecast timeline and outlooks (null without web-service tokens).
    MapWeatherOverlays* weatherOverlays() const { return m_weatherOverlays; }

    // The detail sheets the map opens for what the pilot tapped, through the tap handler's sheet
    // connections (a PIREP marker opens its own; the tap dispatch finds the SIGMETs and TFRs
    // under a point).
    void showSigmetDetail(const Sigmet& sigmet);
    void showPirepDetail(const Pirep& pirep);
    void showTfrDetail(const Tfr& tfr);

    // Shows the search button; pressing it runs `open` (the waypoint search hooks in here).
    void offerSearch(std::function<void()> open);
    // Moves the camera to a place the pilot chose (following the aircraft stops, or the next fix
    // would take the map straight back).
    void showPlace(const LatLng& place, double zoom);
    // The screen has found its holders (and made its navigation holder).
    bool isStarted() const { return m_started; }
    // Route planning's floating panel over the top left of the map, or null: while it shows, the
    // info boxes sit right below it instead of across the top, and in a window at least as tall
    // as wide the map buttons start below both.
    void setRoutePanel(QWidget* panel);

    // The map's ground left open by the chrome: below the top bar (or the route panel and its
    // figures) and above the status bar. Cards over the map centre in it.
    QRect openArea() const;
    // Shows or hides the "No chart installed" card and places it; the data overlays call it
    // when their "Get started" card comes or goes.
    void placeNoChartNote();

Q_SIGNALS:
    // An airport the "/map" query asked to add to the route (once per distinct identifier).
    void addAirportRequested(const QString& airportId, const qm::LatLng& position);
    void planningModeRequested(bool planning);
    // Start-up has found the session's holders; features that follow them attach now.
    void started();
    // A user-waypoint marker was tapped.
    void userWaypointTapped(const qm::UserWaypoint& waypoint);
    // The chrome took new places (a panel opened, the strip wrapped); cards over the map follow.
    void chromePlaced();
    // The camera moved or the own aircraft or a target may have: cards over the map keep clear
    // of them (MapChrome::markPoints).
    void marksMoved();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape closes an open layers panel or chart selector.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildChrome();
    void startUp();
    void firstFrame();
    void onMapReady();
    void onCameraChanged(const MapCamera& camera);
    void onLocation(const LocationState& state);
    void toggleFollow();
    void cycleOrientation();
    void toggleLayersPanel();
    void toggleChartSelector();
    void closePanels();
    void onLayersChanged();
    void weatherRefreshTick();
    void rebuildLayers();
    void refreshInfoBar();
    void refreshErrorChip();
    void refreshButtons();
    void refreshChrome();

    MapScreenServices m_services;
    MapLayerInputs m_inputs;
    std::unique_ptr<MapLayerStack> m_stack;
    std::unique_ptr<RegistryLocalDataSourceImpl> m_registry;
    RegistryTailLookup* m_tails = nullptr;
    MapChartController* m_charts = nullptr;
    QPointer<PreferencesBloc> m_preferences;
    QPointer<FlightPlanBloc> m_flightPlans;
    QPointer<AircraftBloc> m_aircraft;
    // The screen's own: follows the session's route and positions, closed with the screen.
    std::unique_ptr<ActiveNavigationBloc> m_activeNavigation;
    // The TFR and weather holders, airports, fuel prices and terrain the layers are fed from.
    MapLayerFeeds* m_feeds = nullptr;
    // The info bar's layout and the route's figures.
    MapInfoBarFeed* m_infoBar = nullptr;
    MapLayerHealth m_health;
    MapLayerController* m_layers = nullptr;
    MapTapHandler* m_taps = nullptr;
    MapWeatherOverlays* m_weatherOverlays = nullptr;

    MapView* m_map = nullptr;
    std::unique_ptr<MapCameraKeeper> m_camera;
    // The session's location holder, the track flown and following; the layers read its track
    // until the screen is gone.
    std::unique_ptr<MapLocationFeed> m_location;
    // The "/map" query; it moves the camera, so it goes before it.
    std::unique_ptr<MapRouteArgsHandler> m_routeArgs;
    std::unique_ptr<MapChrome> m_chrome;

    bool m_layersOpen = false;
    bool m_chartsOpen = false;
    bool m_started = false;
    std::optional<Clock::TimerId> m_refreshTimer;
    int m_lastZoomStep = -1;
};

} // namespace qm
