#include "domain/common/axis_ticks.h"

#include <cmath>

namespace qm {
namespace {

constexpr int kMaxTicks = 200;

} // namespace

double AxisTicks::niceStep(double range)
{
    if (!std::isfinite(range) || range <= 0) {
        return 0;
    }
    const double r = range / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(r)));
    const double n = r / magnitude;
    if (n <= 1.5) {
        return magnitude;
    }
    if (n <= 3) {
        return 2 * magnitude;
    }
    if (n <= 7) {
        return 5 * magnitude;
    }
    return 10 * magnitude;
}

std::vector<double> AxisTicks::values(double from, double to, double step)
{
    std::vector<double> values;
    if (!std::isfinite(step) || step <= 0 || !std::isfinite(from) || !std::isfinite(to)) {
        return values;
    }
    // Counted, not accumulated, so that 36.0 + 2 + 2 … stays on the multiples.
    const double first = std::ceil(from / step);
    for (int i = 0; i < kMaxTicks; ++i) {
        const double value = (first + i) * step;
        if (value > to + step * 1e-9) {
            break;
        }
        values.push_back(value);
    }
    return values;
}

} // namespace qm
