/*
 * Follows the aircraft along the waypoints of the flight plan being edited, working out the
 * current leg, the waypoints passed and the figures for the next point and the whole route.
 * Changes in the flight plan holder arrive as WaypointsUpdated, which starts, stops or reroutes
 * navigation; while it runs, changes in the location holder arrive as PositionUpdated. Both
 * sources only queue events, and the handlers emit the new state. The route is held twice, as
 * waypoints in the state and as bare positions in m_routePoints, and the two must keep the same
 * length and order because the same index is used on both.
 */
#include "presentation/flight_plan/active_navigation_bloc.h"

#include "core/log/app_logger.h"
#include "domain/navigation/navigation_calculations.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/location/location_bloc.h"

#include <algorithm>

namespace qm {
namespace {

void logActiveNavigation(const QString& message) { AppLogger::debug(QStringLiteral("ActiveNavigationBloc"), message); }

// With no plan being edited the list is empty, which onWaypointsUpdated treats like any route too
// short to fly and so stops navigation.
std::vector<Waypoint> editingWaypointsOf(const FlightPlanState& state)
{
    return state.editingFlightPlan ? state.editingFlightPlan->waypoints : std::vector<Waypoint>{};
}

// The four-iterator std::equal also compares lengths, so three waypoints never match four even
// when the first three agree.
bool samePositions(const std::vector<Waypoint>& a, const std::vector<Waypoint>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Waypoint& x, const Waypoint& y) { return x.location == y.location; });
}

} // namespace

ActiveNavigationBloc::ActiveNavigationBloc(FlightPlanBloc& flightPlans, LocationBloc& location, Clock& clock, QObject* parent)
    : Bloc(ActiveNavigationState::initial(clock), clock, parent), m_flightPlans(&flightPlans), m_location(&location)
{
    on<StartNavigation>([this](StartNavigation e) { onStart(std::move(e)); });
    on<StopNavigation>([this](StopNavigation) { onStop(); });
    on<PositionUpdated>([this](PositionUpdated e) { onPositionUpdated(e); });
    on<WaypointsUpdated>([this](WaypointsUpdated e) { onWaypointsUpdated(std::move(e)); });
    on<AdvanceToNextWaypoint>([this](AdvanceToNextWaypoint) { onAdvance(); });
    on<GoToPreviousWaypoint>([this](GoToPreviousWaypoint) { onGoBack(); });
    on<DirectTo>([](DirectTo) {});

    // Fires on every state change of the flight plan holder, including those that leave the route
    // alone; onWaypointsUpdated sorts out what really changed.
    subscribe(&flightPlans, &BlocBase::stateChanged, [this] {
        if (m_flightPlans) {
            add(WaypointsUpdated{editingWaypointsOf(m_flightPlans->state())});
        }
    });
    // The subscription reports only later changes, so a plan that is already open has to be
    // started here.
    std::vector<Waypoint> waypoints = editingWaypointsOf(flightPlans.state());
    if (waypoints.size() >= 2) {
        add(StartNavigation{std::move(waypoints)});
    }
}

ActiveNavigationBloc::~ActiveNavigationBloc() { cancelLocation(); }

void ActiveNavigationBloc::close()
{
    cancelLocation();
    Bloc::close();
}

// Clearing the handle makes repeated calls harmless: stopping, closing and destruction may each
// come here.
void ActiveNavigationBloc::cancelLocation()
{
    if (m_locationConnection) {
        QObject::disconnect(m_locationConnection);
        m_locationConnection = {};
    }
}

void ActiveNavigationBloc::subscribeToLocation()
{
    // Drops the earlier connection first, so a second start doesn't deliver each fix twice.
    cancelLocation();
    if (!m_location) {
        return;
    }
    m_locationConnection = connect(m_location.data(), &BlocBase::stateChanged, this, [this] {
        if (!m_location) {
            return;
        }
        if (std::optional<PositionUpdated> fix = fixFrom(m_location->state())) {
            add(std::move(*fix));
        }
    });
}

