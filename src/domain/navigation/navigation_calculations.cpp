#include "domain/navigation/navigation_calculations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace qm {

namespace {

constexpr double kNavigationCalculationsPi = std::numbers::pi;
constexpr double kNavigationCalculationsDegToRad = kNavigationCalculationsPi / 180.0;
constexpr double kNavigationCalculationsRadToDeg = 180.0 / kNavigationCalculationsPi;

// Central angle between two points in radians (haversine).
double centralAngle(LatLng from, LatLng to)
{
    const double phi1 = from.latitude * kNavigationCalculationsDegToRad;
    const double phi2 = to.latitude * kNavigationCalculationsDegToRad;
    const double sinHalfDPhi = std::sin((phi2 - phi1) / 2.0);
    const double sinHalfDLambda = std::sin((to.longitude - from.longitude) * kNavigationCalculationsDegToRad / 2.0);
    const double a = sinHalfDPhi * sinHalfDPhi + std::cos(phi1) * std::cos(phi2) * sinHalfDLambda * sinHalfDLambda;
    return 2.0 * std::atan2(std::sqrt(a), std::sqrt(1.0 - a));
}

// Initial great-circle bearing in radians, in [-π, π].
double bearingRadians(LatLng from, LatLng to)
{
    const double phi1 = from.latitude * kNavigationCalculationsDegToRad;
    const double phi2 = to.latitude * kNavigationCalculationsDegToRad;
    const double deltaLambda = (to.longitude - from.longitude) * kNavigationCalculationsDegToRad;
    return std::atan2(std::sin(deltaLambda) * std::cos(phi2),
        std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(deltaLambda));
}

// A leg's cross-track and along-track distances share the angle from the start and both bearings.
struct LegGeometry {
    double crossTrackNm;
    double alongTrackNm;
};

LegGeometry legGeometry(LatLng position, LatLng legStart, LatLng legEnd)
{
    const double deltaAP = centralAngle(legStart, position);
    const double thetaAP = bearingRadians(legStart, position);
    const double thetaAB = bearingRadians(legStart, legEnd);
    const double crossTrackAngle = std::asin(std::sin(deltaAP) * std::sin(thetaAP - thetaAB));

    // Rounding can push the ratio a hair above 1 when the position lies almost exactly abeam
    // the start; the along-track angle there is 0, not "not a number".
    const double ratio = std::cos(deltaAP) / std::cos(crossTrackAngle);
    const double alongTrackAngle = std::acos(std::clamp(ratio, -1.0, 1.0));

    double h = std::fmod(thetaAP - thetaAB + kNavigationCalculationsPi, 2.0 * kNavigationCalculationsPi);
    if (h < 0.0) {
        h += 2.0 * kNavigationCalculationsPi;
    }
    h = std::abs(h - kNavigationCalculationsPi);
    const double sign = h > kNavigationCalculationsPi / 2.0 ? -1.0 : 1.0;

    const double crossTrackNm = crossTrackAngle * NavigationCalculations::earthRadiusNm;
    return {crossTrackNm, sign * alongTrackAngle * NavigationCalculations::earthRadiusNm};
}

} // namespace

double NavigationCalculations::calculateDistanceNm(LatLng from, LatLng to)
{
    return centralAngle(from, to) * earthRadiusNm;
}

double NavigationCalculations::calculateBearingDegrees(LatLng from, LatLng to)
{
    double degrees = bearingRadians(from, to) * kNavigationCalculationsRadToDeg;
    if (degrees < 0.0) {
        degrees += 360.0;
        // A bearing a hair west of north rounds up to 360 when the turn is added; it is north.
        if (degrees >= 360.0) {
            degrees = 0.0;
        }
    }
    return degrees;
}

double NavigationCalculations::calculateCrossTrackDistanceNm(LatLng position, LatLng legStart, LatLng legEnd)
{
    return legGeometry(position, legStart, legEnd).crossTrackNm;
}

double NavigationCalculations::calculateAlongTrackDistanceNm(LatLng position, LatLng legStart, LatLng legEnd)
{
    return legGeometry(position, legStart, legEnd).alongTrackNm;
}

