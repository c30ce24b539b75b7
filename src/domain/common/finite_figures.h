#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

namespace qm {

// Guards for the performance figures that planning arithmetic divides by or multiplies with: a
// figure that is not a finite number never reaches a result.
namespace finite_figures {

// Present, finite and above 0: usable as a rate, a speed or a divisor.
inline std::optional<double> positive(std::optional<double> value)
{
    return value && std::isfinite(*value) && *value > 0 ? value : std::nullopt;
}

// A figure that is not a finite number counts as absent.
inline std::optional<double> finiteOrNone(std::optional<double> value)
{
    return value && std::isfinite(*value) ? value : std::nullopt;
}

inline double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// round(hours × 60) whole minutes, halves away from zero; clamped far beyond any flight (about
// 1900 years) so that absurd input still converts, and 0 for a value that is not a number.
inline std::chrono::minutes wholeMinutes(double hours)
{
    constexpr double maxMinutes = 1.0e9;
    const double minutes = hours * 60.0;
    if (std::isnan(minutes)) {
        return std::chrono::minutes(0);
    }
    return std::chrono::minutes(std::llround(std::clamp(minutes, -maxMinutes, maxMinutes)));
}

} // namespace finite_figures
} // namespace qm
