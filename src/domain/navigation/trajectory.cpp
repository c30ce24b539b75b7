#include "domain/navigation/trajectory.h"

#include "domain/common/geodesy.h"

#include <cmath>

namespace qm {

std::vector<TrajectoryMark> Trajectory::predict(LatLng position, std::optional<double> groundSpeedKts, std::optional<double> trackDeg)
{
    if (!groundSpeedKts || !trackDeg || !std::isfinite(*groundSpeedKts) || !std::isfinite(*trackDeg) || *groundSpeedKts < 10.0) {
        return {};
    }
    std::vector<TrajectoryMark> marks;
    try {
        for (int seconds : kHorizonsSeconds) {
            const double meters = seconds / 3600.0 * *groundSpeedKts * 1852.0;
            marks.push_back({Geodesy::destinationPoint(position, meters, *trackDeg)});
        }
    } catch (const GeodesyError&) {
        // A position that cannot be computed (not finite) shows no marks rather than wrong ones.
        return {};
    }
    return marks;
}

} // namespace qm
