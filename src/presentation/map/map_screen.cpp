#include "presentation/map/map_screen.h"
#include "presentation/common/message_area.h"
#include "presentation/common/route_location.h"

#include "presentation/weather_grids/map_weather_grids.h"

#include "core/log/app_logger.h"
#include "core/preferences/preferences_store.h"
#include "data/preferences/info_box_settings_service.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/registry/registry_local_data_source_impl.h"
#include "data/terrain/terrain_service.h"
#include "data/terrain/terrain_tile_provider.h"
#include "domain/common/geodesy.h"
#include "platform/map/map_view.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/street_map_layer.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/flight_plan/active_navigation_bloc.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/chart_selector.h"
#include "presentation/map/flight_recording_indicator.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/map/map_chart_controller.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_layer_stack.h"
#include "presentation/map/map_layers_panel.h"
#include "presentation/map/map_status_bar.h"
#include "presentation/map/map_tap_handler.h"
#include "presentation/map/map_weather.h"
#include "presentation/map/no_chart_note.h"
#include "presentation/map/registry_tail_lookup.h"
#include "presentation/map/safe_map_controller.h"
#include "presentation/map/traffic_details_sheet.h"
#include "presentation/weather_overlays/map_weather_overlays.h"
#include "platform/system/motion_preference.h"
#include "presentation/navigation/navigation_info_bar.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/sync/sync_bloc.h"
#include "data/weather/tfr_disk_cache.h"
#include "data/auth/authenticated_http_client.h"
#include "data/weather/weather_repository_impl.h"
#include "data/weather/weather_service.h"
#include "presentation/tfr/tfr_bloc.h"
#include "presentation/tfr/tfr_detail_sheet.h"
#include "presentation/weather/pirep_detail_sheet.h"
#include "presentation/weather/sigmet_colors.h"
#include "presentation/weather/sigmet_detail_sheet.h"
#include "data/fbo/fbo_repository.h"
#include "platform/map/marker_layer.h"
#include "presentation/common/app_router.h"
#include "presentation/fbo/fuel_price_marker.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qm {
namespace {

const QString kMapScreenLog = QStringLiteral("MapScreen");
constexpr int kMapButtonSize = 40;
constexpr int kMapEdge = 12;

// The gradient behind the info bar, so it fades into the map.
class InfoBarArea : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(15, 23, 42, 242));
        gradient.setColorAt(1, Qt::transparent);
        painter.fillRect(rect(), gradient);
    }
};

// Catches every click while charts load, so the map cannot be used under the veil.
class LoadingVeil : public QWidget {
public:
    explicit LoadingVeil(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("map_loading_veil"));
        auto* layout = new QVBoxLayout(this);
        auto* spinner = new CircularProgressIndicator(QColor::fromRgba(0xFF60A5FA), this);
        spinner->setFixedSize(40, 40);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138)); }
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void wheelEvent(QWheelEvent*) override {}
};

// A transparent layer under an open panel: a click on it closes the panel.
class PanelCatcher : public QWidget {
public:
    PanelCatcher(QWidget* parent, std::function<void()> close) : QWidget(parent), m_close(std::move(close))
    {
        setObjectName(QStringLiteral("map_panel_catcher"));
    }

protected:
    void mousePressEvent(QMouseEvent*) override { m_close(); }

private:
    std::function<void()> m_close;
};

QToolButton* mapControlButton(QWidget* parent, const QString& objectName, const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setFixedSize(kMapButtonSize, kMapButtonSize);
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void styleMapControlButton(QToolButton* button, const QString& icon, bool active, QRgb iconColor = 0xFFCBD5E1)
{
    button->setIcon(MaterialIcons::icon(icon, active ? QColor(Qt::white) : QColor::fromRgba(iconColor)));
    button->setStyleSheet(active ? QStringLiteral("QToolButton { background: #2563EB; border: 1px solid #3B82F6;"
                                                  " border-radius: 10px; }")
                                 : QStringLiteral("QToolButton { background: rgba(30,41,59,230);"
                                                  " border: 1px solid rgba(51,65,85,128); border-radius: 10px; }"
                                                  "QToolButton:hover { background: rgba(51,65,85,230); }"));
    button->setProperty("active", active);
}

// The cheapest price per airport with the corrections accepted since the last pull; a plain
// function, so nothing it reads lives in a lambda that may go while it waits.
QCoro::Task<QHash<QString, double>> mapCheapestFuelPrices(FboRepository* fbo, QString fuelType)
{
    if (!fbo) {
        co_return QHash<QString, double>{};
    }
    const std::weak_ptr<bool> alive = fbo->lifetime();
    auto pulling = fbo->refreshCorrectionsSince();
    co_await std::move(pulling);
    // The repository may have gone while the corrections were pulled.
    if (!alive.lock()) {
        co_return QHash<QString, double>{};
    }
    auto pricing = fbo->getCheapestPricesByAirport(std::move(fuelType));
    co_return co_await std::move(pricing);
}

} // namespace

