#pragma once

#include "core/bloc/bloc.h"
#include "data/flight_plan/flight_plan_repository.h"
#include "data/flight_plan/flight_plan_subscription.h"
#include "presentation/flight_plan/flight_plan_event.h"
#include "presentation/flight_plan/flight_plan_state.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace qm {

class CurrentRouteWriter;
class UserDataCache;

// The state holder behind every route: the pilot's saved flight plans (loaded and saved through
// FlightPlanRepository, kept current by its live list while open) and the one route being edited.
//
// The session's instance, which the map and the tab bar use, shares its route through the
// user-data cache's current-route row: it restores the row when it starts and writes it after
// every change of the waypoint list (clearing it when the route is gone or empty), so the route
// survives a restart. The planning screen and the flight-plan routes make instances that neither
// read nor write the row, so an editor can never turn the map's route into a saved plan by
// mistake nor erase it. A plan the pilot chooses on such a route (selected or activated) is handed
// to the session's instance, which makes it the map's route and writes the row.
class FlightPlanBloc : public Bloc<FlightPlanEvent, FlightPlanState> {
public:
    enum class CurrentRouteRow {
        shared, // restores and writes the row: the session's instance only
        ignored,
    };

    FlightPlanBloc(FlightPlanServices services, CurrentRouteRow routeRow, Clock& clock, QObject* parent = nullptr);
    ~FlightPlanBloc() override;

    // Ends the live list; the last route change still reaches the row.
    void close() override;

    // The route every route made from nothing starts as.
    static const EditingFlightPlan& emptyEditingRoute();
    // "39.83,-98.58": the identifier of a coordinate waypoint the editor makes.
    static QString coordinateIdentifier(LatLng position);

    // The stored route has been restored (or found missing) and no write of it waits or runs.
    bool isRouteRowIdle() const;

    // For an instance that ignores the row: where the session's instance is found when the pilot
    // chooses a plan (none there: the choice stays with this instance).
    void handChosenPlansTo(std::function<FlightPlanBloc*()> sessionHolder) { m_sessionHolder = std::move(sessionHolder); }

private:
    // Publishes the next state when it differs; `waypointsReplaced` says the handler built a new
    // waypoint list, which then goes to the current-route row.
    void publish(FlightPlanState next, bool waypointsReplaced);
    // The route to edit: the current one, or the empty route with planning mode switched on.
    FlightPlanState withRouteToEdit(bool& created) const;
    void editWaypoints(std::vector<Waypoint> waypoints, FlightPlanState base);
    void editRoute(const EditingFlightPlan::Changes& changes);

    QCoro::Task<> onLoadCachedRoute();
    QCoro::Task<> onLoadFlightPlans();
    QCoro::Task<> onCreate(CreateFlightPlan e);
    QCoro::Task<> onUpdate(UpdateFlightPlan e);
    QCoro::Task<> onDelete(DeleteFlightPlan e);
    QCoro::Task<> onDuplicate(DuplicateFlightPlan e);
    QCoro::Task<> onUpdateStatus(UpdateFlightPlanStatus e);
    // A write to the saved plans: saving while it runs, then its failure's message, or the state
    // `done` makes with the list loaded again; nothing once the holder has closed.
    template <typename T>
    QCoro::Task<> save(std::function<QCoro::Task<Result<T>>(FlightPlanRepository&)> write,
                       std::function<FlightPlanState(const FlightPlanState&)> done);
    void setupSubscription();

    void onAddWaypoint(Waypoint waypoint, std::optional<int> insertAtIndex);
    void onRemoveWaypoint(const RemoveWaypoint& e);
    void onReorderWaypoints(const ReorderWaypoints& e);
    void onUpdateWaypointAltitude(const UpdateWaypointAltitude& e);
    void onSwapDepartureDestination();
    void onClearRoute();
    void onInsertProcedureWaypoints(const InsertProcedureWaypoints& e);
    void onClearProcedureWaypoints(const ClearProcedureWaypoints& e);
    void onSetEnrouteWaypoints(const SetEnrouteWaypoints& e);
    void onDirectToRouteWaypoint(const DirectToRouteWaypoint& e);
    void onDirectToNewPoint(const DirectToNewPoint& e);
    void onFlightPlansUpdated(FlightPlansUpdated e);
    // A chosen plan becomes the session's route, and with `active` its active plan too.
    void handToSession(const FlightPlan& plan, bool active);

    // Shared with the handlers while they wait on it: a holder closed and destroyed mid-load (a
    // page left at once) must not leave the repository's own coroutine resuming into freed memory.
    std::shared_ptr<FlightPlanRepository> m_repository;
    QPointer<UserDataCache> m_cache;
    CurrentRouteRow m_routeRow;
    std::unique_ptr<CurrentRouteWriter> m_routeWriter;
    std::function<FlightPlanBloc*()> m_sessionHolder;
    std::unique_ptr<FlightPlanSubscription> m_subscription;
    // Counts changes of the editing route, so a late restore does not undo an edit.
    quint64 m_routeRevision = 0;
    quint64 m_restoreBaseRevision = 0;
    bool m_restoringRoute = false;
};

} // namespace qm