std::optional<PositionUpdated> ActiveNavigationBloc::fixFrom(const LocationState& location) const
{
    if (!location.position) {
        return std::nullopt;
    }
    // Speed is converted to knots, and stays absent when the location has none. A position without
    // an update time is stamped with the present, so it counts as fresh.
    return PositionUpdated{
        .position = *location.position,
        .groundSpeed = location.speed ? std::optional<double>(*location.speed * kKnotsPerMetrePerSecond) : std::nullopt,
        .heading = location.heading,
        .timestamp = location.lastUpdate.value_or(clock().now()),
    };
}

void ActiveNavigationBloc::setRoute(const std::vector<Waypoint>& waypoints)
{
    m_routePoints.clear();
    m_routePoints.reserve(waypoints.size());
    for (const Waypoint& waypoint : waypoints) {
        m_routePoints.push_back(waypoint.location);
    }
}

void ActiveNavigationBloc::onStart(StartNavigation e)
{
    if (e.waypoints.size() < 2) {
        logActiveNavigation(QStringLiteral("Need at least 2 waypoints to navigate"));
        return;
    }
    logActiveNavigation(QStringLiteral("Starting navigation with %1 waypoints").arg(e.waypoints.size()));
    subscribeToLocation();
    // Must come before the emit below, which moves the waypoints out of the event.
    setRoute(e.waypoints);
    emit(state().copyWith({
        .status = ActiveNavigationStatus::tracking,
        .waypoints = std::move(e.waypoints),
        .metrics = NavigationMetrics::empty(clock()),
        .completedWaypointIndices = std::vector<int>{},
    }));
    // Queues the position already known, so the figures needn't wait for the location to change
    // again.
    if (m_location) {
        if (std::optional<PositionUpdated> fix = fixFrom(m_location->state())) {
            add(std::move(*fix));
        }
    }
}

void ActiveNavigationBloc::onStop()
{
    logActiveNavigation(QStringLiteral("Stopping navigation"));
    cancelLocation();
    m_routePoints.clear();
    emit(ActiveNavigationState::initial(clock()));
}

void ActiveNavigationBloc::onWaypointsUpdated(WaypointsUpdated e)
{
    if (e.waypoints.size() < 2) {
        if (state().isNavigating()) {
            add(StopNavigation{});
        }
        return;
    }
    if (!state().isNavigating()) {
        add(StartNavigation{std::move(e.waypoints)});
        return;
    }
    // The stored route positions remain valid here, so only the state's waypoints are replaced.
    if (samePositions(state().waypoints, e.waypoints)) {
        // An altitude or name change: the aircraft is still on the same leg.
        emit(state().copyWith({.waypoints = std::move(e.waypoints)}));
        return;
    }
    // The legs moved (a direct-to, an insert, a removal): the old leg index and passed list no
    // longer name the same points, so sequencing starts afresh with the next fix.
    setRoute(e.waypoints);
    emit(state().copyWith({
        .waypoints = std::move(e.waypoints),
        .metrics = NavigationMetrics::empty(clock()),
        .completedWaypointIndices = std::vector<int>{},
    }));
}

void ActiveNavigationBloc::onPositionUpdated(const PositionUpdated& e)
{
    const qint64 now = clock().nowMs();
    if (m_lastAcceptedMs && now - *m_lastAcceptedMs < kThrottleMs) {
        return;
    }
    // Set before the checks below, so a stale fix also uses up the throttle interval and a fresh
    // one right behind it is dropped.
    m_lastAcceptedMs = now;
    if (state().waypoints.size() < 2) {
        return;
    }
    // An old fix says nothing about where the aircraft is now: it never moves the legs or the
    // figures, and only a fresh fix clears the mark.
    if (!e.timestamp.isValid() || now - e.timestamp.toMSecsSinceEpoch() > kStaleFixMs) {
        // Emitted only when the mark first goes up; further stale fixes change nothing. A fix with
        // no valid time counts as stale too.
        if (!state().isGpsStale) {
            emit(state().copyWith({.isGpsStale = true}));
        }
        return;
    }
    const double groundSpeed = e.groundSpeed.value_or(0.0);
    std::vector<int> completed = state().completedWaypointIndices;
    int leg = state().metrics.currentLegIndex;
    ActiveNavigationStatus status = state().status;
    // Below this speed, or with no speed given (taken as 0), the leg, the passed list and the
    // status stay as they were, but the figures are still worked out for the new position.
    if (groundSpeed >= kSequencingSpeedKt) {
        const LegStatus legStatus = NavigationCalculations::determineLegStatus(e.position, m_routePoints, leg);
        leg = legStatus.legIndex;
        // A leg is numbered by its starting waypoint, so being on leg 2 marks 0, 1 and 2 as
        // passed. This also fills in waypoints skipped when the leg jumps ahead.
        for (int i = 0; i <= leg; ++i) {
            if (std::find(completed.begin(), completed.end(), i) == completed.end()) {
                completed.push_back(i);
            }
        }
        // Arrival wins over being off route when both are reported.
        status = legStatus.arrived ? ActiveNavigationStatus::arrived
                 : legStatus.offRoute ? ActiveNavigationStatus::offRoute
                                      : ActiveNavigationStatus::tracking;
    }
    emit(state().copyWith({
        .status = status,
        .metrics = metricsFor(leg, e.position, groundSpeed),
        .completedWaypointIndices = std::move(completed),
        .lastPositionUpdate = e.timestamp,
        .isGpsStale = false,
    }));
}

