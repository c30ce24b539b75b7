#include "domain/terrain/route_profile.h"

#include "domain/terrain/route_profile_calculator.h"

#include <algorithm>

namespace qm {

double RouteProfile::plannedAltitudeAt(double distanceNm) const
{
    return RouteProfileCalculator::plannedAltitude(arrivalElevationFt, cruiseAltitudeFt, departureElevationFt, topOfClimbNm,
                                                   topOfDescentNm, totalDistanceNm, distanceNm);
}

int RouteProfile::conflictCount() const
{
    return static_cast<int>(std::count_if(obstacles.begin(), obstacles.end(), [](const ProfileObstacle& o) { return o.conflict; }));
}

bool RouteProfile::terrainConflict() const
{
    return std::any_of(samples.begin(), samples.end(), [](const TerrainProfileSample& s) { return s.conflict; });
}

} // namespace qm
