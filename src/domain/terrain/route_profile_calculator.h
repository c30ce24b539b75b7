#pragma once

#include "core/utils/lat_lng.h"
#include "domain/aviation/obstacle.h"
#include "domain/terrain/route_profile.h"

#include <vector>

namespace qm {

// A terrain elevation sampled at a distance along the route.
struct TerrainElevation {
    double distanceNm = 0;
    int elevationFt = 0;
    bool operator==(const TerrainElevation&) const = default;
};

// Assembles a route's vertical profile and finds where terrain and obstacles come within the
// clearance of the planned altitude. Pure and thread-safe.
class RouteProfileCalculator {
public:
    struct Input {
        int arrivalElevationFt = 0;
        int cruiseAltitudeFt = 0;
        int departureElevationFt = 0;
        // The obstacles of the area around the route, in the order to keep them.
        std::vector<Obstacle> obstacles;
        bool terrainComplete = false;
        std::vector<TerrainElevation> terrain;
        // Distance needed to climb from the departure to the cruise altitude, and to descend
        // from it to the arrival, NM.
        double climbDistanceNm = 0;
        double descentDistanceNm = 0;
        std::vector<LatLng> routePoints;
        int clearanceFt = 1000;
        // Obstacles farther from the route than this are left out.
        double corridorHalfWidthNm = 4.0;
    };

    // Fewer than two route points give an empty profile (no distance, samples or obstacles).
    // When climb and descent together exceed the route they are shortened in proportion so that
    // they meet. Negative or non-finite climb and descent distances count as 0.
    static RouteProfile build(const Input& input);

    // The planned altitude at distanceNm (clamped to [0, total]): on the climb line up to the top
    // of climb, on the descent line from the top of descent, the cruise altitude between.
    static double plannedAltitude(int arrivalElevationFt, int cruiseAltitudeFt, int departureElevationFt, double topOfClimbNm,
                                  double topOfDescentNm, double totalDistanceNm, double distanceNm);
};

} // namespace qm
