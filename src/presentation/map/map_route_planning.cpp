#include "presentation/map/map_route_planning.h"

#include "core/log/app_logger.h"
#include "presentation/common/route_location.h"
#include "core/utils/lat_lng_bounds.h"
#include "data/aviation/route_advisor_local_data_source.h"
#include "data/flight_plan/route_string_resolver.h"
#include "data/flight_plan/waypoint_search_service.h"
#include "data/procedures/procedure_local_data_source.h"
#include "domain/weather/weather_repository.h"
#include "platform/map/map_view.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/message_area.h"
#include "presentation/common/route_table.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/flight_plan/active_navigation_bloc.h"
#include "presentation/flight_plan/add_waypoint_sheet.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/flight_plan/flight_route_layer.h"
#include "presentation/flight_plan/insert_midpoint_sheet.h"
#include "presentation/flight_plan/route_drag_layer.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/map_route_field_elevations.h"
#include "presentation/map/map_saved_routes.h"
#include "presentation/map/map_route_winds.h"
#include "presentation/map/map_screen.h"
#include "presentation/map/map_tap_handler.h"
#include "presentation/map/safe_map_controller.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/route/floating_route_panel.h"
#include "presentation/route/procedure_selection_sheet.h"
#include "presentation/route/route_advisor_sheet.h"
#include "presentation/route/waypoint_search_modal.h"

#include <QEvent>
#include <QTimer>

