#include "presentation/location/location_state.h"

#include <cmath>

namespace qm {

std::optional<int> LocationState::headingDegrees() const
{
    if (!heading) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(*heading));
}

std::optional<double> LocationState::mslAltitude() const
{
    if (altitudeIsPressureAltitude) {
        return std::nullopt;
    }
    return altitude;
}

AltitudeBand LocationState::terrainBand() const
{
    const auto metres = mslAltitude();
    return AltitudeBand::fromAltitude(metres ? std::optional<double>(*metres * 3.28084) : std::nullopt);
}

LocationState LocationState::copyWith(const Changes& changes) const
{
    LocationState next = *this;
    const auto replace = [](auto& field, const auto& change) {
        if (change) {
            field = *change;
        }
    };
    replace(next.status, changes.status);
    replace(next.position, changes.position);
    replace(next.altitude, changes.altitude);
    replace(next.speed, changes.speed);
    replace(next.heading, changes.heading);
    replace(next.accuracy, changes.accuracy);
    if (changes.clearVerticalAccuracy) {
        next.verticalAccuracy.reset();
    } else {
        replace(next.verticalAccuracy, changes.verticalAccuracy);
    }
    replace(next.lastUpdate, changes.lastUpdate);
    replace(next.errorMessage, changes.errorMessage);
    replace(next.preferredSource, changes.preferredSource);
    replace(next.activeSource, changes.activeSource);
    replace(next.hasOwnshipGps, changes.hasOwnshipGps);
    replace(next.altitudeIsPressureAltitude, changes.altitudeIsPressureAltitude);
    return next;
}

} // namespace qm
