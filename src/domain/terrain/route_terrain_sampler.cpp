#include "domain/terrain/route_terrain_sampler.h"

#include "domain/flight_plan/flight_profile_calculator.h"
#include "domain/navigation/navigation_calculations.h"

#include <algorithm>
#include <cmath>

namespace qm {

double RouteTerrainSampler::totalDistanceNm(std::span<const LatLng> route)
{
    double total = 0;
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
        total += NavigationCalculations::calculateDistanceNm(route[i], route[i + 1]);
    }
    return total;
}

LatLng RouteTerrainSampler::pointAtDistance(std::span<const LatLng> route, double distanceNm)
{
    if (route.empty()) {
        return {};
    }
    double start = 0;
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
        const LatLng a = route[i];
        const LatLng b = route[i + 1];
        const double length = NavigationCalculations::calculateDistanceNm(a, b);
        if (!(length > 0)) {
            continue;
        }
        if (start + length >= distanceNm) {
            const double f = std::clamp((distanceNm - start) / length, 0.0, 1.0);
            // The short way round, so a leg across the antimeridian stays on it.
            const double deltaLon = std::remainder(b.longitude - a.longitude, 360.0);
            const double lon = std::remainder(a.longitude + deltaLon * f, 360.0);
            return {a.latitude + (b.latitude - a.latitude) * f, lon};
        }
        start += length;
    }
    return route.back();
}

RouteTerrain RouteTerrainSampler::sample(std::span<const LatLng> route, const ElevationSource& elevationAt, int sampleCount)
{
    RouteTerrain terrain;
    if (route.size() < 2 || sampleCount < 1) {
        return terrain;
    }
    terrain.totalDistanceNm = totalDistanceNm(route);
    terrain.complete = true;
    const int last = sampleCount - 1;
    for (int j = 0; j < sampleCount; ++j) {
        // The last sample lies exactly at the end (j / last is 1 there).
        const double distance = last > 0 ? terrain.totalDistanceNm * j / last : 0.0;
        const std::optional<int> elevation = elevationAt ? elevationAt(pointAtDistance(route, distance)) : std::nullopt;
        if (!elevation) {
            terrain.complete = false;
            continue;
        }
        terrain.samples.push_back({distance, *elevation});
        if (j == 0) {
            terrain.departureElevationFt = *elevation;
        }
        if (j == last) {
            terrain.arrivalElevationFt = *elevation;
        }
    }
    return terrain;
}

ClimbDescentDistances RouteTerrainSampler::climbDescentDistances(const Aircraft* aircraft, int cruiseAltitudeFt, double totalDistanceNm,
                                                                 int departureElevationFt, int arrivalElevationFt)
{
    ClimbDescentDistances d;
    if (aircraft) {
        const FlightProfileResult profile = FlightProfileCalculator::compute(*aircraft, cruiseAltitudeFt, totalDistanceNm, departureElevationFt);
        d.climbNm = profile.climbDistanceNm;
        d.descentNm = profile.descentDistanceNm;
    }
    if (!(d.climbNm > 0)) {
        d.climbNm = std::max(static_cast<double>(cruiseAltitudeFt) - departureElevationFt, 0.0) / fallbackFeetPerNm;
    }
    if (!(d.descentNm > 0)) {
        d.descentNm = std::max(static_cast<double>(cruiseAltitudeFt) - arrivalElevationFt, 0.0) / fallbackFeetPerNm;
    }
    return d;
}

} // namespace qm