namespace qm {
namespace {

const QString kRoutePlanningLog = QStringLiteral("MapRoutePlanning");

} // namespace

MapRoutePlanning::MapRoutePlanning(MapScreen& map, MapRoutePlanningServices services)
    : QObject(&map), m_map(&map), m_services(std::move(services))
{
    if (m_services.weather) {
        m_winds = new MapRouteWinds(m_services.clock, m_services.weather(), this);
        connect(m_winds, &MapRouteWinds::changed, this, &MapRoutePlanning::refreshPanel);
    }
    m_fieldElevations = new MapRouteFieldElevations(
        [this](QString identifier) { return resolve(std::move(identifier), QStringLiteral("field elevation")); }, this);
    connect(m_fieldElevations, &MapRouteFieldElevations::changed, this, &MapRoutePlanning::refreshPanel);
    m_drag = std::make_shared<RouteDragLayer>(
        [this](bool dragging) {
            if (!m_map || !m_map->mapView()) {
                return;
            }
            // The map pans nothing under a dragged leg.
            if (dragging) {
                m_savedGestures = static_cast<int>(m_map->mapView()->gestures());
                m_map->mapView()->setGestures(MapGestureSets::none());
            } else if (m_savedGestures) {
                m_map->mapView()->setGestures(MapGestures(*m_savedGestures));
                m_savedGestures.reset();
            }
        },
        [this](LatLng position, int insertIndex) { onRouteDragComplete(position, insertIndex); });
    connectAddWaypointSheet();
    map.installEventFilter(this);
    connect(&map, &MapScreen::started, this, &MapRoutePlanning::attach);
    if (map.isStarted()) {
        QTimer::singleShot(0, this, &MapRoutePlanning::attach);
    }
}

MapRoutePlanning::~MapRoutePlanning()
{
    // The winds' holder closes before anything it would refresh goes.
    delete m_winds;
    m_winds = nullptr;
}

void MapRoutePlanning::attach()
{
    if (m_attached || !m_map) {
        return;
    }
    m_attached = true;
    m_flightPlans = HolderScope::find<FlightPlanBloc>(m_map);
    m_aircraft = HolderScope::find<AircraftBloc>(m_map);
    m_location = HolderScope::find<LocationBloc>(m_map);
    m_preferences = HolderScope::find<PreferencesBloc>(m_map);
    if (m_flightPlans) {
        connect(m_flightPlans, &BlocBase::stateChanged, this, &MapRoutePlanning::onFlightPlans);
    } else {
        AppLogger::debug(kRoutePlanningLog, QStringLiteral("FlightPlanBloc not available"));
    }
    if (m_aircraft) {
        connect(m_aircraft, &BlocBase::stateChanged, this, &MapRoutePlanning::refreshPanel);
    }
    if (ActiveNavigationBloc* navigation = m_map->activeNavigation()) {
        connect(navigation, &BlocBase::stateChanged, this, &MapRoutePlanning::refreshLayers);
    }
    onFlightPlans();
}

std::optional<EditingFlightPlan> MapRoutePlanning::route() const
{
    return m_flightPlans ? m_flightPlans->state().editingFlightPlan : std::nullopt;
}

std::optional<Aircraft> MapRoutePlanning::routeAircraft(const std::optional<EditingFlightPlan>& route, const std::vector<Aircraft>& aircraft,
                                                        const std::optional<Aircraft>& defaultAircraft, bool haveAircraftHolder)
{
    if (route && route->aircraftId) {
        for (const Aircraft& candidate : aircraft) {
            if (candidate.id == *route->aircraftId) {
                return candidate;
            }
        }
        return std::nullopt;
    }
    return haveAircraftHolder ? defaultAircraft : std::nullopt;
}

FlightPlanBloc* MapRoutePlanning::flightPlans() const
{
    return m_flightPlans;
}

std::optional<Aircraft> MapRoutePlanning::currentRouteAircraft() const
{
    if (!m_aircraft) {
        return std::nullopt;
    }
    return routeAircraft(route(), m_aircraft->state().aircraft, m_aircraft->state().defaultAircraft);
}

double MapRoutePlanning::zoomAfterSearch(std::optional<double> zoom)
{
    return std::clamp(zoom.value_or(6.0), 8.0, 14.0);
}

void MapRoutePlanning::onFlightPlans()
{
    if (!m_map) {
        return;
    }
    const bool planning = m_flightPlans && m_flightPlans->state().isInPlanningMode;
    if (planning && !m_panel) {
        FloatingRoutePanelCallbacks callbacks;
        QPointer<MapRoutePlanning> self(this);
        const auto send = [self](FlightPlanEvent event) {
            if (self && self->m_flightPlans) {
                self->m_flightPlans->add(std::move(event));
            }
        };
        callbacks.onClose = [send] { send(ExitFlightPlanningMode{}); };
        callbacks.onCenterRoute = [self] {
            if (self) {
                self->centerRoute();
            }
        };
        callbacks.onProfileSelected = [send](std::optional<QString> name) { send(SelectPerformanceProfile{std::move(name)}); };
        // The header's aircraft (with its default profile) and cruise altitude.
        callbacks.onAircraftChanged = [send](std::optional<Aircraft> aircraft) {
            send(SetAircraftId{aircraft ? std::optional<QString>(aircraft->id) : std::nullopt});
            std::optional<PerformanceProfile> profile = aircraft ? aircraft->defaultProfile() : std::nullopt;
            send(SelectPerformanceProfile{profile ? std::optional<QString>(profile->name) : std::nullopt});
        };
        callbacks.onCruiseAltitudeChanged = [send](std::optional<int> feet) { send(SetCruiseAltitude{feet}); };
        callbacks.onWeightBalance = [self](const Aircraft& aircraft) {
            if (AppRouter* router = self && self->m_map ? AppRouter::of(self->m_map) : nullptr) {
                router->push(QStringLiteral("/settings/aircraft/weight-balance/calculator"), aircraft);
            }
        };
        callbacks.row.onSwap = [send] { send(SwapDepartureDestination{}); };
        callbacks.row.onSearch = [self] {
            if (self) {
                self->showWaypointSearch();
            }
        };
        callbacks.row.onWaypointTap = [self](int index) {
            const std::optional<EditingFlightPlan> plan = self ? self->route() : std::nullopt;
            if (!plan || index < 0 || index >= static_cast<int>(plan->waypoints.size())) {
                return;
            }
            if (const std::optional<double> zoom =
                    SafeMapController::safeCameraRead<double>(self->m_map->mapView(), [](const MapCamera& c) { return c.zoom(); })) {
                SafeMapController::safeMapMove(self->m_map->mapView(), plan->waypoints[static_cast<std::size_t>(index)].location, *zoom);
            }
        };
        callbacks.row.onRemoveWaypoint = [send](int index) { send(RemoveWaypoint{index}); };
        callbacks.row.onReorderWaypoints = [send](int from, int to) { send(ReorderWaypoints{from, to}); };
        callbacks.row.onShowProcedures = [self](int index, const Waypoint& waypoint) {
            if (self) {
                self->showProcedureSheet(index, waypoint);
            }
        };
        callbacks.row.onDirectTo = [self](int index) {
            if (self) {
                self->directTo(index);
            }
        };
        callbacks.row.onClearProcedure = [send](const QString& id) { send(ClearProcedureWaypoints{id}); };
        callbacks.row.onSubmitIdentifier = [self](QString identifier, std::optional<int> insertAt) -> QCoro::Task<bool> {
            if (!self) {
                co_return false;
            }
            auto adding = self->addIdentifier(std::move(identifier), insertAt);
            co_return co_await std::move(adding);
        };
        callbacks.row.onAirportInfo = [self](const QString& id) {
            if (AppRouter* router = self && self->m_map ? AppRouter::of(self->m_map) : nullptr) {
                router->go(RouteLocation::withQuery(QStringLiteral("/plates"), QStringLiteral("airport"), id));
            }
        };
        callbacks.actions.onClear = [send] { send(ClearRoute{}); };
        // Load and Save: the saved plans on and off the map.
        callbacks.actions.onLoad = [self] {
            if (self && self->m_map) {
                QCoro::Task<> loading = MapSavedRoutes::showLoadRouteSheet(self->m_map, self->m_flightPlans);
                Q_UNUSED(loading);
            }
        };
        callbacks.actions.onSave = [self] {
            const std::optional<EditingFlightPlan> plan = self ? self->route() : std::nullopt;
            if (plan && self->m_map) {
                QCoro::Task<> saving = MapSavedRoutes::showSaveRouteDialog(self->m_map, self->m_flightPlans, *plan);
                Q_UNUSED(saving);
            }
        };
        callbacks.actions.onShowProcedures = callbacks.row.onShowProcedures;
        callbacks.actions.onClearProcedure = callbacks.row.onClearProcedure;
        callbacks.actions.onBriefApproach = [self](const Procedure& procedure) {
            if (self && self->m_map && self->m_services.briefApproach) {
                self->m_services.briefApproach(self->m_map, procedure);
            }
        };
        callbacks.actions.onBrief = [self] {
            const std::optional<EditingFlightPlan> plan = self ? self->route() : std::nullopt;
            if (plan && plan->waypoints.size() >= 2 && self->m_map) {
                if (AppRouter* router = AppRouter::of(self->m_map)) {
                    router->push(QStringLiteral("/route-briefing"), *plan);
                }
            }
        };
        if (m_file) {
            callbacks.actions.onFile = [self] {
                const std::optional<EditingFlightPlan> plan = self ? self->route() : std::nullopt;
                if (plan && self->m_map && self->m_file) {
                    self->m_file(self->m_map, *plan);
                }
            };
        }
        FlightDetectorBloc* detector = HolderScope::find<FlightDetectorBloc>(m_map);
        std::shared_ptr<WaypointSearchService> search = m_services.searchService ? m_services.searchService() : nullptr;
        m_panel = new FloatingRoutePanel(search, m_services.clock, detector, std::move(callbacks), m_map);
        m_panel->setViewServices(m_viewServices);
        connect(m_panel, &FloatingRoutePanel::preferredHeightChanged, this, &MapRoutePlanning::placePanel);
        m_panel->show();
        // The map lays its info boxes and buttons out around the panel.
        m_map->setRoutePanel(m_panel);
    } else if (!planning && m_panel) {
        m_map->setRoutePanel(nullptr);
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    refreshPanel();
    refreshLayers();
}

void MapRoutePlanning::setFileAction(std::function<void(QWidget*, const EditingFlightPlan&)> file)
{
    m_file = std::move(file);
}

void MapRoutePlanning::setViewServices(RoutePanelViewServices services)
{
    m_viewServices = std::move(services);
    if (m_panel) {
        m_panel->setViewServices(m_viewServices);
    }
}

void MapRoutePlanning::refreshPanel()
{
    if (!m_panel) {
        return;
    }
    const std::optional<EditingFlightPlan> plan = route();
    FloatingRoutePanelInputs inputs;
    if (plan) {
        if (m_winds) {
            m_winds->ensureFor(plan->waypoints);
        }
        inputs.fieldElevations = m_fieldElevations->of(plan->waypoints);
    }
    inputs.flightPlan = plan;
    if (m_aircraft) {
        inputs.aircraftList = m_aircraft->state().aircraft;
        inputs.selectedAircraft = routeAircraft(plan, inputs.aircraftList, m_aircraft->state().defaultAircraft);
    }
    QPointer<MapRoutePlanning> self(this);
    inputs.windsAloftForTime = [self](LatLng position, QDateTime time) -> std::optional<WindsAloftForecast> {
        return self && self->m_winds ? self->m_winds->forTime(position, time) : std::nullopt;
    };
    m_panel->setInputs(std::move(inputs));
    placePanel();
}

void MapRoutePlanning::placePanel()
{
    if (!m_panel || !m_map) {
        return;
    }
    const QSize size = m_map->size();
    const RoutePanelGeometry geometry = FloatingRoutePanel::routePanelGeometry(QSizeF(size));
    m_panel->setScreenSize(m_map->window() ? m_map->window()->size() : size);
    const int left = static_cast<int>(geometry.left);
    const int width = std::max(200, size.width() - left - static_cast<int>(geometry.right));
    const int top = 4;
    m_panel->setGeometry(left, top, width, std::max(80, m_panel->preferredHeight(width)));
    m_panel->raise();
}

bool MapRoutePlanning::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_map && event->type() == QEvent::Resize) {
        placePanel();
    }
    return false;
}