NavigationMetrics ActiveNavigationBloc::metricsFor(int leg, LatLng position, double groundSpeedKt) const
{
    const int n = static_cast<int>(m_routePoints.size());
    if (n < 2 || leg < 0) {
        return NavigationMetrics::empty(clock());
    }
    // Clamped to the last point: with three points, leg 1 runs from 1 to 2, while leg 5 would give
    // 2 for both ends. The leg index stored below is not clamped.
    const int fromIndex = std::min(leg, n - 1);
    const int toIndex = std::min(leg + 1, n - 1);
    const LatLng from = m_routePoints[static_cast<std::size_t>(fromIndex)];
    const LatLng to = m_routePoints[static_cast<std::size_t>(toIndex)];
    NavigationMetrics metrics;
    metrics.nextWaypoint = state().waypoints[static_cast<std::size_t>(toIndex)];
    metrics.distanceToNextNm = NavigationCalculations::calculateDistanceNm(position, to);
    metrics.bearingToNext = NavigationCalculations::calculateBearingDegrees(position, to);
    metrics.crossTrackNm = NavigationCalculations::calculateCrossTrackDistanceNm(position, from, to);
    metrics.legProgress = NavigationCalculations::calculateLegProgress(position, from, to);
    metrics.distanceRemainingNm = NavigationCalculations::calculateRemainingDistanceNm(position, m_routePoints, leg);
    metrics.eteToNext = NavigationCalculations::calculateEte(metrics.distanceToNextNm, groundSpeedKt);
    metrics.eteRemaining = NavigationCalculations::calculateEte(metrics.distanceRemainingNm, groundSpeedKt);
    metrics.currentLegIndex = leg;
    metrics.groundSpeedKts = groundSpeedKt;
    metrics.timestamp = clock().now();
    return metrics;
}

// Moving from leg 0 to leg 1 marks waypoint 1 as passed; on the last leg nothing happens. The
// figures aren't recalculated here: the next fresh fix that gets through the throttle does that,
// using the new leg as its starting point.
void ActiveNavigationBloc::onAdvance()
{
    const int leg = state().metrics.currentLegIndex;
    if (leg >= state().legCount() - 1) {
        return;
    }
    std::vector<int> completed = state().completedWaypointIndices;
    if (std::find(completed.begin(), completed.end(), leg + 1) == completed.end()) {
        completed.push_back(leg + 1);
    }
    emit(state().copyWith({.metrics = state().metrics.copyWith(leg + 1), .completedWaypointIndices = std::move(completed)}));
}

void ActiveNavigationBloc::onGoBack()
{
    const int leg = state().metrics.currentLegIndex;
    if (leg <= 0) {
        return;
    }
    std::vector<int> completed = state().completedWaypointIndices;
    // The start of the leg being left becomes the target again: going back from leg 2 to leg 1
    // unmarks waypoint 2.
    std::erase(completed, leg);
    emit(state().copyWith({.metrics = state().metrics.copyWith(leg - 1), .completedWaypointIndices = std::move(completed)}));
}

} // namespace qm
