#include "domain/flight_plan/cruise_altitudes.h"

#include "domain/navigation/wind_calculations.h"

#include <cmath>
#include <numbers>

namespace qm {

std::optional<double> meanCourse(const std::vector<CourseLeg>& legs)
{
    double x = 0;
    double y = 0;
    double total = 0;
    for (const CourseLeg& leg : legs) {
        const double rad = leg.courseDeg * std::numbers::pi / 180.0;
        x += std::cos(rad) * leg.weight;
        y += std::sin(rad) * leg.weight;
        total += leg.weight;
    }
    if (!(total > 0) || std::hypot(x, y) / total < 0.2) {
        return std::nullopt;
    }
    return WindCalculations::normalize(std::atan2(y, x) * 180.0 / std::numbers::pi);
}

std::optional<CruiseHemisphere> hemisphereForCourse(std::optional<double> courseDeg)
{
    if (!courseDeg) {
        return std::nullopt;
    }
    return WindCalculations::normalize(*courseDeg) < 180.0 ? CruiseHemisphere::east : CruiseHemisphere::west;
}

std::vector<int> cruiseAltitudes(std::optional<double> courseDeg, bool isIfr)
{
    const auto hemisphere = hemisphereForCourse(courseDeg);
    std::vector<int> altitudes;
    for (int n = 3; n <= 17; ++n) {
        const bool odd = n % 2 == 1;
        const bool include = odd ? hemisphere != CruiseHemisphere::west : hemisphere != CruiseHemisphere::east;
        if (include) {
            altitudes.push_back(n * 1000 + (isIfr ? 0 : 500));
        }
    }
    return altitudes;
}

} // namespace qm