void MapRoutePlanning::refreshLayers()
{
    if (!m_map) {
        return;
    }
    const std::optional<EditingFlightPlan> plan = route();
    const bool planning = m_flightPlans && m_flightPlans->state().isInPlanningMode;
    std::optional<FlightPlan> active = m_flightPlans ? m_flightPlans->state().activeFlightPlan : std::nullopt;
    std::optional<ActiveNavigationState> navigation;
    if (ActiveNavigationBloc* bloc = m_map->activeNavigation()) {
        navigation = bloc->state();
    }
    std::optional<std::vector<Waypoint>> editing;
    if (plan) {
        editing = plan->waypoints;
    }
    auto layer = std::make_shared<FlightRouteLayer>(active, editing, navigation);
    const bool draw = !layer->route().empty();
    std::vector<LatLng> points;
    if (plan) {
        for (const Waypoint& w : plan->waypoints) {
            points.push_back(w.location);
        }
    }
    m_drag->setRoutePoints(points);
    const bool drag = planning && points.size() >= 2;
    m_map->updateInputs([&](MapLayerInputs& inputs) {
        inputs.features.flightRoute = draw ? std::shared_ptr<MapLayer>(layer) : nullptr;
        inputs.features.routeDrag = drag ? std::shared_ptr<MapLayer>(m_drag) : nullptr;
    });
}