MapScreen::MapScreen(MapScreenServices services, MapRouteArgs args, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_args(std::move(args)), m_track(&Geodesy::distanceMeters),
      m_registry(std::make_unique<RegistryLocalDataSourceImpl>(m_services.dataDirectory))
{
    setObjectName(QStringLiteral("map_screen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#map_screen { background: #020617; }"));

    m_map = new MapView(m_services.tileNetwork, m_services.tileCache, m_services.clock, this);
    m_map->setObjectName(QStringLiteral("map_view"));
    m_map->setGestures(MapGestureSets::allButRotation());
    connect(m_map, &MapView::mapReady, this, &MapScreen::onMapReady);
    connect(m_map, &MapView::cameraChanged, this, [this](const MapCamera& camera, bool) { onCameraChanged(camera); });
    if (m_services.aviation) {
        m_airports = std::make_unique<AirportLocalDataSourceImpl>(*m_services.aviation);
    }
    if (m_services.tokens) {
        m_tfrs = std::make_unique<TfrBloc>(
            std::make_unique<WeatherService>(m_services.endpoints.weatherApiHost, *m_services.tokens, m_services.clock),
            std::make_unique<TfrDiskCache>(m_services.dataDirectory, m_services.clock), m_services.clock);
        connect(m_tfrs.get(), &BlocBase::stateChanged, this, &MapScreen::onTfrs);
    }
    if (m_services.tokens && m_services.aviation) {
        m_weather = new MapWeather(std::make_unique<WeatherRepositoryImpl>(m_services.endpoints.weatherApiHost, *m_services.tokens,
                                                                           *m_services.aviation, m_services.clock),
            m_services.clock, this);
        connect(m_weather, &MapWeather::changed, this, &MapScreen::onWeather);
    }
    m_layers = new MapLayerController(m_services.preferences, m_services.clock, defaultLayerConnections(),
        [this] {
            return SafeMapController::safeCameraRead<MapViewport>(
                m_map, [](const MapCamera& c) { return MapViewport{c.visibleBounds(), c.zoom(), c.center()}; });
        },
        this);
    connect(m_layers, &MapLayerController::changed, this, &MapScreen::onLayersChanged);
    MapTapHandler::Context tapContext;
    tapContext.screen = this;
    tapContext.inputs = &m_inputs;
    tapContext.layers = m_layers;
    tapContext.clock = &m_services.clock;
    tapContext.share = m_services.share;
    tapContext.preferences = [this] { return m_preferences ? m_preferences->state().preferences : UserPreferences::defaults(0); };
    tapContext.flightPlans = [this]() -> FlightPlanBloc* { return m_flightPlans; };
    m_taps = new MapTapHandler(tapContext, defaultSheetConnections(), this);
    connect(m_map, &MapView::tapped, this, [this](const QPointF&, const LatLng& point) { m_taps->onMapTap(point); });
    connect(m_map, &MapView::longPressed, this, [this](const QPointF&, const LatLng& point) { m_taps->onMapLongPress(point); });

    m_tails = new RegistryTailLookup(*m_registry, [this] { rebuildLayers(); }, this);
    MapLayerCallbacks callbacks;
    callbacks.overlayTileError = [this](const QString& id) { m_layers->recordTileError(id); };
    callbacks.userWaypointTapped = [this](const UserWaypoint& waypoint) {
        Q_EMIT userWaypointTapped(waypoint);
        m_taps->showUserWaypointActions(waypoint);
    };
    callbacks.obstacleTapped = [this](const Obstacle& obstacle) { m_taps->showObstacleDetail(obstacle); };
    callbacks.tailFor = [this](const QString& icao) { return m_tails->tailFor(icao); };
    callbacks.trafficTapped = [this](const Traffic& target, std::optional<double> own) { showTrafficDetails(target, own); };
    callbacks.pirepTapped = [this](const Pirep& pirep) { m_taps->showPirepDetail(pirep); };
    m_stack = std::make_unique<MapLayerStack>(streetMapLayer(m_services.endpoints), std::move(callbacks));

    MapChartController::Camera camera;
    camera.read = [this] { return m_map->camera(); };
    camera.move = [this](const LatLng& center, double zoom) { return SafeMapController::safeMapMove(m_map, center, zoom); };
    m_charts = new MapChartController(m_services.dataDirectory, m_services.preferences, m_services.clock, camera, this);
    connect(m_charts, &MapChartController::changed, this, [this] {
        const auto [minZoom, maxZoom] = m_charts->zoomLimits();
        m_map->setZoomLimits(minZoom, maxZoom);
        m_inputs.chart = m_charts->inputs();
        rebuildLayers();
        refreshChrome();
    });

    m_inputs.switches = MapLayerSwitches{};
    buildChrome();
    loadInfoBoxConfig();
    // Weather imagery, outlooks and the forecast timeline, over the web-service tokens.
    if (m_services.tokens) {
        m_weatherOverlays = new MapWeatherOverlays(*this, {m_services.endpoints.weatherApiHost, *m_services.tokens, m_services.clock,
                                                              m_services.tileCache, m_services.weatherTileCache});
        // Cloud-base, visibility and wind grids with their layers; a child of the screen.
        new MapWeatherGrids(*this, {m_services.endpoints.weatherApiHost, *m_services.tokens, m_services.clock,
            systemPrefersReducedMotion()});
    }
    m_charts->load();
    m_refreshTimer = m_services.clock.schedule(kWeatherRefreshMs, [this] { weatherRefreshTick(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_started) {
            m_charts->checkForNewCharts();
        }
    });
    // The holders are found once the screen sits in the window (the router places it after
    // building it), so the rest of start-up runs from the event loop.
    QMetaObject::invokeMethod(this, &MapScreen::startUp, Qt::QueuedConnection);
}

MapScreen::~MapScreen()
{
    // A save still waiting is dropped; nothing else is written.
    if (m_saveTimer) {
        m_services.clock.cancel(*m_saveTimer);
    }
    if (m_refreshTimer) {
        m_services.clock.cancel(*m_refreshTimer);
    }
    disconnect(m_infoBoxConnection);
    // The TFR holder's last states must not reach a layer state that is going.
    if (m_tfrs) {
        disconnect(m_tfrs.get(), nullptr, this, nullptr);
        m_tfrs->close();
    }
    // Like the TFR holder's, the weather holder's last states must not reach the layers.
    if (m_weather) {
        disconnect(m_weather, nullptr, this, nullptr);
        delete m_weather;
        m_weather = nullptr;
    }
    // The weather overlays close their holder and tile provider; the controller they follow goes below.
    delete m_weatherOverlays;
    m_weatherOverlays = nullptr;
    // The panel and the tap handler read the controller; they go first.
    delete m_layersPanel;
    m_layersPanel = nullptr;
    delete m_taps;
    m_taps = nullptr;
    delete m_layers;
    m_layers = nullptr;
    if (m_activeNavigation) {
        m_activeNavigation->close();
    }
    if (m_location) {
        disconnect(m_location, nullptr, this, nullptr);
    }
    if (m_inputs.terrain) {
        m_inputs.terrain->clearCache();
    }
    // The location, sync and preferences holders belong to the session; only the registry,
    // the chart readers and the screen's own objects go.
    delete m_charts;
    m_charts = nullptr;
    delete m_tails;
    m_tails = nullptr;
    m_registry->close();
}

void MapScreen::buildChrome()
{
    m_infoBarArea = new InfoBarArea(this);
    m_infoBarArea->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_infoBarArea->hide();
    // The figures scroll sideways when the window is too narrow for them.
    m_infoScroll = new QScrollArea(this);
    m_infoScroll->setObjectName(QStringLiteral("map_info_bar_scroll"));
    m_infoScroll->setFrameShape(QFrame::NoFrame);
    m_infoScroll->setWidgetResizable(false);
    m_infoScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_infoScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_infoScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                               "QScrollBar:horizontal { height: 6px; background: transparent; }"
                                               "QScrollBar::handle:horizontal { background: #475569; border-radius: 3px; }"
                                               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"));
    m_infoScroll->viewport()->setAutoFillBackground(false);
    m_infoBar = new NavigationInfoBar;
    m_infoScroll->setWidget(m_infoBar);
    m_infoScroll->hide();

    // The column scrolls when the window leaves it too little room (a tall route panel above it).
    m_controlsScroll = new QScrollArea(this);
    m_controlsScroll->setObjectName(QStringLiteral("map_controls_scroll"));
    m_controlsScroll->setFrameShape(QFrame::NoFrame);
    m_controlsScroll->setWidgetResizable(true);
    m_controlsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_controlsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_controlsScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_controlsScroll->viewport()->setAutoFillBackground(false);
    m_controls = new QWidget;
    m_controls->setObjectName(QStringLiteral("map_controls"));
    auto* column = new QVBoxLayout(m_controls);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_searchButton = mapControlButton(m_controls, QStringLiteral("map_search_button"), QStringLiteral("Search"));
    m_chartsButton = mapControlButton(m_controls, QStringLiteral("map_charts_button"), QStringLiteral("Charts"));
    m_layersButton = mapControlButton(m_controls, QStringLiteral("key_map_layers_button"), QStringLiteral("Layers"));
    m_followButton = mapControlButton(m_controls, QStringLiteral("map_follow_button"), QStringLiteral("Follow aircraft"));
    m_orientationButton = mapControlButton(m_controls, QStringLiteral("map_orientation_button"), QStringLiteral("Map orientation"));
    for (QToolButton* button : {m_searchButton, m_chartsButton, m_layersButton, m_followButton, m_orientationButton}) {
        column->addWidget(button);
    }
    m_controlsScroll->setWidget(m_controls);
    // Shown once a search is offered (offerSearch).
    m_searchButton->hide();
    connect(m_chartsButton, &QToolButton::clicked, this, &MapScreen::toggleChartSelector);
    connect(m_layersButton, &QToolButton::clicked, this, &MapScreen::toggleLayersPanel);
    connect(m_followButton, &QToolButton::clicked, this, &MapScreen::toggleFollow);
    connect(m_orientationButton, &QToolButton::clicked, this, &MapScreen::cycleOrientation);

    m_errorChip = new MapLayerErrorIndicator(this);
    connect(m_errorChip, &MapLayerErrorIndicator::tapped, this, [this] {
        m_chartsOpen = false;
        m_layersOpen = true;
        refreshChrome();
    });

    m_recording = new FlightRecordingIndicator(m_services.clock, this);

    m_panelCatcher = new PanelCatcher(this, [this] { closePanels(); });
    m_panelCatcher->hide();
    m_chartSelector = new ChartSelector(this);
    m_chartSelector->hide();
    connect(m_chartSelector, &ChartSelector::chosen, this, [this](const QString& key) { m_charts->switchTo(key); });

    m_layersPanel = new MapLayersPanel(*m_layers, m_services.clock, this);
    m_layersPanel->hide();

    m_noChart = new NoChartNote(this);
    connect(m_noChart, &NoChartNote::openDataManagement, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) {
            router->push(QStringLiteral("/settings/data"));
        }
    });

    m_veil = new LoadingVeil(this);
    refreshChrome();
}

