#pragma once

#include "core/utils/lat_lng.h"
#include "domain/aircraft/aircraft.h"
#include "domain/terrain/route_profile_calculator.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace qm {

// Terrain elevation in whole feet at a point; none where there is no terrain data. The terrain
// grid's point query fits it.
using ElevationSource = std::function<std::optional<int>(LatLng)>;

// The terrain along a route, as the profile needs it.
struct RouteTerrain {
    // Great-circle length of the route, NM.
    double totalDistanceNm = 0;
    // The samples that had an elevation, in route order.
    std::vector<TerrainElevation> samples;
    // Every sample point had an elevation (and there was at least one).
    bool complete = false;
    // The first and last sample's elevations; 0 where that sample had none.
    int departureElevationFt = 0;
    int arrivalElevationFt = 0;
};

// The climb and descent distances a profile is drawn with, NM.
struct ClimbDescentDistances {
    double climbNm = 0;
    double descentNm = 0;
    bool operator==(const ClimbDescentDistances&) const = default;
};

// Gathers what the vertical route profile is built from: terrain sampled at evenly spaced
// distances along the route and the climb and descent distances. Pure given its elevation
// source.
class RouteTerrainSampler {
public:
    static constexpr int defaultSampleCount = 120;
    // Climb or descent gradient assumed when the aircraft's figures give none.
    static constexpr double fallbackFeetPerNm = 300.0;

    // The sum of the great-circle lengths of the legs, NM.
    static double totalDistanceNm(std::span<const LatLng> route);
    // The point at a distance along the route: interpolated in latitude and longitude on the
    // first leg (of positive length) that reaches it; the last point past the end; the first
    // point before the start. (0, 0) for an empty route.
    static LatLng pointAtDistance(std::span<const LatLng> route, double distanceNm);
    // Elevations at sampleCount distances from the start to the end of the route (both
    // included). An empty source (no terrain loaded) gives no elevations. Fewer than two points
    // give nothing.
    static RouteTerrain sample(std::span<const LatLng> route, const ElevationSource& elevationAt,
                               int sampleCount = defaultSampleCount);
    // From the aircraft's climb and descent figures with the departure as field elevation; a
    // distance that comes out not above 0 (or without an aircraft) is the height to climb or
    // descend at 300 ft per NM, at least 0.
    static ClimbDescentDistances climbDescentDistances(const Aircraft* aircraft, int cruiseAltitudeFt, double totalDistanceNm,
                                                       int departureElevationFt, int arrivalElevationFt);
};

} // namespace qm
