#include "presentation/map/map_screen.h"

#include "core/log/app_logger.h"
#include "data/auth/authenticated_http_client.h"
#include "data/registry/registry_local_data_source_impl.h"
#include "data/terrain/terrain_tile_provider.h"
#include "platform/map/map_view.h"
#include "platform/system/motion_preference.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/street_map_layer.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/flight_plan/active_navigation_bloc.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/chart_selector.h"
#include "presentation/map/flight_recording_indicator.h"
#include "presentation/map/map_chart_controller.h"
#include "presentation/map/map_default_sheets.h"
#include "presentation/map/map_info_bar_feed.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_layer_feeds.h"
#include "presentation/map/map_layer_stack.h"
#include "presentation/map/map_location_feed.h"
#include "presentation/map/map_route_args_handler.h"
#include "presentation/map/map_status_bar.h"
#include "presentation/map/map_tap_handler.h"
#include "presentation/map/no_chart_note.h"
#include "presentation/map/registry_tail_lookup.h"
#include "presentation/map/safe_map_controller.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/sync/sync_bloc.h"
#include "presentation/weather_grids/map_weather_grids.h"
#include "presentation/weather_overlays/map_weather_overlays.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QToolButton>

#include <cmath>

namespace qm {

MapScreen::MapScreen(MapScreenServices services, MapRouteArgs args, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)),
      m_registry(std::make_unique<RegistryLocalDataSourceImpl>(m_services.dataDirectory))
{
    setObjectName(QStringLiteral("map_screen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#map_screen { background: #020617; }"));
    m_infoBar = new MapInfoBarFeed(m_services.preferences, this);
    connect(m_infoBar, &MapInfoBarFeed::changed, this, &MapScreen::refreshInfoBar);

    m_map = new MapView(m_services.tileNetwork, m_services.tileCache, m_services.clock, this);
    m_map->setObjectName(QStringLiteral("map_view"));
    m_map->setGestures(MapGestureSets::allButRotation());
    connect(m_map, &MapView::mapReady, this, &MapScreen::onMapReady);
    connect(m_map, &MapView::cameraChanged, this, [this](const MapCamera& camera, bool) { onCameraChanged(camera); });
    m_camera = std::make_unique<MapCameraKeeper>(*m_map, m_services.preferences, m_services.clock);
    m_feeds = new MapLayerFeeds(m_services, m_inputs, this);
    m_routeArgs = std::make_unique<MapRouteArgsHandler>(std::move(args), *m_map, *m_camera, m_feeds->airports(), this);
    connect(m_routeArgs.get(), &MapRouteArgsHandler::airportAdded, this, &MapScreen::addAirportRequested);
    connect(m_routeArgs.get(), &MapRouteArgsHandler::planningModeRequested, this, &MapScreen::planningModeRequested);
    m_location = std::make_unique<MapLocationFeed>(*m_camera, m_services.clock, [this] {
        const MapRouteArgs& args = m_routeArgs->args();
        return args.initialLatitude || args.initialLongitude;
    });
    connect(m_location.get(), &MapLocationFeed::moved, this, &MapScreen::onLocation);
    connect(m_feeds, &MapLayerFeeds::holdersChanged, this, [this] {
        rebuildLayers();
        refreshErrorChip();
    });
    connect(m_feeds, &MapLayerFeeds::terrainReady, this, &MapScreen::rebuildLayers);
    m_layers = new MapLayerController(m_services.preferences, m_services.clock, m_feeds->connections(),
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
    tapContext.registry = m_registry.get();
    m_taps = new MapTapHandler(tapContext, defaultMapSheets(m_services.clock, tapContext.preferences), this);
    m_feeds->attach(*m_layers, *m_taps, tapContext.preferences);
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
    callbacks.trafficTapped = [this](const Traffic& target, std::optional<double> own) { m_taps->showTrafficDetails(target, own); };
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
    refreshChrome();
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
    // A save still waiting is dropped with the camera keeper; nothing else is written.
    if (m_refreshTimer) {
        m_services.clock.cancel(*m_refreshTimer);
    }
    delete m_infoBar;
    m_infoBar = nullptr;
    // The TFR and weather holders' last states must not reach a layer state that is going.
    m_feeds->close();
    // The weather overlays close their holder and tile provider; the controller they follow goes below.
    delete m_weatherOverlays;
    m_weatherOverlays = nullptr;
    // The panel and the tap handler read the controller; they go first.
    m_chrome->dropLayersPanel();
    delete m_taps;
    m_taps = nullptr;
    delete m_layers;
    m_layers = nullptr;
    if (m_activeNavigation) {
        m_activeNavigation->close();
    }
    m_location->detach();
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
    m_routeArgs.reset();
    // The airports the layer connections and the query's look-up read go last.
    delete m_feeds;
    m_feeds = nullptr;
}

void MapScreen::buildChrome()
{
    MapChrome::Hooks hooks;
    hooks.noChartWanted = [this] {
        const QWidget* getStarted = findChild<QWidget*>(QStringLiteral("key_map_get_started"), Qt::FindDirectChildrenOnly);
        return NoChartNote::wanted(m_charts->isLoading(), !m_charts->availableCharts().empty(),
                                   getStarted && getStarted->isVisibleTo(this));
    };
    hooks.placed = [this] {
        m_camera->setFollowOffset(m_chrome ? m_chrome->followOffset() : QPointF());
        Q_EMIT chromePlaced();
    };
    hooks.closePanels = [this] { closePanels(); };
    m_chrome = std::make_unique<MapChrome>(*this, *m_map, m_inputs, *m_layers, m_services.clock, std::move(hooks));
    connect(m_chrome->chartsButton(), &QToolButton::clicked, this, &MapScreen::toggleChartSelector);
    connect(m_chrome->layersButton(), &QToolButton::clicked, this, &MapScreen::toggleLayersPanel);
    connect(m_chrome->followButton(), &QToolButton::clicked, this, &MapScreen::toggleFollow);
    connect(m_chrome->orientationButton(), &QToolButton::clicked, this, &MapScreen::cycleOrientation);
    connect(m_chrome->errorChip(), &MapLayerErrorIndicator::tapped, this, [this] {
        m_chartsOpen = false;
        m_layersOpen = true;
        refreshChrome();
    });
    connect(m_chrome->chartSelector(), &ChartSelector::chosen, this, [this](const QString& key) { m_charts->switchTo(key); });
}

void MapScreen::startUp()
{
    if (m_started) {
        return;
    }
    m_started = true;
    m_preferences = HolderScope::find<PreferencesBloc>(this);
    SyncBloc* sync = HolderScope::find<SyncBloc>(this);
    m_chrome->addStatusBar(sync);
    if (m_preferences) {
        connect(m_preferences, &BlocBase::stateChanged, this, &MapScreen::refreshInfoBar);
        // The METAR pills write temperatures in the pilot's units.
        connect(m_preferences, &BlocBase::stateChanged, this, [this] {
            m_feeds->refreshWeatherInputs();
            rebuildLayers();
        });
    }
    m_location->attach(HolderScope::find<LocationBloc>(this));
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
    if (const MapRouteArgs& args = m_routeArgs->args(); args.initialLatitude && args.initialLongitude) {
        m_camera->moveOrKeep({*args.initialLatitude, *args.initialLongitude}, args.initialZoom.value_or(kDefaultZoom));
    } else {
        m_camera->restoreSaved(kDefaultZoom);
    }
    firstFrame();
    m_location->update();
    m_chrome->place();
    refreshChrome();
    Q_EMIT started();
}

void MapScreen::firstFrame()
{
    m_flightPlans = HolderScope::find<FlightPlanBloc>(this);
    if (!m_flightPlans) {
        AppLogger::debug(QStringLiteral("MapScreen"), QStringLiteral("FlightPlanBloc not available"));
    }
    // The session's aircraft holder is made here, so the route panel finds the pilot's aircraft.
    m_aircraft = HolderScope::find<AircraftBloc>(this);
    if (!m_aircraft) {
        AppLogger::debug(QStringLiteral("MapScreen"), QStringLiteral("AircraftBloc not available"));
    }
    m_routeArgs->start(m_flightPlans);
    if (m_flightPlans && m_location->holder()) {
        m_activeNavigation = std::make_unique<ActiveNavigationBloc>(*m_flightPlans, *m_location->holder(), m_services.clock);
        m_infoBar->follow(*m_activeNavigation);
    }
}

TfrBloc* MapScreen::tfrs() const
{
    return m_feeds->tfrs();
}

void MapScreen::setRouteArgs(const MapRouteArgs& args)
{
    m_routeArgs->setArgs(args);
}

void MapScreen::onMapReady()
{
    m_camera->onMapReady();
    refreshButtons();
    rebuildLayers();
}

void MapScreen::offerSearch(std::function<void()> open)
{
    connect(m_chrome->searchButton(), &QToolButton::clicked, this, std::move(open));
    m_chrome->searchButton()->show();
    m_chrome->place();
}

void MapScreen::showPlace(const LatLng& place, double zoom)
{
    m_camera->stopFollowing();
    m_camera->moveOrKeep(place, zoom);
    refreshButtons();
}

void MapScreen::onCameraChanged(const MapCamera& camera)
{
    const auto [minZoom, maxZoom] = m_charts->zoomLimits();
    m_camera->keepZoomWithin(camera, minZoom, maxZoom);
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
    if (m_camera->orientation() == MapOrientation::free) {
        refreshButtons();
    }
    m_camera->scheduleSave();
    m_layers->onCameraChanged();
    m_chrome->placeErrorChip();
    Q_EMIT marksMoved();
}

void MapScreen::onLocation(const LocationState& state)
{
    m_inputs.location = state;
    rebuildLayers();
    refreshInfoBar();
    refreshButtons();
    if (MapStatusBar* bar = m_chrome->statusBar()) {
        bar->setLocation(state);
    }
}

void MapScreen::toggleFollow()
{
    if (m_location->toggleFollow()) {
        refreshButtons();
    }
}

void MapScreen::cycleOrientation()
{
    m_location->cycleOrientation();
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
    m_feeds->onLayersChanged();
    rebuildLayers();
    refreshInfoBar();
    refreshErrorChip();
}

void MapScreen::weatherRefreshTick()
{
    m_refreshTimer = m_services.clock.schedule(kWeatherRefreshMs, [this] { weatherRefreshTick(); });
    m_layers->weatherRefreshTick();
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
    if (MapStatusBar* bar = m_chrome->statusBar()) {
        bar->setTraffic(m_inputs.traffic);
    }
    refreshErrorChip();
}

void MapScreen::setNavigation(std::optional<InfoBarNavigation> navigation)
{
    m_infoBar->setNavigation(std::move(navigation));
}

void MapScreen::setLayerHealth(const MapLayerHealth& health)
{
    m_health = health;
    refreshErrorChip();
}

void MapScreen::setFlightRecording(bool recording, std::optional<QDateTime> departure)
{
    m_chrome->recording()->setFlight(recording, departure);
    m_chrome->place();
}

void MapScreen::rebuildLayers()
{
    m_inputs.camera = m_map->camera();
    m_inputs.nowUtc = m_services.clock.now();
    m_inputs.track = &m_location->track();
    m_map->setLayers(m_stack->build(m_inputs));
    m_chrome->placeErrorChip();
    Q_EMIT marksMoved();
}

void MapScreen::refreshInfoBar()
{
    if (!m_infoBar) {
        return; // closing
    }
    const UserPreferences prefs = m_preferences ? m_preferences->state().preferences : UserPreferences::defaults(0);
    m_chrome->setInfoBar(m_infoBar->content(m_inputs.switches.showInfoBoxes, m_inputs.location, prefs));
}

void MapScreen::setRoutePanel(QWidget* panel)
{
    QWidget* shown = m_chrome->routePanel();
    if (shown == panel) {
        return;
    }
    if (shown) {
        shown->removeEventFilter(this);
    }
    m_chrome->setRoutePanel(panel);
    if (panel) {
        panel->installEventFilter(this);
    }
    m_chrome->place();
}

bool MapScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (m_chrome && watched == m_chrome->routePanel()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: m_chrome->place(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MapScreen::refreshErrorChip()
{
    const MapLayerHealth health = m_layers->joinedHealth(m_health);
    MapLayerErrorIndicator* chip = m_chrome->errorChip();
    chip->setLists(MapLayerErrorIndicator::erroredEnabledLayers(m_inputs.switches, health),
        MapLayerErrorIndicator::coverageWarnedLayers(health));
    if (m_layersOpen) {
        chip->hide();
    }
    m_chrome->place();
}

void MapScreen::refreshButtons()
{
    const LocationState state = m_location->state();
    MapButtonLook look;
    look.chartsOpen = m_chartsOpen;
    look.layersOpen = m_layersOpen;
    look.following = m_camera->isFollowing();
    look.fix = state.status == LocationStatus::tracking && state.position;
    look.orientation = m_camera->orientation();
    if (look.orientation == MapOrientation::free) {
        look.rotation = SafeMapController::safeCameraRead<double>(m_map, [](const MapCamera& c) { return c.rotation(); });
    }
    m_chrome->setButtons(look);
}

void MapScreen::refreshChrome()
{
    m_chrome->chartSelector()->setState(m_charts->selectedKey(), [this] {
        QStringList ids;
        for (const ChartType& chart : m_charts->availableCharts()) {
            ids << chart.id;
        }
        return ids;
    }());
    m_chrome->setPanels(m_chartsOpen, m_layersOpen, m_charts->isLoading());
    refreshButtons();
    refreshErrorChip();
    m_chrome->place();
}

QRect MapScreen::openArea() const
{
    return m_chrome->openArea();
}

void MapScreen::placeNoChartNote()
{
    m_chrome->placeNoChartNote();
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
    m_chrome->place();
}

} // namespace qm