double NavigationCalculations::calculateLegProgress(LatLng position, LatLng legStart, LatLng legEnd)
{
    const double legLength = calculateDistanceNm(legStart, legEnd);
    if (legLength <= 0.0) {
        return 1.0;
    }
    return std::clamp(calculateAlongTrackDistanceNm(position, legStart, legEnd) / legLength, 0.0, 1.0);
}

double NavigationCalculations::calculateRemainingDistanceNm(
    LatLng position, std::span<const LatLng> routePoints, int legIndex)
{
    if (routePoints.empty() || legIndex < 0) {
        return 0.0;
    }
    const auto n = routePoints.size();
    const auto i = static_cast<std::size_t>(legIndex);
    if (i >= n - 1) {
        return calculateDistanceNm(position, routePoints.back());
    }
    double remaining = calculateDistanceNm(position, routePoints[i + 1]);
    for (std::size_t j = i + 1; j + 1 < n; ++j) {
        remaining += calculateDistanceNm(routePoints[j], routePoints[j + 1]);
    }
    return remaining;
}

std::chrono::seconds NavigationCalculations::calculateEte(double distanceNm, double groundSpeedKt)
{
    // Also catches values that are not a number.
    if (!(groundSpeedKt > 0.0) || !(distanceNm > 0.0)) {
        return std::chrono::seconds(0);
    }
    const double seconds = std::round(distanceNm / groundSpeedKt * 3600.0);
    // A crawl over a huge distance must not overflow the duration.
    constexpr auto kMax = std::numeric_limits<std::chrono::seconds::rep>::max();
    if (!(seconds < static_cast<double>(kMax))) {
        return std::chrono::seconds(kMax);
    }
    return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(seconds));
}

bool NavigationCalculations::isWithinWaypoint(LatLng position, LatLng waypoint)
{
    return calculateDistanceNm(position, waypoint) <= waypointRadiusNm;
}

LegStatus NavigationCalculations::determineLegStatus(
    LatLng position, std::span<const LatLng> routePoints, int currentLegIndex)
{
    const int n = static_cast<int>(routePoints.size());
    if (n == 0) {
        return {false, -1, false};
    }
    if (n == 1) {
        return {isWithinWaypoint(position, routePoints[0]), 0, false};
    }
    if (isWithinWaypoint(position, routePoints[n - 1])) {
        return {true, n - 2, false};
    }

    const int lastLeg = n - 2;
    const int i = std::clamp(currentLegIndex, 0, lastLeg);
    // Reaching the end of the current leg (short of the destination) advances the active leg.
    if (i < lastLeg && isWithinWaypoint(position, routePoints[i + 1])) {
        return {false, i + 1, false};
    }

    int qualifyingLeg = -1;
    double qualifyingCrossTrack = std::numeric_limits<double>::infinity();
    int nearestLeg = -1;
    double nearestCrossTrack = std::numeric_limits<double>::infinity();
    for (int j = i; j <= lastLeg; ++j) {
        const LatLng start = routePoints[j];
        const LatLng end = routePoints[j + 1];
        const LegGeometry geometry = legGeometry(position, start, end);
        const double crossTrack = std::abs(geometry.crossTrackNm);
        const double legLength = calculateDistanceNm(start, end);
        // Strict comparisons keep the earlier leg on a tie.
        if (crossTrack < nearestCrossTrack) {
            nearestLeg = j;
            nearestCrossTrack = crossTrack;
        }
        const bool abeam = geometry.alongTrackNm >= -waypointRadiusNm
            && geometry.alongTrackNm <= legLength + waypointRadiusNm;
        if (abeam && crossTrack < qualifyingCrossTrack) {
            qualifyingLeg = j;
            qualifyingCrossTrack = crossTrack;
        }
    }

    if (qualifyingLeg >= 0) {
        return {false, qualifyingLeg, qualifyingCrossTrack > offRouteThresholdNm};
    }
    if (nearestLeg >= 0) {
        return {false, nearestLeg, nearestCrossTrack > offRouteThresholdNm};
    }
    // Every cross-track distance was not a number (a position that is not a number): stay put.
    return {false, i, false};
}

} // namespace qm