void MapRoutePlanning::connectAddWaypointSheet()
{
    QPointer<MapRoutePlanning> self(this);
    m_map->connectSheets([self](MapSheetConnections& sheets) {
        sheets.showAddWaypointSheet = [self](QWidget* context, AddWaypointSheetRequest request) {
            if (!self || !self->m_map) {
                return;
            }
            AddWaypointSheetInputs inputs;
            inputs.position = request.point;
            inputs.nearby = request.nearby;
            inputs.currentPosition = request.ownPosition;
            inputs.searchService = self->m_services.searchService ? self->m_services.searchService() : nullptr;
            if (self->m_preferences) {
                inputs.distanceUnits = self->m_preferences->state().preferences.distanceUnits;
            }
            AddWaypointSheetCallbacks callbacks;
            callbacks.onViewAirportInfo = request.onAirport;
            callbacks.onSaveWaypoint = request.onSave;
            callbacks.send = [self](FlightPlanEvent event) {
                if (self && self->m_flightPlans) {
                    self->m_flightPlans->add(std::move(event));
                }
            };
            AddWaypointSheet::open(context, std::move(inputs), std::move(callbacks), request.watchNearby, request.readNearby);
        };
    });
}

QMarginsF MapRoutePlanning::zoomToRoutePadding() const
{
    const double bottomBase = 120.0;
    const QMarginsF base(80, 160, 80, bottomBase);
    if (!m_panel || !m_panel->isVisible() || !m_map || !m_map->mapView()) {
        return base;
    }
    const double panelBottom = m_panel->geometry().bottom();
    const double mapHeight = m_map->mapView()->height();
    const double below = mapHeight - (panelBottom + 16) - bottomBase;
    if (below >= mapHeight / 4.0) {
        return QMarginsF(80, panelBottom + 16, 80, bottomBase);
    }
    return base;
}

