#pragma once

#include "core/utils/lat_lng.h"
#include "domain/aviation/waypoint.h"

#include <QDateTime>

#include <optional>
#include <variant>
#include <vector>

namespace qm {

// What the active-navigation holder is asked to do; it sends most of these to itself from the
// flight-plan and location holders it watches.

struct StartNavigation {
    std::vector<Waypoint> waypoints;
    bool operator==(const StartNavigation&) const = default;
};
struct StopNavigation {
    bool operator==(const StopNavigation&) const = default;
};
struct PositionUpdated {
    LatLng position;
    std::optional<double> groundSpeed; // knots
    std::optional<double> heading;     // degrees true
    // When the fix was taken.
    QDateTime timestamp;
    bool operator==(const PositionUpdated&) const = default;
};
struct WaypointsUpdated {
    std::vector<Waypoint> waypoints;
    bool operator==(const WaypointsUpdated&) const = default;
};
struct AdvanceToNextWaypoint {
    bool operator==(const AdvanceToNextWaypoint&) const = default;
};
struct GoToPreviousWaypoint {
    bool operator==(const GoToPreviousWaypoint&) const = default;
};
// Kept for senders; ignored (a direct-to is a route edit of the flight-plan holder).
struct DirectTo {
    bool operator==(const DirectTo&) const = default;
};

using ActiveNavigationEvent = std::variant<StartNavigation, StopNavigation, PositionUpdated, WaypointsUpdated, AdvanceToNextWaypoint,
                                           GoToPreviousWaypoint, DirectTo>;

} // namespace qm