void MapScreen::startUp()
{
    if (m_started) {
        return;
    }
    m_started = true;
    m_location = HolderScope::find<LocationBloc>(this);
    m_preferences = HolderScope::find<PreferencesBloc>(this);
    SyncBloc* sync = HolderScope::find<SyncBloc>(this);
    m_statusBar = new MapStatusBar(sync, this);
    m_statusBar->show();
    if (m_preferences) {
        connect(m_preferences, &BlocBase::stateChanged, this, &MapScreen::refreshInfoBar);
        // The METAR pills write temperatures in the pilot's units.
        connect(m_preferences, &BlocBase::stateChanged, this, [this] {
            refreshWeatherInputs();
            rebuildLayers();
        });
    }
    if (m_location) {
        m_location->add(StartLocationTracking{});
        connect(m_location, &BlocBase::stateChanged, this, &MapScreen::onLocation);
    }
    m_layers->restore();
    // Loads that failed while the session was invalid are asked again once it is back.
    connect(&AuthenticatedHttpClient::sessionRevision(), &RevisionCounter::changed, this, [this] { m_layers->onAuthSessionRecovered(); });
    // The recording chip follows the session's flight detection.
    if (FlightDetectorBloc* detector = HolderScope::find<FlightDetectorBloc>(this)) {
        QPointer<FlightDetectorBloc> watched(detector);
        const auto follow = [this, watched] {
            if (watched) {
                setFlightRecording(watched->state().isRecording(), watched->state().currentFlightDepartureTime);
            }
        };
        connect(detector, &BlocBase::stateChanged, this, follow);
        follow();
    }
    if (m_args.initialLatitude && m_args.initialLongitude) {
        moveOrKeep({*m_args.initialLatitude, *m_args.initialLongitude}, m_args.initialZoom.value_or(kDefaultZoom));
    } else {
        restoreSavedCamera();
    }
    firstFrame();
    if (m_location) {
        onLocation();
    }
    placeChrome();
    refreshChrome();
    Q_EMIT started();
}

void MapScreen::firstFrame()
{
    m_flightPlans = HolderScope::find<FlightPlanBloc>(this);
    if (!m_flightPlans) {
        AppLogger::debug(kMapScreenLog, QStringLiteral("FlightPlanBloc not available"));
    }
    // The session's aircraft holder is made here, so the route panel finds the pilot's aircraft.
    m_aircraft = HolderScope::find<AircraftBloc>(this);
    if (!m_aircraft) {
        AppLogger::debug(kMapScreenLog, QStringLiteral("AircraftBloc not available"));
    }
    if (m_args.startInPlanningMode) {
        if (m_flightPlans) {
            m_flightPlans->add(EnterFlightPlanningMode{});
        }
        Q_EMIT planningModeRequested(true);
    }
    if (m_args.addAirport && m_args.airportLatitude && m_args.airportLongitude) {
        const LatLng airport{*m_args.airportLatitude, *m_args.airportLongitude};
        addAirport(*m_args.addAirport, airport);
        // A failed move here is not kept: the pending move of the query, to the same point, stands.
        SafeMapController::safeMapMove(m_map, airport, std::clamp(currentZoom().value_or(kDefaultZoom), 8.0, 14.0));
    } else if (m_args.addAirport) {
        QCoro::Task<> adding = addAirportFromDatabase(*m_args.addAirport);
        Q_UNUSED(adding);
    }
    if (m_flightPlans && m_location) {
        m_activeNavigation = std::make_unique<ActiveNavigationBloc>(*m_flightPlans, *m_location, m_services.clock);
        connect(m_activeNavigation.get(), &BlocBase::stateChanged, this, &MapScreen::onNavigation);
        onNavigation();
    }
}

void MapScreen::addAirport(const QString& airportId, const LatLng& position)
{
    if (m_flightPlans) {
        Waypoint waypoint;
        waypoint.type = WaypointType::airport;
        waypoint.identifier = airportId;
        waypoint.location = position;
        m_flightPlans->add(AddWaypoint{waypoint, std::nullopt});
    }
    Q_EMIT addAirportRequested(airportId, position);
}

