#include "domain/adsb/traffic.h"

#include <cmath>
#include <numbers>

namespace qm {

namespace {
constexpr int kStaleSeconds = 30;
constexpr double kMinMovingSpeedKt = 5.0;
constexpr double kMaxDeadReckonSeconds = 30.0;
// Knots to degrees of arc per second: 1 NM a minute of latitude, 3600 s an hour.
constexpr double kKnotSecondsPerDegree = 216000.0;
// Near a pole the east-west step would explode; only latitude advances there.
constexpr double kMinCosLatitude = 0.01;
} // namespace

bool Traffic::isStaleAt(const QDateTime& now) const
{
    // secsTo truncates toward zero, as the rule wants.
    return lastUpdate.secsTo(now) > kStaleSeconds;
}

QString Traffic::displayCallsign() const
{
    return callsign && !callsign->isEmpty() ? *callsign : icaoAddress;
}

Traffic Traffic::interpolatedAt(const QDateTime& time) const
{
    if (onGround || groundSpeed < kMinMovingSpeedKt) {
        return *this;
    }
    const double dt = static_cast<double>(lastUpdate.msecsTo(time)) / 1000.0;
    if (!(dt > 0.0) || dt > kMaxDeadReckonSeconds) {
        return *this;
    }
    const double trackRad = track * std::numbers::pi / 180.0;
    const double distDeg = groundSpeed / kKnotSecondsPerDegree * dt;
    const double dLat = std::cos(trackRad) * distDeg;
    const double cosLat = std::cos(std::numbers::pi * position.latitude / 180.0);
    const double dLon = cosLat > kMinCosLatitude ? std::sin(trackRad) * distDeg / cosLat : 0.0;

    Traffic moved = *this;
    moved.position = LatLng{position.latitude + dLat, position.longitude + dLon};
    moved.altitude = altitude + verticalRate / 60.0 * dt;
    return moved;
}

} // namespace qm
