/*
 * Holds the flight-plan state and handles the events registered in the constructor; results go out
 * through publish(). Waypoint edits change a copy of the list and pass it to editWaypoints(),
 * while single fields go through editRoute(). publish() also counts route revisions and, in a
 * holder with a route writer, stores the route in the cache. Changes to saved plans run through
 * save(), which calls the repository and then queues a reload, and the reload renews the
 * subscription. The stored route is read back after construction, with row writes held until that
 * ends.
 */
#include "presentation/flight_plan/flight_plan_bloc.h"

#include "core/log/app_logger.h"
#include "data/sync/user_data_cache.h"
#include "presentation/flight_plan/current_route_writer.h"

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <exception>

namespace qm {
namespace {

void logFlightPlanBloc(const QString& message) { AppLogger::debug(QStringLiteral("FlightPlanBloc"), message); }

// The first waypoint of a direct-to route. It keeps the position sent with the event and does not
// follow the aircraft.
Waypoint flightPlanGpsWaypoint(LatLng position)
{
    Waypoint gps;
    gps.type = WaypointType::coordinate;
    gps.identifier = QStringLiteral("GPS");
    gps.location = position;
    return gps;
}

} // namespace

FlightPlanBloc::FlightPlanBloc(FlightPlanServices services, CurrentRouteRow routeRow, Clock& clock, QObject* parent)
    : Bloc(FlightPlanState{}, clock, parent), m_repository(std::make_shared<FlightPlanRepository>(services, clock)), m_cache(&services.cache), m_routeRow(routeRow)
{
    // In other holders m_routeWriter stays null, and the methods below read that as not owning the
    // stored route.
    if (m_routeRow == CurrentRouteRow::shared) {
        m_routeWriter = std::make_unique<CurrentRouteWriter>(services.cache);
    }
    on<LoadFlightPlans>([this](LoadFlightPlans) { return onLoadFlightPlans(); });
    on<LoadCachedRoute>([this](LoadCachedRoute) { return onLoadCachedRoute(); });
    on<CreateFlightPlan>([this](CreateFlightPlan e) { return onCreate(std::move(e)); });
    on<UpdateFlightPlan>([this](UpdateFlightPlan e) { return onUpdate(std::move(e)); });
    on<DeleteFlightPlan>([this](DeleteFlightPlan e) { return onDelete(std::move(e)); });
    on<DuplicateFlightPlan>([this](DuplicateFlightPlan e) { return onDuplicate(std::move(e)); });
    on<SelectFlightPlan>([this](SelectFlightPlan e) {
        // The hand-over and the conversion to a route both read e.flightPlan, so they must come
        // before it is moved into the state.
        handToSession(e.flightPlan, false);
        EditingFlightPlan route = EditingFlightPlan::fromFlightPlan(e.flightPlan);
        publish(state().copyWith({.selectedFlightPlan = std::move(e.flightPlan), .editingFlightPlan = std::move(route)}), true);
    });
    on<SetActiveFlightPlan>([this](SetActiveFlightPlan e) {
        handToSession(e.flightPlan, true);
        // Making a plan active leaves the edited route alone, so the row needs no write.
        publish(state().copyWith({.activeFlightPlan = std::move(e.flightPlan)}), false);
    });
    on<UpdateFlightPlanStatus>([this](UpdateFlightPlanStatus e) { return onUpdateStatus(std::move(e)); });
    on<StartNewFlightPlan>([this](StartNewFlightPlan) {
        publish(state().copyWith({.editingFlightPlan = emptyEditingRoute(), .clearSelectedFlightPlan = true}), true);
    });
    // Although false is passed, the row is still cleared if there was a route, because publish()
    // sees it disappear.
    on<ClearEditingFlightPlan>([this](ClearEditingFlightPlan) { publish(state().copyWith({.clearEditingFlightPlan = true}), false); });
    on<EnterFlightPlanningMode>([this](EnterFlightPlanningMode) {
        bool created = false;
        FlightPlanState next = withRouteToEdit(created);
        next.isInPlanningMode = true;
        // The row is touched only if a route had to be created; entering the mode with a route
        // already open changes just the flag.
        publish(std::move(next), created);
    });
    on<ExitFlightPlanningMode>([this](ExitFlightPlanningMode) { publish(state().copyWith({.isInPlanningMode = false}), false); });
    on<AddAirportWaypoint>([this](AddAirportWaypoint e) {
        Waypoint waypoint;
        waypoint.type = WaypointType::airport;
        // An ICAO identifier that is present but empty counts as missing, so the waypoint does not
        // end up without a name.
        waypoint.identifier = e.airport.icaoId && !e.airport.icaoId->isEmpty() ? *e.airport.icaoId : e.airport.id;
        waypoint.location = e.airport.location;
        onAddWaypoint(std::move(waypoint), std::nullopt);
    });
    on<AddCoordinateWaypoint>([this](AddCoordinateWaypoint e) {
        Waypoint waypoint;
        waypoint.type = WaypointType::coordinate;
        waypoint.identifier = coordinateIdentifier(e.position);
        waypoint.location = e.position;
        onAddWaypoint(std::move(waypoint), e.insertAtIndex);
    });
    on<AddWaypoint>([this](AddWaypoint e) { onAddWaypoint(std::move(e.waypoint), e.insertAtIndex); });
    on<RemoveWaypoint>([this](RemoveWaypoint e) { onRemoveWaypoint(e); });
    on<ReorderWaypoints>([this](ReorderWaypoints e) { onReorderWaypoints(e); });
    on<UpdateWaypointAltitude>([this](UpdateWaypointAltitude e) { onUpdateWaypointAltitude(e); });
    on<SetDeparture>([this](SetDeparture e) { editRoute({.departure = std::move(e.departure)}); });
    on<SetDestination>([this](SetDestination e) { editRoute({.destination = std::move(e.destination)}); });
    on<SetAlternate>([this](SetAlternate e) {
        // Empty text counts as no alternate, so both cases set the clear flag.
        const bool clear = !e.alternate || e.alternate->isEmpty();
        editRoute({.alternate = clear ? std::nullopt : e.alternate, .clearAlternate = clear});
    });
    on<SetFlightPlanName>([this](SetFlightPlanName e) { editRoute({.name = std::move(e.name)}); });
    on<FlightPlansUpdated>([this](FlightPlansUpdated e) { onFlightPlansUpdated(std::move(e)); });
    on<SetCruiseAltitude>([this](SetCruiseAltitude e) {
        editRoute({.cruiseAltitude = e.cruiseAltitude, .clearCruiseAltitude = !e.cruiseAltitude});
    });
    on<SelectPerformanceProfile>([this](SelectPerformanceProfile e) {
        editRoute({.selectedProfileName = e.profileName, .clearSelectedProfileName = !e.profileName});
    });
    on<SetAircraftId>([this](SetAircraftId e) { editRoute({.aircraftId = e.aircraftId, .clearAircraftId = !e.aircraftId}); });
    on<SwapDepartureDestination>([this](SwapDepartureDestination) { onSwapDepartureDestination(); });
    on<ClearRoute>([this](ClearRoute) { onClearRoute(); });
    on<ToggleRoutePanelExpanded>(
        [this](ToggleRoutePanelExpanded e) { publish(state().copyWith({.isRoutePanelExpanded = e.isExpanded}), false); });
    on<SetDepartureTime>([](SetDepartureTime) {});
    on<InsertProcedureWaypoints>([this](InsertProcedureWaypoints e) { onInsertProcedureWaypoints(e); });
    on<ClearProcedureWaypoints>([this](ClearProcedureWaypoints e) { onClearProcedureWaypoints(e); });
    on<SetEnrouteWaypoints>([this](SetEnrouteWaypoints e) { onSetEnrouteWaypoints(e); });
    on<DirectToRouteWaypoint>([this](DirectToRouteWaypoint e) { onDirectToRouteWaypoint(e); });
    on<DirectToNewPoint>([this](DirectToNewPoint e) { onDirectToNewPoint(e); });
    if (m_routeWriter && m_cache) {
        // The row is read after the constructor's caller has had its turn, like any reply: the
        // events sent meanwhile are what the restore weighs against the stored route, and until it
        // ends they don't overwrite the row. Queued on this object, so a holder gone before then
        // leaves nothing waiting.
        m_restoringRoute = true;
        m_routeWriter->setHeld(true);
        // Taken now rather than when the queued event runs, so that edits made in between count as
        // made during the restore.
        m_restoreBaseRevision = m_routeRevision;
        QMetaObject::invokeMethod(this, [this] { add(LoadCachedRoute{}); }, Qt::QueuedConnection);
    }
}

FlightPlanBloc::~FlightPlanBloc() = default;

void FlightPlanBloc::close()
{
    // Dropped first so that no further plan lists come from it during closing.
    m_subscription.reset();
    if (m_routeWriter) {
        // A waiting route is sent now instead of on the writer's timer, and this happens even
        // while writes are held.
        m_routeWriter->flush();
    }
    Bloc::close();
}

// One shared constant that lives as long as the program, so returning a reference is fine. Callers
// copy it before changing anything.
const EditingFlightPlan& FlightPlanBloc::emptyEditingRoute()
{
    static const EditingFlightPlan empty{};
    return empty;
}

// 39.8283, -98.5795 becomes "39.83,-98.58". Two decimals are about 1 km of latitude, so points
// close together can share an identifier; the waypoint's location keeps the full precision.
QString FlightPlanBloc::coordinateIdentifier(LatLng position)
{
    return QString::number(position.latitude, 'f', 2) + QLatin1Char(',') + QString::number(position.longitude, 'f', 2);
}

void FlightPlanBloc::handToSession(const FlightPlan& plan, bool active)
{
    // Only a holder without its own route row hands plans on. Together with the check for this
    // object below, that keeps the session's holder from sending the events back to itself.
    if (m_routeWriter || !m_sessionHolder) {
        return;
    }
    FlightPlanBloc* session = m_sessionHolder();
    if (!session || session == this || session->isClosed()) {
        return;
    }
    // Sent as events, so the session's holder runs its own handlers. Selecting also replaces the
    // route being edited there, and, if that holder has a writer, stores it.
    session->add(SelectFlightPlan{plan});
    if (active) {
        session->add(SetActiveFlightPlan{plan});
    }
}

// A restore counts as busy even when no write waits, since one may follow it. A holder without a
// writer has nothing to wait for.
bool FlightPlanBloc::isRouteRowIdle() const { return !m_restoringRoute && (!m_routeWriter || m_routeWriter->isIdle()); }

// The way out for each state change in this class. Pass true for waypointsReplaced when the
// waypoint list was set anew. An equal state is dropped, with no emit, no new revision and no
// write.
void FlightPlanBloc::publish(FlightPlanState next, bool waypointsReplaced)
{
    if (isClosed() || next == state()) {
        return;
    }
    // Both flags are read before emit(), which replaces the state they compare.
    const bool hadRoute = state().editingFlightPlan.has_value();
    const bool hasRoute = next.editingFlightPlan.has_value();
    if (state().editingFlightPlan != next.editingFlightPlan) {
        // Any change to the route counts, a new name included; onLoadCachedRoute() compares this
        // number to see whether the route was edited while it waited.
        ++m_routeRevision;
    }
    // The row is written when waypoints were replaced or a route appears or disappears. A new name
    // or cruise altitude alone does not write it, but goes in with the next write.
    const bool writeRow = m_routeWriter && (waypointsReplaced || hadRoute != hasRoute);
    emit(std::move(next));
    if (writeRow) {
        // Read back from state() because next has been moved from.
        const std::optional<EditingFlightPlan>& route = state().editingFlightPlan;
        // A route without waypoints clears the row, so that an empty route is not stored for the
        // next start.
        m_routeWriter->write(route && !route->waypoints.empty() ? std::optional<QJsonObject>(route->toJson()) : std::nullopt);
    }
}

// Publishes nothing: it returns a copy of the state for the caller to finish and publish. Planning
// mode is switched on only if the route had to be created.
FlightPlanState FlightPlanBloc::withRouteToEdit(bool& created) const
{
    created = !state().editingFlightPlan.has_value();
    if (!created) {
        return state();
    }
    return state().copyWith({.isInPlanningMode = true, .editingFlightPlan = emptyEditingRoute()});
}

// Other changes the caller made to base, such as planning mode, go out in the same publish, so
// listeners never see the steps in between.
void FlightPlanBloc::editWaypoints(std::vector<Waypoint> waypoints, FlightPlanState base)
{
    EditingFlightPlan route = base.editingFlightPlan.value_or(emptyEditingRoute());
    route.waypoints = std::move(waypoints);
    base.editingFlightPlan = std::move(route);
    publish(std::move(base), true);
}

void FlightPlanBloc::editRoute(const EditingFlightPlan::Changes& changes)
{
    // A field cannot be set without a route, whereas adding a waypoint creates one.
    if (!state().editingFlightPlan) {
        return;
    }
    publish(state().copyWith({.editingFlightPlan = state().editingFlightPlan->copyWith(changes)}), false);
}

// --- Route editing ---

void FlightPlanBloc::onAddWaypoint(Waypoint waypoint, std::optional<int> insertAtIndex)
{
    bool created = false;
    FlightPlanState base = withRouteToEdit(created);
    std::vector<Waypoint> waypoints = base.editingFlightPlan->waypoints;
    const int n = static_cast<int>(waypoints.size());
    // With three waypoints, index 1 puts the new one before the second; 3, 7, -1 or no index at
    // all put it at the end.
    if (!insertAtIndex || *insertAtIndex >= n || *insertAtIndex < 0) {
        waypoints.push_back(std::move(waypoint));
    } else {
        waypoints.insert(waypoints.begin() + *insertAtIndex, std::move(waypoint));
    }
    editWaypoints(std::move(waypoints), std::move(base));
}

void FlightPlanBloc::onRemoveWaypoint(const RemoveWaypoint& e)
{
    if (!state().editingFlightPlan) {
        return;
    }
    std::vector<Waypoint> waypoints = state().editingFlightPlan->waypoints;
    // An index outside the list is ignored. Removing the last remaining waypoint is allowed: the
    // route stays open but empty, and its row is cleared.
    if (e.index < 0 || e.index >= static_cast<int>(waypoints.size())) {
        return;
    }
    waypoints.erase(waypoints.begin() + e.index);
    editWaypoints(std::move(waypoints), state());
}

void FlightPlanBloc::onReorderWaypoints(const ReorderWaypoints& e)
{
    if (!state().editingFlightPlan) {
        return;
    }
    std::vector<Waypoint> waypoints = state().editingFlightPlan->waypoints;
    const int n = static_cast<int>(waypoints.size());
    // newIndex counts positions before the move, so it may equal n, meaning behind the last
    // waypoint.
    if (e.oldIndex < 0 || e.oldIndex >= n || e.newIndex < 0 || e.newIndex > n) {
        return;
    }
    Waypoint moved = std::move(waypoints[static_cast<std::size_t>(e.oldIndex)]);
    waypoints.erase(waypoints.begin() + e.oldIndex);
    // Erasing shifts everything behind the old place down by one. In A B C D, moving 0 to 3
    // inserts at 2 and gives B C A D; moving 3 to 1 needs no correction and gives A D B C.
    const int target = e.oldIndex < e.newIndex ? e.newIndex - 1 : e.newIndex;
    waypoints.insert(waypoints.begin() + target, std::move(moved));
    editWaypoints(std::move(waypoints), state());
}

void FlightPlanBloc::onUpdateWaypointAltitude(const UpdateWaypointAltitude& e)
{
    if (!state().editingFlightPlan) {
        return;
    }
    std::vector<Waypoint> waypoints = state().editingFlightPlan->waypoints;
    if (e.index < 0 || e.index >= static_cast<int>(waypoints.size())) {
        return;
    }
    auto& waypoint = waypoints[static_cast<std::size_t>(e.index)];
    waypoint = waypoint.copyWith(e.altitude);
    // Goes out as a waypoint change, so unlike the cruise altitude it is written to the row at
    // once.
    editWaypoints(std::move(waypoints), state());
}

void FlightPlanBloc::onSwapDepartureDestination()
{
    if (!state().editingFlightPlan) {
        return;
    }
    // A reference into the current state. Everything needed is copied from it before publish()
    // replaces that state.
    const EditingFlightPlan& route = *state().editingFlightPlan;
    // The whole list is turned round, not just its ends: A B C becomes C B A.
    std::vector<Waypoint> reversed(route.waypoints.rbegin(), route.waypoints.rend());
    EditingFlightPlan swapped = route.copyWith({.departure = route.destination, .destination = route.departure});
    swapped.waypoints = std::move(reversed);
    publish(state().copyWith({.editingFlightPlan = std::move(swapped)}), true);
}

void FlightPlanBloc::onClearRoute()
{
    if (!state().editingFlightPlan) {
        return;
    }
    EditingFlightPlan cleared =
        state().editingFlightPlan->copyWith({.departure = QString(), .destination = QString(), .clearAlternate = true});
    // The route stays open with no waypoints, so the editor keeps it while the stored row is
    // cleared.
    cleared.waypoints.clear();
    publish(state().copyWith({.editingFlightPlan = std::move(cleared)}), true);
}

void FlightPlanBloc::onInsertProcedureWaypoints(const InsertProcedureWaypoints& e)
{
    // An empty procedure would change nothing, and without a route there is no place to insert
    // one.
    if (!state().editingFlightPlan || e.waypoints.empty()) {
        return;
    }
    std::vector<Waypoint> waypoints = state().editingFlightPlan->waypoints;
    const int n = static_cast<int>(waypoints.size());
    int at = 0;
    if (e.insertAfter) {
        // With four waypoints, index 1 inserts at 2, index 9 is cut to 4 (the end) and index -5 to
        // 0 (the start).
        at = std::clamp(e.index + 1, 0, n);
    } else if (e.index >= 0 && e.index <= n) {
        at = e.index;
    } else {
        // For an index out of range, the block goes before the last waypoint, so the route still
        // ends where it did: at 3 of four waypoints, or at 0 in an empty route.
        at = std::max(n - 1, 0);
    }
    waypoints.insert(waypoints.begin() + at, e.waypoints.begin(), e.waypoints.end());
    editWaypoints(std::move(waypoints), state());
}

void FlightPlanBloc::onClearProcedureWaypoints(const ClearProcedureWaypoints& e)
{
    if (!state().editingFlightPlan) {
        return;
    }
    std::vector<Waypoint> waypoints = state().editingFlightPlan->waypoints;
    // Removes matching waypoints wherever they stand, even if others were placed between them. If
    // none match, the state comes out equal and publish() drops it.
    std::erase_if(waypoints, [&](const Waypoint& w) { return w.procedureId == e.procedureId; });
    editWaypoints(std::move(waypoints), state());
}

void FlightPlanBloc::onSetEnrouteWaypoints(const SetEnrouteWaypoints& e)
{
    // The first and last waypoints are kept as the ends, so there must be two of them.
    if (!state().editingFlightPlan || state().editingFlightPlan->waypoints.size() < 2) {
        return;
    }
    const std::vector<Waypoint>& current = state().editingFlightPlan->waypoints;
    std::vector<Waypoint> waypoints;
    // Room for the new waypoints plus both ends. A M B with X and Y gives A X Y B; an empty list
    // leaves A B.
    waypoints.reserve(e.waypoints.size() + 2);
    waypoints.push_back(current.front());
    waypoints.insert(waypoints.end(), e.waypoints.begin(), e.waypoints.end());
    waypoints.push_back(current.back());
    editWaypoints(std::move(waypoints), state());
}

void FlightPlanBloc::onDirectToRouteWaypoint(const DirectToRouteWaypoint& e)
{
    if (!state().editingFlightPlan) {
        return;
    }
    const std::vector<Waypoint>& current = state().editingFlightPlan->waypoints;
    if (e.index < 0 || e.index >= static_cast<int>(current.size())) {
        return;
    }
    std::vector<Waypoint> waypoints;
    // For index 2 in A B C D this is 4 - 2 + 1 = 3 places: GPS, C and D. The waypoints before the
    // target are dropped from the route.
    waypoints.reserve(current.size() - static_cast<std::size_t>(e.index) + 1);
    waypoints.push_back(flightPlanGpsWaypoint(e.currentPosition));
    waypoints.insert(waypoints.end(), current.begin() + e.index, current.end());
    editWaypoints(std::move(waypoints), state());
}

void FlightPlanBloc::onDirectToNewPoint(const DirectToNewPoint& e)
{
    bool created = false;
    FlightPlanState base = withRouteToEdit(created);
    // Set here as well because withRouteToEdit() leaves the mode alone when a route already
    // exists.
    base.isInPlanningMode = true;
    // The whole former route is replaced by these two waypoints.
    editWaypoints({flightPlanGpsWaypoint(e.currentPosition), e.target}, std::move(base));
}

// --- The route row ---

QCoro::Task<> FlightPlanBloc::onLoadCachedRoute()
{
    if (!m_routeWriter || !m_cache) {
        co_return;
    }
    // Watches whether this object still exists, since it may be deleted while the coroutine waits
    // for the cache.
    auto self = guard();
    m_restoringRoute = true;
    // Repeats what the constructor did, so the row is held for the whole read however the event
    // was sent.
    m_routeWriter->setHeld(true);
    // However the restore ends, the row takes the route as it then stands.
    struct RestoreEnd {
        QPointer<BlocBase> holder;
        FlightPlanBloc* bloc;
        ~RestoreEnd()
        {
            // The coroutine can end after the object is gone, so the raw pointer is used only
            // while the guarded one is set. Releasing the hold starts the write of the latest
            // route, if one waits.
            if (holder) {
                bloc->m_restoringRoute = false;
                bloc->m_routeWriter->setHeld(false);
            }
        }
    } restoreEnd{self, this};
    const quint64 revisionAtStart = m_restoreBaseRevision;
    if (isClosed()) {
        co_return;
    }
    std::optional<QJsonObject> stored;
    try {
        stored = co_await m_cache->getCachedCurrentRoute();
    } catch (const std::exception& e) {
        logFlightPlanBloc(QStringLiteral("Error loading cached route: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // self must be tested first, because isClosed() would read a deleted object. With no stored
    // route the state is left as it is.
    if (!self || isClosed() || !stored) {
        co_return;
    }
    // A route the pilot built meanwhile wins over the stored one; an empty route made by entering
    // planning mode does not, or the stored route would be lost.
    const bool editedMeanwhile = m_routeRevision != revisionAtStart;
    if (editedMeanwhile && state().editingFlightPlan && !state().editingFlightPlan->waypoints.empty()) {
        logFlightPlanBloc(QStringLiteral("Cached route arrived after an edit and was not restored"));
        co_return;
    }
    try {
        // Inside a try block because reading the stored JSON may throw; the error is then logged
        // and the current route stays.
        EditingFlightPlan route = EditingFlightPlan::fromJson(*stored);
        if (route.waypoints.empty()) {
            co_return;
        }
        logFlightPlanBloc(QStringLiteral("Restored cached route with %1 waypoints").arg(route.waypoints.size()));
        // Writes are still held at this point, so the restored route waits in the writer and goes
        // back to the row when RestoreEnd releases it.
        publish(state().copyWith({.editingFlightPlan = std::move(route)}), true);
    } catch (const std::exception& e) {
        logFlightPlanBloc(QStringLiteral("Error loading cached route: ") + QString::fromUtf8(e.what()));
    }
}

// --- Saved plans ---

QCoro::Task<> FlightPlanBloc::onLoadFlightPlans()
{
    auto self = guard();
    publish(state().copyWith({.status = FlightPlanBlocStatus::loading}), false);
    // This copy of the pointer keeps the repository alive during the wait even if the bloc is
    // deleted.
    const std::shared_ptr<FlightPlanRepository> repository = m_repository;
    auto loading = repository->getFlightPlans();
    Result<std::vector<FlightPlan>> result = co_await std::move(loading);
    if (!self || isClosed()) {
        co_return;
    }
    if (result.isFailure()) {
        // The list loaded earlier stays in the state, next to the error.
        publish(state().copyWith({.status = FlightPlanBlocStatus::error, .errorMessage = result.failure().message()}), false);
    } else {
        publish(state().copyWith({.status = FlightPlanBlocStatus::loaded, .flightPlans = std::move(result).value(), .clearError = true}),
                false);
    }
    // Runs after a failed load too, so later updates can still fill the list.
    setupSubscription();
}

void FlightPlanBloc::setupSubscription()
{
    // The old subscription goes first, so that repeated loads don't deliver each update twice.
    m_subscription.reset();
    try {
        m_subscription = m_repository->subscribeToFlightPlans();
    } catch (const std::exception& e) {
        // Without a subscription the list still changes through loads, so the error is only
        // logged.
        logFlightPlanBloc(QStringLiteral("Failed to set up subscription: ") + QString::fromUtf8(e.what()));
        return;
    }
    connect(m_subscription.get(), &FlightPlanSubscription::flightPlansReceived, this, [this](const std::vector<FlightPlan>& plans) {
        if (!isClosed()) {
            // Sent as an event instead of changing the state here, so it passes through the same
            // handler path as other changes.
            add(FlightPlansUpdated{plans});
        }
    });
    connect(m_subscription.get(), &FlightPlanSubscription::failed, this,
            [](const QString& error) { logFlightPlanBloc(QStringLiteral("Subscription error: ") + error); });
    // Started only once both signals are connected, so that no early list or error is missed.
    m_subscription->start();
}

void FlightPlanBloc::onFlightPlansUpdated(FlightPlansUpdated e)
{
    FlightPlanState next = state();
    if (next.activeFlightPlan) {
        const QString activeId = next.activeFlightPlan->id;
        // The active plan is a copy, so it is refreshed from the new list by its id, or dropped if
        // the plan is no longer there. The selected plan and the edited route are not touched.
        const auto match = std::find_if(e.flightPlans.begin(), e.flightPlans.end(), [&](const FlightPlan& p) { return p.id == activeId; });
        if (match == e.flightPlans.end()) {
            next.activeFlightPlan.reset();
        } else {
            next.activeFlightPlan = *match;
        }
    }
    // Moved only now, because match points into this list.
    next.flightPlans = std::move(e.flightPlans);
    publish(std::move(next), false);
}

// The shared path for writes to the repository. write starts the call; done builds the new state
// and runs only on success, so after a failure the edited route is still open and can be saved
// again.
template <typename T>
QCoro::Task<> FlightPlanBloc::save(std::function<QCoro::Task<Result<T>>(FlightPlanRepository&)> write,
                                   std::function<FlightPlanState(const FlightPlanState&)> done)
{
    auto self = guard();
    publish(state().copyWith({.status = FlightPlanBlocStatus::saving}), false);
    const std::shared_ptr<FlightPlanRepository> repository = m_repository;
    auto call = write(*repository);
    const Result<T> result = co_await std::move(call);
    if (!self || isClosed()) {
        co_return;
    }
    if (result.isFailure()) {
        publish(state().copyWith({.status = FlightPlanBlocStatus::error, .errorMessage = result.failure().message()}), false);
        co_return;
    }
    // done gets the state as it is after the wait, not the one from before the call, so changes
    // published in the meantime are kept.
    publish(done(state()), false);
    // Queues a reload so that the list shows what was stored.
    add(LoadFlightPlans{});
}

namespace {

// Saved, with the editor's route put away.
FlightPlanState flightPlanSavedAndClosed(const FlightPlanState& state)
{
    // Closing the route also clears its stored row, since publish() sees it disappear; a saved
    // route is therefore not restored as an unsaved one.
    return state.copyWith({.status = FlightPlanBlocStatus::loaded, .clearEditingFlightPlan = true, .clearError = true});
}

// Leaves the edited route open, for changes that don't come from the editor.
FlightPlanState flightPlanSaved(const FlightPlanState& state)
{
    return state.copyWith({.status = FlightPlanBlocStatus::loaded, .clearError = true});
}

} // namespace

// save() does not read the text in the result; the new plan reaches the list through the reload.
QCoro::Task<> FlightPlanBloc::onCreate(CreateFlightPlan e)
{
    FlightPlanRepository::NewFlightPlan plan{
        .name = e.name,
        .aircraftId = e.aircraftId,
        .departure = e.departure,
        .destination = e.destination,
        .alternate = e.alternate,
        .waypoints = e.waypoints,
        // No departure time: the editor's is for its winds and log only, not part of the plan.
        .cruiseAltitude = e.cruiseAltitude,
        .remarks = e.remarks,
    };
    // A named value, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    auto saving = save<QString>([plan](FlightPlanRepository& repository) { return repository.createFlightPlan(plan); }, flightPlanSavedAndClosed);
    co_await std::move(saving);
}

QCoro::Task<> FlightPlanBloc::onUpdate(UpdateFlightPlan e)
{
    FlightPlanRepository::FlightPlanChanges changes;
    changes.aircraftId = e.aircraftId;
    changes.alternate = e.alternate;
    changes.cruiseAltitude = e.cruiseAltitude;
    changes.departure = e.departure;
    changes.destination = e.destination;
    changes.name = e.name;
    changes.remarks = e.remarks;
    changes.waypoints = e.waypoints;
    // The id and the changes are captured by value, so the call doesn't depend on the event's
    // lifetime.
    auto saving = save<void>([id = e.id, changes](FlightPlanRepository& repository) { return repository.updateFlightPlan(id, changes); },
                             flightPlanSavedAndClosed);
    co_await std::move(saving);
}

QCoro::Task<> FlightPlanBloc::onUpdateStatus(UpdateFlightPlanStatus e)
{
    auto saving = save<void>([e](FlightPlanRepository& repository) { return repository.updateFlightPlanStatus(e.id, e.status); }, flightPlanSaved);
    co_await std::move(saving);
}

QCoro::Task<> FlightPlanBloc::onDuplicate(DuplicateFlightPlan e)
{
    auto saving = save<QString>([e](FlightPlanRepository& repository) { return repository.duplicateFlightPlan(e.id, e.newName); }, flightPlanSaved);
    co_await std::move(saving);
}

QCoro::Task<> FlightPlanBloc::onDelete(DeleteFlightPlan e)
{
    // The deleted plan no longer shows as selected or flown.
    const auto done = [id = e.id](const FlightPlanState& state) {
        // Runs only after the repository has confirmed the deletion, so a failed one leaves the
        // selected and active plans in place.
        FlightPlanState next = flightPlanSaved(state);
        if (next.selectedFlightPlan && next.selectedFlightPlan->id == id) {
            next.selectedFlightPlan.reset();
        }
        if (next.activeFlightPlan && next.activeFlightPlan->id == id) {
            next.activeFlightPlan.reset();
            // Planning mode ends only when the active plan was the one deleted. A route being
            // edited stays open even then.
            next.isInPlanningMode = false;
        }
        return next;
    };
    auto saving = save<void>([id = e.id](FlightPlanRepository& repository) { return repository.deleteFlightPlan(id); }, done);
    co_await std::move(saving);
}

} // namespace qm