void MapScreen::onNavigation()
{
    if (!m_activeNavigation) {
        return;
    }
    // The info bar takes only the figures it shows.
    const ActiveNavigationState& state = m_activeNavigation->state();
    setNavigation(InfoBarNavigation{state.status, state.metrics, state.hasValidMetrics()});
}

void MapScreen::setRouteArgs(const MapRouteArgs& args)
{
    const MapRouteArgs previous = m_args;
    m_args = args;
    if (args.startInPlanningMode != previous.startInPlanningMode) {
        if (m_flightPlans) {
            if (args.startInPlanningMode) {
                m_flightPlans->add(EnterFlightPlanningMode{});
            } else {
                m_flightPlans->add(ExitFlightPlanningMode{});
            }
        }
        Q_EMIT planningModeRequested(args.startInPlanningMode);
    }
    if (args.addAirport && args.addAirport != previous.addAirport && args.airportLatitude && args.airportLongitude) {
        const LatLng airport{*args.airportLatitude, *args.airportLongitude};
        addAirport(*args.addAirport, airport);
        moveOrKeep(airport, std::clamp(currentZoom().value_or(kDefaultZoom), 8.0, 14.0));
    } else if (args.addAirport && args.addAirport != previous.addAirport) {
        QCoro::Task<> adding = addAirportFromDatabase(*args.addAirport);
        Q_UNUSED(adding);
    }
}

QCoro::Task<> MapScreen::addAirportFromDatabase(QString airportId)
{
    QPointer<MapScreen> self(this);
    std::optional<AirportModel> airport;
    if (m_airports) {
        try {
            auto lookup = m_airports->getAirportById(airportId);
            airport = co_await std::move(lookup);
        } catch (const std::exception& e) {
            AppLogger::warning(kMapScreenLog, QStringLiteral("Airport lookup for the route failed: ") + QString::fromUtf8(e.what()));
        }
    }
    if (!self) {
        co_return;
    }
    // The query moved on to another airport meanwhile: that one is added, not this.
    if (m_args.addAirport != airportId) {
        co_return;
    }
    if (!airport) {
        AppLogger::warning(kMapScreenLog, QStringLiteral("Airport to add to the route not found: ") + airportId);
        if (MessageArea* area = MessageArea::of(this)) {
            area->showMessage(QStringLiteral("Airport %1 isn't in your aviation database; nothing was added to the route.").arg(airportId),
                              MessageArea::Kind::error, 4000);
        }
        co_return;
    }
    const QString identifier = airport->icaoId && !airport->icaoId->isEmpty() ? *airport->icaoId : airport->id;
    addAirport(identifier, airport->location);
    moveOrKeep(airport->location, std::clamp(currentZoom().value_or(kDefaultZoom), 8.0, 14.0));
}

void MapScreen::restoreSavedCamera()
{
    const std::optional<double> lat = m_services.preferences.getDouble(QStringLiteral("map_latitude"));
    const std::optional<double> lng = m_services.preferences.getDouble(QStringLiteral("map_longitude"));
    if (!lat || !lng) {
        return;
    }
    moveOrKeep({*lat, *lng}, m_services.preferences.getDouble(QStringLiteral("map_zoom")).value_or(kDefaultZoom));
}

void MapScreen::moveOrKeep(const LatLng& center, double zoom)
{
    if (!SafeMapController::safeMapMove(m_map, center, zoom)) {
        m_pendingMove = PendingMove{center, zoom};
    }
}

void MapScreen::onMapReady()
{
    if (m_pendingMove) {
        const PendingMove move = *m_pendingMove;
        m_pendingMove.reset();
        SafeMapController::safeMapMove(m_map, move.center, move.zoom);
    }
    refreshButtons();
    rebuildLayers();
}

void MapScreen::offerSearch(std::function<void()> open)
{
    connect(m_searchButton, &QToolButton::clicked, this, std::move(open));
    m_searchButton->show();
    placeChrome();
}

void MapScreen::showPlace(const LatLng& place, double zoom)
{
    m_following = false;
    moveOrKeep(place, zoom);
    refreshButtons();
}

std::optional<double> MapScreen::currentZoom() const
{
    return SafeMapController::safeCameraRead<double>(m_map, [](const MapCamera& c) { return c.zoom(); });
}

void MapScreen::onCameraChanged(const MapCamera& camera)
{
    const auto [minZoom, maxZoom] = m_charts->zoomLimits();
    if (camera.zoom() < minZoom - 1e-9) {
        SafeMapController::safeMapMove(m_map, camera.center(), minZoom);
    } else if (camera.zoom() > maxZoom + 1e-9) {
        SafeMapController::safeMapMove(m_map, camera.center(), maxZoom);
    }
    const bool qualityChanged = m_charts->updateTileQuality(camera.zoom());
    if (qualityChanged) {
        m_inputs.chart = m_charts->inputs();
    }
    // Zoom-gated layers (PIREPs from 5, METAR labels from 6.5, obstacles from 9) come and go
    // with half zoom steps.
    const int step = static_cast<int>(std::floor(camera.zoom() * 2));
    if (qualityChanged || step != m_lastZoomStep) {
        m_lastZoomStep = step;
        rebuildLayers();
    }
    if (m_orientation == MapOrientation::free) {
        refreshButtons();
    }
    scheduleSave();
    m_layers->onCameraChanged();
    placeErrorChip();
}

void MapScreen::scheduleSave()
{
    if (m_saveTimer) {
        m_services.clock.cancel(*m_saveTimer);
    }
    m_saveTimer = m_services.clock.schedule(kSaveDelayMs, [this] {
        m_saveTimer.reset();
        saveCamera();
    });
}

void MapScreen::saveCamera()
{
    const std::optional<MapCamera> camera = SafeMapController::safeCameraRead<MapCamera>(m_map, [](const MapCamera& c) { return c; });
    if (!camera) {
        return;
    }
    // Off the UI thread: a pause in panning must not wait for the disk. The three writes share a save.
    PreferencesStore& store = m_services.preferences;
    store.setDoubleOffThread(QStringLiteral("map_latitude"), camera->center().latitude);
    store.setDoubleOffThread(QStringLiteral("map_longitude"), camera->center().longitude);
    store.setDoubleOffThread(QStringLiteral("map_zoom"), camera->zoom());
}

