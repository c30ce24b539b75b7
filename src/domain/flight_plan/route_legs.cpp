/*
 * Works out the distance, course and wind of route legs, putting a usable value where a
 * calculation fails, so that callers can add up and display the results without checking each one.
 */
#include "domain/flight_plan/route_legs.h"

#include "domain/common/geodesy.h"
#include "domain/navigation/navigation_calculations.h"

#include <cmath>

namespace qm {
double RouteLegs::distanceNm(LatLng from, LatLng to)
{
    try {
        return Geodesy::distanceNm(from, to);
    } catch (const GeodesyError&) {
        // A pair the geodesy cannot solve counts as 0 NM. The leg keeps its place in the list, so
        // entry i still joins waypoints i and i + 1.
        return 0.0;
    }
}

std::vector<double> RouteLegs::distancesNm(std::span<const Waypoint> waypoints)
{
    std::vector<double> distances;
    // This has to come before the reserve: the size is unsigned, and for an empty route size() - 1
    // would wrap to a huge count.
    if (waypoints.size() < 2) {
        return distances;
    }
    distances.reserve(waypoints.size() - 1);
    for (std::size_t i = 0; i + 1 < waypoints.size(); ++i) {
        distances.push_back(distanceNm(waypoints[i].location, waypoints[i + 1].location));
    }
    return distances;
}

double RouteLegs::totalDistanceNm(std::span<const Waypoint> waypoints)
{
    double total = 0.0;
    // Adding 1 to i, instead of taking 1 from the unsigned size, makes the loop end at once for an
    // empty route.
    for (std::size_t i = 0; i + 1 < waypoints.size(); ++i) {
        total += distanceNm(waypoints[i].location, waypoints[i + 1].location);
    }
    return total;
}

double RouteLegs::trueCourse(LatLng from, LatLng to)
{
    const double course = NavigationCalculations::calculateBearingDegrees(from, to);
    return std::isfinite(course) ? course : 0.0;
}

LegWind RouteLegs::forecastWind(const WindsAloftForecast& forecast, int altitudeFt)
{
    const std::optional<WindsAloftLevel> level = forecast.getWindAtAltitude(altitudeFt);
    // A negative speed is treated like a missing level: no wind known.
    if (!level || level->windSpeedKt < 0) {
        return {};
    }
    if (!level->windDirDegrees) {
        if (level->isLightAndVariable()) {
            // Light and variable is a known speed of 0 without a direction, which differs from the
            // empty result below, where the wind is unknown.
            return {std::nullopt, 0.0};
        }
        return {};
    }
    return {static_cast<double>(*level->windDirDegrees), static_cast<double>(level->windSpeedKt)};
}

} // namespace qm
