#pragma once

#include "core/utils/lat_lng.h"

#include <optional>
#include <vector>

namespace qm {

struct TrajectoryMark {
    LatLng position;
    bool operator==(const TrajectoryMark&) const = default;
};

// Where the aircraft will be 2, 5 and 10 minutes ahead on its present track and ground speed.
class Trajectory {
public:
    static constexpr int kHorizonsSeconds[] = {120, 300, 600};

    // Empty when speed or track is missing, not finite, or the speed is below 10 kt.
    static std::vector<TrajectoryMark> predict(LatLng position, std::optional<double> groundSpeedKts, std::optional<double> trackDeg);
};

} // namespace qm