void MapScreen::onLocation()
{
    if (!m_location) {
        return;
    }
    const LocationState& state = m_location->state();
    if (state.position) {
        m_track.record(*state.position, m_services.clock.now().toLocalTime());
    }
    const bool fix = state.status == LocationStatus::tracking && state.position;
    if (!m_centeredOnFirstFix && fix) {
        m_centeredOnFirstFix = true;
        if (!m_args.initialLatitude && !m_args.initialLongitude) {
            moveOrKeep(*state.position, currentZoom().value_or(kDefaultZoom));
        }
    }
    if (m_following && state.position) {
        if (const std::optional<double> zoom = currentZoom()) {
            SafeMapController::safeMapMove(m_map, *state.position, *zoom);
        }
    }
    if (m_orientation == MapOrientation::trackUp && state.speed && *state.speed > 0.5 && state.heading) {
        SafeMapController::safeMapRotate(m_map, -*state.heading);
    }
    m_inputs.location = state;
    m_inputs.track = &m_track;
    rebuildLayers();
    refreshInfoBar();
    refreshButtons();
    if (m_statusBar) {
        m_statusBar->setLocation(state);
    }
}

void MapScreen::toggleFollow()
{
    const LocationState state = m_location ? m_location->state() : LocationState{};
    if (!(state.status == LocationStatus::tracking && state.position)) {
        // Without a fix, ask for the position (and the permission) again.
        if (m_location) {
            m_location->add(StartLocationTracking{});
        }
        return;
    }
    if (const std::optional<double> zoom = currentZoom()) {
        SafeMapController::safeMapMove(m_map, *state.position, *zoom);
    }
    m_following = !m_following;
    refreshButtons();
}

void MapScreen::cycleOrientation()
{
    switch (m_orientation) {
    case MapOrientation::northUp: {
        m_orientation = MapOrientation::trackUp;
        const LocationState state = m_location ? m_location->state() : LocationState{};
        if (state.speed && *state.speed > 0.5 && state.heading) {
            SafeMapController::safeMapRotate(m_map, -*state.heading);
        }
        m_map->setGestures(MapGestureSets::allButRotation());
        break;
    }
    case MapOrientation::trackUp:
        m_orientation = MapOrientation::free;
        m_map->setGestures(MapGestureSets::all());
        break;
    case MapOrientation::free:
        m_orientation = MapOrientation::northUp;
        SafeMapController::safeMapRotate(m_map, 0);
        m_map->setGestures(MapGestureSets::allButRotation());
        break;
    }
    refreshButtons();
}

void MapScreen::toggleLayersPanel()
{
    m_layersOpen = !m_layersOpen;
    m_chartsOpen = false;
    refreshChrome();
}

void MapScreen::toggleChartSelector()
{
    if (!m_chartsOpen) {
        m_charts->checkForNewCharts();
    }
    m_chartsOpen = !m_chartsOpen;
    m_layersOpen = false;
    refreshChrome();
}

void MapScreen::closePanels()
{
    m_chartsOpen = false;
    m_layersOpen = false;
    refreshChrome();
}

MapLayerConnections MapScreen::defaultLayerConnections()
{
    MapLayerConnections connections;
    if (m_airports) {
        AirportLocalDataSourceImpl* airports = m_airports.get();
        connections.icaoStationsInBounds = [airports](LatLngBounds box) -> QCoro::Task<std::vector<MetarStationCandidate>> {
            auto query = airports->getIcaoAirportsInBounds(box);
            const QList<AirportModel> found = co_await std::move(query);
            std::vector<MetarStationCandidate> candidates;
            candidates.reserve(static_cast<std::size_t>(found.size()));
            for (const AirportModel& airport : found) {
                candidates.push_back({airport.icaoId.value_or(QString()), airport.location.latitude, airport.location.longitude});
            }
            co_return candidates;
        };
        connections.airportLocations = [airports](QSet<QString> ids) { return airports->getAirportLocations(std::move(ids)); };
    }
    if (m_tfrs) {
        TfrBloc* tfrs = m_tfrs.get();
        connections.loadTfrs = [tfrs] { tfrs->add(LoadTfrs{}); };
    }
    if (m_weather) {
        m_weather->connect(connections);
    }
    // Tests and pictures without an FBO directory have no fuel prices.
    connections.cheapestFuelPrices = [fbo = m_services.fbo](QString fuelType) { return mapCheapestFuelPrices(fbo, std::move(fuelType)); };
    return connections;
}

MapSheetConnections MapScreen::defaultSheetConnections()
{
    MapSheetConnections sheets;
    const Clock* clock = &m_services.clock;
    sheets.showTfrDetail = [this, clock](QWidget* context, const Tfr& tfr) {
        const UserPreferences prefs = m_preferences ? m_preferences->state().preferences : UserPreferences::defaults(0);
        TfrDetailSheet::open(context, tfr, clock->now(), prefs.distanceUnits);
    };
    sheets.showSigmetDetail = [clock](QWidget* context, const Sigmet& sigmet) { SigmetDetailSheet::open(context, sigmet, clock->now()); };
    sheets.showPirepDetail = [clock](QWidget* context, const Pirep& pirep) { PirepDetailSheet::open(context, pirep, clock->now()); };
    sheets.hazardLook.displayName = [](const QString& hazard) { return SigmetColors::hazardDisplayName(hazard); };
    sheets.hazardLook.iconName = [](const QString& hazard) { return SigmetColors::iconForHazard(hazard); };
    return sheets;
}

void MapScreen::connectLayers(const std::function<void(MapLayerConnections&)>& change)
{
    change(m_layers->connections());
}

void MapScreen::connectSheets(const std::function<void(MapSheetConnections&)>& change)
{
    change(m_taps->sheets());
}

void MapScreen::updateHolderStates(const std::function<void(MapHolderStates&)>& change)
{
    MapHolderStates states = m_layers->holders();
    change(states);
    m_layers->setHolderStates(states);
}

void MapScreen::setWeatherOverlays(std::vector<MapOverlayInfo> overlays)
{
    m_layers->setOverlays(std::move(overlays));
}

void MapScreen::showMetarSheet(const Metar& metar)
{
    m_taps->showMetarSheet(metar);
}

void MapScreen::onLayersChanged()
{
    m_inputs.switches = m_layers->switches();
    m_inputs.retryNonce = m_layers->retryNonces();
    ensureTerrain();
    refreshFuelPriceMarkers();
    refreshWeatherInputs();
    rebuildLayers();
    refreshInfoBar();
    refreshErrorChip();
}

void MapScreen::ensureTerrain()
{
    if (!m_inputs.switches.showTerrain || m_inputs.terrain || !m_services.terrain) {
        return;
    }
    QPointer<MapScreen> self(this);
    [](QPointer<MapScreen> self, TerrainService* terrain) -> QCoro::Task<void> {
        std::shared_ptr<TerrainDataProvider> data = co_await terrain->getProvider();
        if (!self || !data || self->m_inputs.terrain) {
            co_return;
        }
        self->m_inputs.terrain = std::make_shared<TerrainTileProvider>(std::move(data));
        self->rebuildLayers();
    }(self, m_services.terrain);
}

