#pragma once

#include "core/utils/lat_lng.h"

#include <chrono>
#include <span>

namespace qm {

// Where the aircraft stands relative to its route.
struct LegStatus {
    bool arrived = false;
    // Index of the active leg's starting point in the route; -1 when there is no leg.
    int legIndex = -1;
    bool offRoute = false;

    bool operator==(const LegStatus&) const = default;
};

// Great-circle operations on a sphere of radius 3440.065 NM, used by live navigation along a
// route. Pure functions, safe on any thread. They never throw: degenerate input (coincident
// points, a zero-length leg) gives 0 or a value that is not a number, and every comparison
// with such a value is false.
class NavigationCalculations {
public:
    static constexpr double earthRadiusNm = 3440.065;
    // Distance at which a waypoint counts as reached.
    static constexpr double waypointRadiusNm = 0.5;
    // Cross-track distance beyond which the aircraft is off its route.
    static constexpr double offRouteThresholdNm = 5.0;

    // Haversine distance, NM.
    static double calculateDistanceNm(LatLng from, LatLng to);

    // Initial great-circle bearing, degrees in [0, 360).
    static double calculateBearingDegrees(LatLng from, LatLng to);

    // Signed distance from the great circle through the leg, NM: positive right of the course
    // from legStart to legEnd, negative left.
    static double calculateCrossTrackDistanceNm(LatLng position, LatLng legStart, LatLng legEnd);

    // Signed distance from legStart to the point abeam the position, NM; negative when the
    // position lies behind legStart.
    static double calculateAlongTrackDistanceNm(LatLng position, LatLng legStart, LatLng legEnd);

    // Fraction of the leg flown, clamped to [0, 1]; a leg of length 0 gives 1.
    static double calculateLegProgress(LatLng position, LatLng legStart, LatLng legEnd);

    // Distance still to fly from the position: to the end of leg legIndex, then along every
    // following leg. An empty route or a negative index gives 0; an index on or past the last
    // point gives the distance to the last point.
    static double calculateRemainingDistanceNm(LatLng position, std::span<const LatLng> routePoints, int legIndex);

    // Time enroute in whole seconds (halves away from zero); zero for a distance or ground
    // speed of 0 or less, or one that is not a number.
    static std::chrono::seconds calculateEte(double distanceNm, double groundSpeedKt);

    // True when the position is at most 0.5 NM from the waypoint.
    static bool isWithinWaypoint(LatLng position, LatLng waypoint);

    // Arrival, active leg and off-route state of the position. The search starts at the
    // current leg and never moves backwards.
    static LegStatus determineLegStatus(LatLng position, std::span<const LatLng> routePoints, int currentLegIndex);
};

} // namespace qm
