#pragma once

#include <vector>

namespace qm {

// Round values for the ticks and grid lines of a chart axis.
class AxisTicks {
public:
    // A round step (1, 2 or 5 times a power of ten) for about five ticks over the range; 0 for a
    // range that is not a positive finite number.
    static double niceStep(double range);
    // The multiples of the step from the first at or above `from` up to `to` (at most 200); none
    // when the step is not positive and finite.
    static std::vector<double> values(double from, double to, double step);
};

} // namespace qm
