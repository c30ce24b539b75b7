#pragma once

#include "core/utils/lat_lng.h"
#include "domain/aviation/waypoint.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <optional>
#include <span>
#include <vector>

namespace qm {

// A forecast wind as the route figures use it. Both absent: no wind known. Speed 0 without a
// direction: light and variable. Degrees true (from), knots.
struct LegWind {
    std::optional<double> direction;
    std::optional<double> speed;

    // A wind that changes the ground speed: a direction and a speed above 0.
    bool isEffective() const { return direction && speed && *speed > 0; }
    bool operator==(const LegWind&) const = default;
};

// The legs of a planned route as its length, time enroute and navigation log measure them. Pure
// functions, safe on any thread; none throws and none returns a value that is not a number.
class RouteLegs {
public:
    // Ellipsoidal (WGS-84) length in whole metres divided by 1852; a computation that fails
    // (nearly antipodal points, a position that is not a number) counts as 0.
    static double distanceNm(LatLng from, LatLng to);
    // The lengths of the legs between consecutive waypoints; empty for fewer than two.
    static std::vector<double> distancesNm(std::span<const Waypoint> waypoints);
    // Their sum; 0 for fewer than two waypoints.
    static double totalDistanceNm(std::span<const Waypoint> waypoints);

    // Initial great-circle true course, degrees in [0, 360).
    static double trueCourse(LatLng from, LatLng to);

    // The forecast wind at the altitude. A level without direction is light and variable at 5 kt
    // or less (speed 0) and unknown above that: an unknown direction is never guessed. A negative
    // speed counts as unknown too.
    static LegWind forecastWind(const WindsAloftForecast& forecast, int altitudeFt);
};

} // namespace qm