void MapScreen::loadInfoBoxConfig()
{
    InfoBoxSettingsService settings(m_services.preferences);
    m_infoBoxConfig = settings.load();
    m_infoBoxConnection = connect(&InfoBoxSettingsService::revision(), &RevisionCounter::changed, this, [this] {
        m_infoBoxConfig = InfoBoxSettingsService(m_services.preferences).load();
        refreshInfoBar();
    });
}

void MapScreen::weatherRefreshTick()
{
    m_refreshTimer = m_services.clock.schedule(kWeatherRefreshMs, [this] { weatherRefreshTick(); });
    m_layers->weatherRefreshTick();
}

void MapScreen::onTfrs()
{
    const TfrState& state = m_tfrs->state();
    if (!m_inputs.tfrs || *m_inputs.tfrs != state.tfrs) {
        m_inputs.tfrs = std::make_shared<const std::vector<Tfr>>(state.tfrs);
    }
    // The layer state's health rules read the holder's status (a failed refresh that keeps its
    // list stays healthy); its changed() rebuilds the layers and the error chip.
    updateHolderStates([&state](MapHolderStates& holders) {
        switch (state.status) {
        case TfrStatus::initial: holders.tfrStatus = MapHolderStatus::initial; break;
        case TfrStatus::loading: holders.tfrStatus = MapHolderStatus::loading; break;
        case TfrStatus::loaded: holders.tfrStatus = MapHolderStatus::loaded; break;
        case TfrStatus::error: holders.tfrStatus = MapHolderStatus::error; break;
        }
        holders.tfrsEmpty = state.tfrs.empty();
        holders.tfrsUpdated = state.lastUpdated;
    });
    rebuildLayers();
    refreshErrorChip();
}

void MapScreen::onWeather()
{
    updateHolderStates([this](MapHolderStates& holders) { m_weather->writeHolderStates(holders); });
    refreshWeatherInputs();
    rebuildLayers();
    refreshErrorChip();
}

void MapScreen::refreshWeatherInputs()
{
    if (!m_weather) {
        return;
    }
    const UserPreferences prefs = m_preferences ? m_preferences->state().preferences : UserPreferences::defaults(0);
    QPointer<MapTapHandler> taps(m_taps);
    m_weather->writeInputs(m_inputs, m_layers->settings().metarOverlayType, prefs.temperatureUnits, [taps](const Metar& metar) {
        if (taps) {
            taps->showMetarSheet(metar);
        }
    }, m_layers->significantStations());
}

void MapScreen::refreshFuelPriceMarkers()
{
    const std::vector<MapFuelPrice>& prices = m_layers->fuelPrices();
    if (m_inputs.features.fuelPrices && prices == m_shownFuelPrices) {
        return;
    }
    m_shownFuelPrices = prices;
    std::vector<MapMarker> markers;
    markers.reserve(prices.size());
    QPointer<MapScreen> self(this);
    for (const MapFuelPrice& price : prices) {
        // A tapped price opens the airport's information (its FBOs and their prices).
        markers.push_back(FuelPriceMarker::marker(price.airportId, price.location, price.price, [self, id = price.airportId] {
            if (AppRouter* router = self ? AppRouter::of(self) : nullptr) {
                router->go(RouteLocation::withQuery(QStringLiteral("/plates"), QStringLiteral("airport"), id));
            }
        }));
    }
    m_inputs.features.fuelPrices = std::make_shared<MarkerLayer>(QStringLiteral("fuel_prices"), std::move(markers));
}

void MapScreen::showSigmetDetail(const Sigmet& sigmet)
{
    if (m_taps->sheets().showSigmetDetail) {
        m_taps->sheets().showSigmetDetail(this, sigmet);
    }
}

void MapScreen::showPirepDetail(const Pirep& pirep)
{
    m_taps->showPirepDetail(pirep);
}

void MapScreen::showTfrDetail(const Tfr& tfr)
{
    if (m_taps->sheets().showTfrDetail) {
        m_taps->sheets().showTfrDetail(this, tfr);
    }
}

void MapScreen::updateInputs(const std::function<void(MapLayerInputs&)>& change)
{
    change(m_inputs);
    // The layer state owns the switches; a feature that set one here hands it over.
    m_layers->adoptSwitches(m_inputs.switches);
    rebuildLayers();
    if (m_statusBar) {
        m_statusBar->setTraffic(m_inputs.traffic);
    }
    refreshErrorChip();
}

void MapScreen::setNavigation(std::optional<InfoBarNavigation> navigation)
{
    m_navigation = std::move(navigation);
    refreshInfoBar();
}

void MapScreen::setLayerHealth(const MapLayerHealth& health)
{
    m_health = health;
    refreshErrorChip();
}

void MapScreen::setFlightRecording(bool recording, std::optional<QDateTime> departure)
{
    m_recording->setFlight(recording, departure);
    placeChrome();
}

void MapScreen::rebuildLayers()
{
    m_inputs.camera = m_map->camera();
    m_inputs.nowUtc = m_services.clock.now();
    m_inputs.track = &m_track;
    m_map->setLayers(m_stack->build(m_inputs));
    placeErrorChip();
}

void MapScreen::placeErrorChip()
{
    if (!m_errorChip || !m_errorChip->isVisible()) {
        return;
    }
    const int w = width();
    const int h = height();
    const QSize size = m_errorChip->sizeHint();
    // The chip never hides the own aircraft or a target: of the places it may take (beside the
    // buttons, under the top bar, over the status bar) the first that covers neither.
    std::vector<QPointF> kept;
    if (const std::optional<MapCamera> camera = m_map->camera()) {
        if (m_inputs.location.position) {
            kept.push_back(camera->latLngToScreen(*m_inputs.location.position));
        }
        for (const Traffic& target : m_inputs.traffic.interpolatedActiveTraffic) {
            kept.push_back(camera->latLngToScreen(target.position));
        }
    }
    const int bottom = h - chromeClearance() - size.height();
    const QRect places[] = {
        {w - 60 - size.width(), (h - size.height()) / 2, size.width(), size.height()},
        {kMapEdge, m_chromeTop, size.width(), size.height()},
        {kMapEdge, bottom, size.width(), size.height()},
        {(w - size.width()) / 2, bottom, size.width(), size.height()},
        {kMapEdge, (h - size.height()) / 2, size.width(), size.height()},
    };
    // A marker with its tag is about 40 px across.
    const auto clear = [&](const QRect& place) {
        const QRectF guard = QRectF(place).adjusted(-24, -30, 24, 30);
        return std::none_of(kept.begin(), kept.end(), [&](const QPointF& p) { return guard.contains(p); });
    };
    QRect chosen = places[0];
    for (const QRect& place : places) {
        if (clear(place)) {
            chosen = place;
            break;
        }
    }
    if (m_errorChip->geometry() != chosen) {
        m_errorChip->setGeometry(chosen);
    }
    m_errorChip->raise();
}

