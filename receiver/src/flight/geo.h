#pragma once

#include "core/utils/lat_lng.h"
#include "domain/navigation/navigation_calculations.h"

#include <cmath>
#include <numbers>

namespace qm::receiver {

// The point at a distance along a great-circle bearing from a start, on the sphere the
// application's navigation uses.
inline LatLng destinationPoint(LatLng from, double bearingDeg, double distanceNm)
{
    constexpr double rad = std::numbers::pi / 180.0;
    const double delta = distanceNm / NavigationCalculations::earthRadiusNm;
    const double phi1 = from.latitude * rad;
    const double lambda1 = from.longitude * rad;
    const double theta = bearingDeg * rad;
    const double phi2 = std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
    const double lambda2 = lambda1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                                std::cos(delta) - std::sin(phi1) * std::sin(phi2));
    double longitude = lambda2 / rad;
    longitude = std::fmod(longitude + 540.0, 360.0) - 180.0;
    return {phi2 / rad, longitude};
}

inline double normalizedDegrees(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

// Signed smallest turn from one heading to another, in (-180, 180].
inline double turnDegrees(double from, double to)
{
    double d = normalizedDegrees(to - from);
    return d > 180.0 ? d - 360.0 : d;
}

} // namespace qm::receiver
