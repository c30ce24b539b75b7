#pragma once

#include "core/utils/lat_lng_bounds.h"

#include <optional>

namespace qm {

// Turns the visible map area into the box a wind grid is asked for: cut to the coverage
// (20..55 N, 134..60 W), grown and snapped to round steps so neighbouring views share a request.
class WindGridCoverage {
public:
    static constexpr double kSouth = 20.0;
    static constexpr double kNorth = 55.0;
    static constexpr double kWest = -134.0;
    static constexpr double kEast = -60.0;

    // The box cut to the coverage; none when nothing is left.
    static std::optional<LatLngBounds> clampToCoverage(const LatLngBounds& box);
    // Grown by 60 % of its height and width on each side (held to the world).
    static LatLngBounds pad(const LatLngBounds& box);
    // Padded, its edges moved outwards to multiples of a round step, held inside the coverage.
    static LatLngBounds padSnapped(const LatLngBounds& box);
    // The round step (0.25..20 degrees) for a span: 1, 2 or 5 times a power of ten.
    static double niceStep(double span);
};

} // namespace qm
