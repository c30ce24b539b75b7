#pragma once

#include "core/config/endpoints.h"
#include "core/utils/clock.h"
#include "core/utils/track_history.h"
#include "domain/preferences/info_box_config.h"
#include "domain/weather/metar.h"
#include "presentation/common/map_route_args.h"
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

class QScrollArea;
class QToolButton;

namespace qm {

class ActiveNavigationBloc;
class AircraftBloc;
class AirportLocalDataSourceImpl;
class AuthenticatedHttpClient;
class DatabaseHelper;
class FboRepository;
class MapLayerController;
class MapLayersPanel;
class MapTapHandler;
class ShareService;
class ChartSelector;
class FlightPlanBloc;
class FlightRecordingIndicator;
class LocationBloc;
class MapChartController;
class MapLayerStack;
class MapStatusBar;
class MapView;
class NavigationInfoBar;
class NoChartNote;
class PreferencesBloc;
class PreferencesStore;
class RegistryLocalDataSourceImpl;
class RegistryTailLookup;
class TerrainService;
class TfrBloc;
class MapWeather;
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
// loading veil). It follows the aircraft from the session's location holder, keeps the camera
// where the pilot left it, and builds its layers from one MapLayerInputs value.
//
// Holders are found through the holder scopes above it once it sits in the window: the location
// holder (sent StartLocationTracking), the sync holder for the status bar and the preferences
// holder for the units. Features that arrive later feed their states with updateInputs().
class MapScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kSaveDelayMs = 500;
    static constexpr qint64 kWeatherRefreshMs = 120'000;
    static constexpr double kDefaultZoom = 6.0;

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
    MapLayersPanel* layersPanel() const { return m_layersPanel; }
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
    MapOrientation orientation() const { return m_orientation; }
    bool isFollowing() const { return m_following; }
    bool isLayerSelectorOpen() const { return m_layersOpen; }
    bool isChartSelectorOpen() const { return m_chartsOpen; }
    bool hasPendingCameraMove() const { return m_pendingMove.has_value(); }
    MapChartController& charts() const { return *m_charts; }
    ActiveNavigationBloc* activeNavigation() const { return m_activeNavigation.get(); }
    // The screen's own TFR holder (null without web-service tokens); loaded when the TFR layer is
    // on, closed with the screen.
    TfrBloc* tfrs() const { return m_tfrs.get(); }
    // The weather overlays, forecast timeline and outlooks (null without web-service tokens).
    MapWeatherOverlays* weatherOverlays() const { return m_weatherOverlays; }

    // The detail sheets the map opens for what the pilot tapped, through the tap handler's sheet
    // connections (a PIREP marker opens its own; the tap dispatch finds the SIGMETs and TFRs
    // under a point).
    void showSigmetDetail(const Sigmet& sigmet);
    void showPirepDetail(const Pirep& pirep);
    void showTfrDetail(const Tfr& tfr);
    // The info-box configuration in use.
    const InfoBoxConfig& infoBoxConfig() const { return m_infoBoxConfig; }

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

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape closes an open layers panel or chart selector.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct PendingMove {
        LatLng center;
        double zoom;
    };

    void buildChrome();
    void startUp();
    void firstFrame();
    void restoreSavedCamera();
    void addAirport(const QString& airportId, const LatLng& position);
    // "/map?addAirport=ID" without a position: the airport is looked up by its identifier.
    QCoro::Task<> addAirportFromDatabase(QString airportId);
    void onNavigation();
    void moveOrKeep(const LatLng& center, double zoom);
    void onMapReady();
    void onCameraChanged(const MapCamera& camera);
    void scheduleSave();
    void saveCamera();
    void onLocation();
    void toggleFollow();
    void cycleOrientation();
    void toggleLayersPanel();
    void toggleChartSelector();
    void closePanels();
    void onLayersChanged();
    MapLayerConnections defaultLayerConnections();
    MapSheetConnections defaultSheetConnections();
    void refreshFuelPriceMarkers();
    void ensureTerrain();
    void loadInfoBoxConfig();
    void weatherRefreshTick();
    void rebuildLayers();
    void placeErrorChip();
    void refreshInfoBar();
    void refreshErrorChip();
    void refreshButtons();
    void refreshChrome();
    void placeChrome();
    int chromeClearance() const;
    // Opens once the registry has answered for the target (none: no registration rows).
    QCoro::Task<> showTrafficDetails(Traffic target, std::optional<double> ownAltitudeFt);
    std::optional<double> currentZoom() const;
    void onTfrs();
    void onWeather();
    // The weather holder's lists and METAR overlay into the inputs (the overlay type or units changed).
    void refreshWeatherInputs();

    MapScreenServices m_services;
    MapRouteArgs m_args;
    MapLayerInputs m_inputs;
    TrackHistory m_track;
    std::unique_ptr<MapLayerStack> m_stack;
    std::unique_ptr<RegistryLocalDataSourceImpl> m_registry;
    RegistryTailLookup* m_tails = nullptr;
    MapChartController* m_charts = nullptr;
    QPointer<LocationBloc> m_location;
    QPointer<PreferencesBloc> m_preferences;
    QPointer<FlightPlanBloc> m_flightPlans;
    QPointer<AircraftBloc> m_aircraft;
    // The screen's own: follows the session's route and positions, closed with the screen.
    std::unique_ptr<ActiveNavigationBloc> m_activeNavigation;
    std::unique_ptr<TfrBloc> m_tfrs;
    MapWeather* m_weather = nullptr;
    std::vector<MapFuelPrice> m_shownFuelPrices;
    InfoBoxConfig m_infoBoxConfig;
    std::optional<InfoBarNavigation> m_navigation;
    MapLayerHealth m_health;
    std::unique_ptr<AirportLocalDataSourceImpl> m_airports;
    MapLayerController* m_layers = nullptr;
    MapTapHandler* m_taps = nullptr;
    MapWeatherOverlays* m_weatherOverlays = nullptr;

    MapView* m_map = nullptr;
    QWidget* m_infoBarArea = nullptr;
    NavigationInfoBar* m_infoBar = nullptr;
    QScrollArea* m_infoScroll = nullptr;
    // Where the map's open ground starts below the top bar.
    int m_chromeTop = 12;
    QWidget* m_controls = nullptr;
    QScrollArea* m_controlsScroll = nullptr;
    QPointer<QWidget> m_routePanel;
    bool m_infoBarShown = false;
    QToolButton* m_searchButton = nullptr;
    QToolButton* m_chartsButton = nullptr;
    QToolButton* m_layersButton = nullptr;
    QToolButton* m_followButton = nullptr;
    QToolButton* m_orientationButton = nullptr;
    MapLayerErrorIndicator* m_errorChip = nullptr;
    MapStatusBar* m_statusBar = nullptr;
    FlightRecordingIndicator* m_recording = nullptr;
    QWidget* m_panelCatcher = nullptr;
    ChartSelector* m_chartSelector = nullptr;
    MapLayersPanel* m_layersPanel = nullptr;
    QWidget* m_veil = nullptr;
    NoChartNote* m_noChart = nullptr;

    std::optional<PendingMove> m_pendingMove;
    bool m_following = false;
    MapOrientation m_orientation = MapOrientation::northUp;
    bool m_centeredOnFirstFix = false;
    bool m_layersOpen = false;
    bool m_chartsOpen = false;
    bool m_started = false;
    std::optional<Clock::TimerId> m_saveTimer;
    std::optional<Clock::TimerId> m_refreshTimer;
    int m_lastZoomStep = -1;
    QMetaObject::Connection m_infoBoxConnection;
};

} // namespace qm
