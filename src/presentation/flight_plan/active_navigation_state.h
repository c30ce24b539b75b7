#pragma once

#include "domain/aviation/waypoint.h"
#include "domain/navigation/navigation_metrics.h"
#include "presentation/flight_plan/waypoint_status.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace qm {

class Clock;

// Where the aircraft stands on the route being followed: the status, the live figures of the last
// processed fix and the waypoints already passed.
struct ActiveNavigationState {
    ActiveNavigationStatus status = ActiveNavigationStatus::inactive;
    std::vector<Waypoint> waypoints;
    NavigationMetrics metrics;
    // Indices of waypoints passed, in the order they were passed.
    std::vector<int> completedWaypointIndices;
    // When the last processed fix was taken.
    std::optional<QDateTime> lastPositionUpdate;
    // The last fix offered was too old to use; only a fresh fix clears it.
    bool isGpsStale = false;

    // Nothing followed yet; the empty metrics are stamped with the clock's now.
    static ActiveNavigationState initial(const Clock& clock);

    int waypointCount() const { return static_cast<int>(waypoints.size()); }
    // Waypoints − 1; 0 with fewer than two. Leg i runs from waypoint i to waypoint i + 1.
    int legCount() const { return waypoints.size() < 2 ? 0 : static_cast<int>(waypoints.size()) - 1; }
    // Tracking or off route.
    bool isNavigating() const;
    // Navigating along at least two waypoints with a next waypoint known: the figures may be shown.
    bool hasValidMetrics() const;
    // How a route marker is drawn; every marker is `future` unless navigating.
    WaypointStatus getWaypointStatus(int index) const;

    struct Changes {
        std::optional<ActiveNavigationStatus> status = std::nullopt;
        std::optional<std::vector<Waypoint>> waypoints = std::nullopt;
        std::optional<NavigationMetrics> metrics = std::nullopt;
        std::optional<std::vector<int>> completedWaypointIndices = std::nullopt;
        std::optional<QDateTime> lastPositionUpdate = std::nullopt;
        std::optional<bool> isGpsStale = std::nullopt;
    };
    // Replaces what the changes give and keeps the rest.
    ActiveNavigationState copyWith(Changes changes) const;

    bool operator==(const ActiveNavigationState&) const = default;
};

} // namespace qm