void MapRoutePlanning::centerRoute()
{
    const std::optional<EditingFlightPlan> plan = route();
    if (!plan || plan->waypoints.size() < 2 || !m_map) {
        return;
    }
    std::vector<LatLng> points;
    for (const Waypoint& w : plan->waypoints) {
        points.push_back(w.location);
    }
    SafeMapController::safeMapRotate(m_map->mapView(), 0);
    SafeMapController::safeMapFitCamera(m_map->mapView(), LatLngBounds::fromPoints(points), zoomToRoutePadding());
}

void MapRoutePlanning::directTo(int index)
{
    const std::optional<LatLng> position = m_location ? m_location->state().position : std::nullopt;
    if (!position) {
        if (MessageArea* messages = m_map ? MessageArea::of(m_map) : nullptr) {
            messages->showMessage(QStringLiteral("No GPS signal available"), MessageArea::Kind::error, 4000);
        }
        return;
    }
    if (m_flightPlans) {
        m_flightPlans->add(DirectToRouteWaypoint{index, *position});
    }
}

QCoro::Task<std::optional<WaypointSearchResult>> MapRoutePlanning::resolve(QString identifier, QString purpose)
{
    std::shared_ptr<WaypointSearchService> search = m_services.searchService ? m_services.searchService() : nullptr;
    if (!search) {
        co_return std::nullopt;
    }
    try {
        auto resolving = search->resolveIdentifier(identifier);
        co_return co_await std::move(resolving);
    } catch (const std::exception& error) {
        AppLogger::warning(kRoutePlanningLog, QStringLiteral("%1 lookup failed: %2").arg(purpose, QString::fromUtf8(error.what())));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> MapRoutePlanning::addIdentifier(QString identifier, std::optional<int> insertAtIndex)
{
    QPointer<MapRoutePlanning> self(this);
    auto resolving = resolve(identifier, QStringLiteral("identifier"));
    const std::optional<WaypointSearchResult> hit = co_await std::move(resolving);
    if (!self || !hit || !self->m_flightPlans) {
        co_return false;
    }
    self->m_flightPlans->add(AddWaypoint{hit->toWaypoint(), insertAtIndex});
    co_return true;
}

QCoro::Task<> MapRoutePlanning::showWaypointSearch()
{
    std::shared_ptr<WaypointSearchService> search = m_services.searchService ? m_services.searchService() : nullptr;
    if (!search || !m_map) {
        co_return;
    }
    QPointer<MapRoutePlanning> self(this);
    const std::optional<LatLng> centre =
        SafeMapController::safeCameraRead<LatLng>(m_map->mapView(), [](const MapCamera& c) { return c.center(); });
    auto asking = WaypointSearchModal::show(m_map, search, centre, m_services.clock);
    const std::optional<WaypointSearchResult> chosen = co_await std::move(asking);
    if (!self || !chosen || !self->m_flightPlans || !self->m_map) {
        co_return;
    }
    self->m_flightPlans->add(AddWaypoint{chosen->toWaypoint(), std::nullopt});
    const std::optional<double> zoom =
        SafeMapController::safeCameraRead<double>(self->m_map->mapView(), [](const MapCamera& c) { return c.zoom(); });
    self->m_map->showPlace(chosen->location(), zoomAfterSearch(zoom));
}

QCoro::Task<> MapRoutePlanning::showProcedureSheet(int index, Waypoint waypoint)
{
    const std::optional<EditingFlightPlan> plan = route();
    if (!plan || !m_map || !m_services.procedures) {
        co_return;
    }
    const bool first = index == 0;
    const bool last = index + 1 == static_cast<int>(plan->waypoints.size());
    QPointer<MapRoutePlanning> self(this);
    auto choosing = ProcedureSelectionSheet::show(m_map, waypoint.identifier, m_services.procedures(), last, first, m_services.briefApproach,
                                                  m_services.previewTiles);
    const std::optional<ProcedureSelectionResult> chosen = co_await std::move(choosing);
    if (!self || !chosen || !self->m_flightPlans) {
        co_return;
    }
    std::vector<Waypoint> points = chosen->toWaypoints();
    if (!points.empty()) {
        self->m_flightPlans->add(InsertProcedureWaypoints{std::move(points), first ? 0 : index, first});
    }
}

QCoro::Task<> MapRoutePlanning::showRouteAdvisor()
{
    const std::optional<EditingFlightPlan> plan = route();
    if (!plan || plan->waypoints.size() < 2 || !m_map || !m_services.routeAdvisor || !m_services.searchService) {
        co_return;
    }
    const Waypoint departure = plan->waypoints.front();
    const Waypoint destination = plan->waypoints.back();
    std::optional<double> speed;
    if (m_aircraft) {
        const std::optional<Aircraft> aircraft = routeAircraft(plan, m_aircraft->state().aircraft, m_aircraft->state().defaultAircraft);
        if (aircraft) {
            speed = aircraft->cruiseSpeedKts;
        }
    }
    RouteAdvisorInputs inputs;
    inputs.departureId = departure.identifier;
    inputs.destinationId = destination.identifier;
    inputs.departureLocation = departure.location;
    inputs.destinationLocation = destination.location;
    inputs.cruiseAltitude = plan->cruiseAltitude;
    inputs.cruiseSpeedKts = speed;
    inputs.routeDataSource = m_services.routeAdvisor();
    inputs.resolver = std::make_shared<RouteStringResolver>(m_services.searchService());
    inputs.tiles = m_services.previewTiles;
    const auto loader = m_services.flightServiceRoutes;
    const QString from = departure.identifier;
    const QString to = destination.identifier;
    inputs.loadFlightServiceRoutes = [loader, from, to]() -> QCoro::Task<QList<SuggestedRoute>> {
        if (!loader) {
            co_return QList<SuggestedRoute>{};
        }
        auto loading = loader(from, to);
        co_return co_await std::move(loading);
    };
    QPointer<MapRoutePlanning> self(this);
    auto asking = RouteAdvisorSheet::show(m_map, std::move(inputs));
    const std::optional<RouteAdvisorResult> applied = co_await std::move(asking);
    if (!self || !applied || !self->m_flightPlans || !self->m_map) {
        co_return;
    }
    self->m_flightPlans->add(SetEnrouteWaypoints{applied->waypoints});
    if (MessageArea* messages = MessageArea::of(self->m_map)) {
        messages->showMessage(QStringLiteral("Applied ") + enumLabel(applied->route.source) + QStringLiteral(": ") + applied->route.display(),
                              MessageArea::Kind::success, 4000);
    }
}

void MapRoutePlanning::onRouteDragComplete(LatLng position, int insertIndex)
{
    if (!m_map || !m_services.searchService) {
        return;
    }
    QPointer<MapRoutePlanning> self(this);
    InsertMidpointSheet::open(
        m_map, position, insertIndex, m_services.searchService(),
        [self](const LatLng& point, int index) {
            if (self && self->m_flightPlans) {
                self->m_flightPlans->add(AddCoordinateWaypoint{point, index});
            }
        },
        [self](const WaypointSearchResult& result, int index) {
            if (self && self->m_flightPlans) {
                self->m_flightPlans->add(AddWaypoint{result.toWaypoint(), index});
            }
        });
}

} // namespace qm
