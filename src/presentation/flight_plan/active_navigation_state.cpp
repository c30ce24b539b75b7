#include "presentation/flight_plan/active_navigation_state.h"

#include "core/utils/clock.h"

#include <algorithm>

namespace qm {

ActiveNavigationState ActiveNavigationState::initial(const Clock& clock)
{
    ActiveNavigationState state;
    state.metrics = NavigationMetrics::empty(clock);
    return state;
}

bool ActiveNavigationState::isNavigating() const
{
    return status == ActiveNavigationStatus::tracking || status == ActiveNavigationStatus::offRoute;
}

bool ActiveNavigationState::hasValidMetrics() const
{
    return isNavigating() && waypoints.size() >= 2 && metrics.nextWaypoint.has_value();
}

WaypointStatus ActiveNavigationState::getWaypointStatus(int index) const
{
    if (!isNavigating()) {
        return WaypointStatus::future;
    }
    if (std::find(completedWaypointIndices.begin(), completedWaypointIndices.end(), index) != completedWaypointIndices.end()) {
        return WaypointStatus::completed;
    }
    if (index == metrics.currentLegIndex + 1) {
        return WaypointStatus::next;
    }
    return WaypointStatus::future;
}

ActiveNavigationState ActiveNavigationState::copyWith(Changes changes) const
{
    ActiveNavigationState next = *this;
    if (changes.status) {
        next.status = *changes.status;
    }
    if (changes.waypoints) {
        next.waypoints = std::move(*changes.waypoints);
    }
    if (changes.metrics) {
        next.metrics = std::move(*changes.metrics);
    }
    if (changes.completedWaypointIndices) {
        next.completedWaypointIndices = std::move(*changes.completedWaypointIndices);
    }
    if (changes.lastPositionUpdate) {
        next.lastPositionUpdate = std::move(changes.lastPositionUpdate);
    }
    if (changes.isGpsStale) {
        next.isGpsStale = *changes.isGpsStale;
    }
    return next;
}

} // namespace qm