void MapScreen::refreshInfoBar()
{
    const UserPreferences prefs = m_preferences ? m_preferences->state().preferences : UserPreferences::defaults(0);
    const std::optional<InfoBarContent> content = InfoBoxFigures::unifiedBar(m_infoBoxConfig, m_inputs.switches.showInfoBoxes,
        m_inputs.location, m_navigation, prefs.speedUnits, prefs.distanceUnits);
    m_infoBarShown = content.has_value();
    m_infoScroll->setVisible(m_infoBarShown);
    if (content) {
        m_infoBar->setContent(*content);
    }
    placeChrome();
}

void MapScreen::setRoutePanel(QWidget* panel)
{
    if (m_routePanel == panel) {
        return;
    }
    if (m_routePanel) {
        m_routePanel->removeEventFilter(this);
    }
    m_routePanel = panel;
    if (panel) {
        panel->installEventFilter(this);
    }
    placeChrome();
}

bool MapScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_routePanel) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: placeChrome(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MapScreen::refreshErrorChip()
{
    // What features hand in, joined with what the layer state knows itself.
    MapLayerHealth health = m_health;
    health.erroredOverlays.unite(m_layers->erroredOverlays());
    health.tfrError = health.tfrError || m_layers->tfrHealth() == LayerHealth::error;
    health.sigmetError = health.sigmetError || m_layers->sigmetHealth() == LayerHealth::error;
    health.pirepError = health.pirepError || m_layers->pirepHealth() == LayerHealth::error;
    health.metarError = health.metarError || m_layers->metarHealth() == LayerHealth::error;
    health.fuelPricesError = health.fuelPricesError || m_layers->fuelPricesHealth() == LayerHealth::error;
    health.forecastRadarOn = health.forecastRadarOn || m_layers->settings().forecastRadarOn;
    health.convectiveOn = health.convectiveOn || m_layers->settings().convectiveOn;
    health.convectiveError = health.convectiveError || m_layers->convectiveHealth() == LayerHealth::error;
    health.windOn = health.windOn || m_layers->settings().overlayOn(QStringLiteral("wind"));
    health.outsideConus = health.outsideConus || m_layers->outsideConus();
    if (health.enabledOverlays.empty()) {
        for (const MapOverlayInfo& overlay : m_layers->overlays()) {
            if (overlay.id != QStringLiteral("wind") && m_layers->settings().overlayOn(overlay.id)) {
                health.enabledOverlays.emplace_back(overlay.id, overlay.name);
            }
        }
    }
    m_errorChip->setLists(MapLayerErrorIndicator::erroredEnabledLayers(m_inputs.switches, health),
        MapLayerErrorIndicator::coverageWarnedLayers(health));
    if (m_layersOpen) {
        m_errorChip->hide();
    }
    placeChrome();
}

void MapScreen::refreshButtons()
{
    const LocationState state = m_location ? m_location->state() : LocationState{};
    const bool fix = state.status == LocationStatus::tracking && state.position;
    styleMapControlButton(m_chartsButton, QStringLiteral("map"), m_chartsOpen);
    styleMapControlButton(m_layersButton, QStringLiteral("layers"), m_layersOpen);
    styleMapControlButton(m_searchButton, QStringLiteral("search"), false);
    styleMapControlButton(m_followButton, m_following ? QStringLiteral("gps_fixed") : QStringLiteral("my_location"),
        m_following, fix ? 0xFF4ADE80 : 0xFF64748B);
    QRgb orientationColor = 0xFF94A3B8;
    if (m_orientation == MapOrientation::trackUp) {
        orientationColor = 0xFF60A5FA;
    } else if (m_orientation == MapOrientation::free) {
        const std::optional<double> rotation =
            SafeMapController::safeCameraRead<double>(m_map, [](const MapCamera& c) { return c.rotation(); });
        orientationColor = rotation && *rotation != 0.0 ? 0xFFFBBF24 : 0xFF94A3B8;
    }
    styleMapControlButton(m_orientationButton,
        m_orientation == MapOrientation::free ? QStringLiteral("explore") : QStringLiteral("navigation"), false,
        orientationColor);
    m_orientationButton->setProperty("orientation", static_cast<int>(m_orientation));
}

void MapScreen::refreshChrome()
{
    m_chartSelector->setState(m_charts->selectedKey(), [this] {
        QStringList ids;
        for (const ChartType& chart : m_charts->availableCharts()) {
            ids << chart.id;
        }
        return ids;
    }());
    m_chartSelector->setVisible(m_chartsOpen);
    m_layersPanel->setVisible(m_layersOpen);
    m_panelCatcher->setVisible(m_chartsOpen || m_layersOpen);
    m_veil->setVisible(m_charts->isLoading());
    refreshButtons();
    refreshErrorChip();
    placeChrome();
}

QRect MapScreen::openArea() const
{
    return QRect(0, m_chromeTop, width(), std::max(0, height() - chromeClearance() - m_chromeTop));
}

int MapScreen::chromeClearance() const
{
    const int bar = m_statusBar && m_statusBar->height() > 0 ? m_statusBar->sizeHint().height() : 40;
    return kMapEdge + bar + kMapEdge;
}

void MapScreen::placeChrome()
{
    const int w = width();
    const int h = height();
    m_map->setGeometry(rect());
    if (m_veil) {
        m_veil->setGeometry(rect());
    }
    if (m_panelCatcher) {
        m_panelCatcher->setGeometry(rect());
    }
    int top = kMapEdge;
    // Route planning's panel carries the info boxes right below it; the top bar goes.
    const bool panelShown = m_routePanel && m_routePanel->isVisible();
    // The flight recording chip keeps the top right corner beside the bar while the bar fits on
    // one row; a bar that must wrap takes the whole width and the chip goes below it.
    const bool recording = m_recording && m_recording->isVisible();
    int infoBarWidth = std::max(0, panelShown ? m_routePanel->width() : w - 2 * kMapEdge);
    bool recordingBelowBar = false;
    if (recording && !panelShown) {
        const int beside = std::max(0, w - kMapEdge - m_recording->sizeHint().width() - 16);
        recordingBelowBar = m_infoBarShown && m_infoBar->heightForWidth(beside) > m_infoBar->heightForWidth(infoBarWidth);
        if (!recordingBelowBar) {
            infoBarWidth = beside;
        }
    }
    // The bar wraps its figures onto as many rows as the width needs; the sideways scroll bar
    // is only room kept for a window narrower than one figure.
    const int infoBarHeight = m_infoBar->heightForWidth(infoBarWidth) + 8;
    // Sized here rather than by the scroll area, which would keep the height of one row.
    m_infoBar->resize(std::max(infoBarWidth, m_infoBar->minimumSizeHint().width()), infoBarHeight - 8);
    if (m_infoBarArea) {
        m_infoBarArea->setVisible(m_infoBarShown && !panelShown);
    }
    if (panelShown) {
        const QRect panel = m_routePanel->geometry();
        int below = panel.bottom() + 1;
        if (m_infoBarShown) {
            m_infoScroll->setGeometry(panel.left(), below + 8, panel.width(), infoBarHeight);
            below += 8 + infoBarHeight;
        }
        // Where the panel spans the window (taller than wide) the buttons start below it; a wide
        // window keeps their edge free of the panel.
        if (h >= w) {
            top = below + 8;
        }
    } else if (m_infoBarShown) {
        m_infoBarArea->setGeometry(0, 0, w, kMapEdge + infoBarHeight + 32);
        m_infoScroll->setGeometry(kMapEdge, kMapEdge, infoBarWidth, infoBarHeight);
        top = kMapEdge + infoBarHeight + 8;
        if (recordingBelowBar) {
            top += m_recording->sizeHint().height() + 8;
        }
    }
    if (m_statusBar) {
        const int barHeight = m_statusBar->sizeHint().height();
        m_statusBar->setGeometry(kMapEdge, h - kMapEdge - barHeight, std::max(0, w - 2 * kMapEdge), barHeight);
        m_statusBar->raise();
    }
    if (m_controlsScroll) {
        const QSize size = m_controls->sizeHint();
        const int bottom = h - chromeClearance();
        const int y = std::max(top, top + (bottom - top - size.height()) / 2);
        // At least one button shows, scrolling to the others.
        const int height = std::max(kMapButtonSize, std::min(size.height(), bottom - y));
        m_controlsScroll->setGeometry(w - kMapEdge - size.width(), y, size.width(), height);
        m_controlsScroll->raise();
    }
    const bool moved = m_chromeTop != top;
    m_chromeTop = top;
    placeErrorChip();
    if (moved) {
        Q_EMIT chromePlaced();
    }
    if (m_recording && m_recording->isVisible()) {
        const QSize size = m_recording->sizeHint();
        const int y = recordingBelowBar ? kMapEdge + infoBarHeight : 8;
        m_recording->setGeometry(w - 8 - size.width(), y, size.width(), size.height());
        m_recording->raise();
    }
    if (m_infoBarArea) {
        m_infoBarArea->raise();
        if (panelShown) {
            // Over the panel's own drop shadow, under nothing else of the panel.
            m_routePanel->raise();
        }
        m_infoScroll->raise();
        if (m_recording && m_recording->isVisible()) {
            m_recording->raise();
        }
    }
    if (m_panelCatcher && m_panelCatcher->isVisible()) {
        m_panelCatcher->raise();
    }
    if (m_chartSelector && m_chartSelector->isVisible()) {
        const QSize size = m_chartSelector->sizeHint();
        m_chartSelector->setGeometry(w - 60 - ChartSelector::kWidth, top, ChartSelector::kWidth, size.height());
        m_chartSelector->raise();
    }
    if (m_layersPanel && m_layersPanel->isVisible()) {
        // Against the right edge, centred in the band between the top chrome and the bottom bar.
        const int bandTop = top + 52;
        const int band = std::max(120, h - bandTop - chromeClearance());
        const int height = std::min(m_layersPanel->sizeHint().height(), band);
        m_layersPanel->setGeometry(w - 60 - MapLayersPanel::kWidth, bandTop + (band - height) / 2, MapLayersPanel::kWidth, height);
        m_layersPanel->raise();
    }
    placeNoChartNote();
    if (m_veil && m_veil->isVisible()) {
        m_veil->raise();
    }
}

void MapScreen::placeNoChartNote()
{
    if (!m_noChart) {
        return;
    }
    const QWidget* getStarted = findChild<QWidget*>(QStringLiteral("key_map_get_started"), Qt::FindDirectChildrenOnly);
    const bool wanted = NoChartNote::wanted(m_charts->isLoading(), !m_charts->availableCharts().empty(),
                                            getStarted && getStarted->isVisibleTo(this));
    m_noChart->setVisible(wanted);
    if (wanted) {
        // In the open ground, clear of the strip, the own aircraft and the route panel.
        const QRect open = openArea();
        int top = open.top();
        // A wide window leaves the buttons' edge free of the route panel, so the open ground's
        // top is not below the panel: the note goes under it and its strip.
        if (m_routePanel && m_routePanel->isVisible()) {
            top = std::max(top, m_routePanel->geometry().bottom() + 1);
            if (m_infoScroll && m_infoScroll->isVisible()) {
                top = std::max(top, m_infoScroll->geometry().bottom() + 1);
            }
        }
        // Low on the left, away from the own aircraft at the centre and a route drawn across it.
        const int height = m_noChart->sizeHint().height();
        const int width = std::min(NoChartNote::kWidth, std::max(0, open.width() - 24));
        const int y = std::max(top + 12, open.bottom() - 12 - height);
        m_noChart->setGeometry(open.left() + 12, y, width, height);
        m_noChart->raise();
    }
}

void MapScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && (m_layersOpen || m_chartsOpen)) {
        closePanels();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MapScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChrome();
}

QCoro::Task<> MapScreen::showTrafficDetails(Traffic target, std::optional<double> ownAltitudeFt)
{
    // The registry answers first, so a target that sends a call sign still shows its registration.
    QPointer<MapScreen> self(this);
    std::optional<AircraftRegistration> registration;
    try {
        registration = co_await m_registry->lookupByIcao(target.icaoAddress);
    } catch (const std::exception& error) {
        AppLogger::debug(QStringLiteral("MapScreen"), QStringLiteral("Registry lookup failed: ") + QString::fromUtf8(error.what()));
    }
    if (!self) {
        co_return;
    }
    const UserPreferences prefs = m_preferences ? m_preferences->state().preferences : UserPreferences::defaults(0);
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 500;
    options.dialogMaxHeight = 600;
    AdaptiveSheet::open(this, [target, ownAltitudeFt, registration, prefs](AdaptiveSheet& sheet) -> QWidget* {
        auto* details = new TrafficDetailsSheet(target, ownAltitudeFt, 0, registration, prefs.altitudeUnits, prefs.speedUnits);
        QObject::connect(details, &TrafficDetailsSheet::closeRequested, &sheet, [&sheet] { sheet.dismiss(); });
        return details;
    }, options);
}

} // namespace qm
