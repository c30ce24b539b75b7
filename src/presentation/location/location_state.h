#pragma once

#include "core/utils/lat_lng.h"
#include "domain/terrain/altitude_band.h"
#include "presentation/location/gps_source.h"
#include "presentation/location/location_status.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// The aircraft's position as the whole application sees it, in the same units whatever the
// source: metres, metres per second, degrees.
struct LocationState {
    LocationStatus status = LocationStatus::initial;
    std::optional<LatLng> position;
    std::optional<double> altitude;         // metres; see altitudeIsPressureAltitude
    std::optional<double> speed;            // metres per second over ground
    std::optional<double> heading;          // degrees true
    std::optional<double> accuracy;         // horizontal, metres
    std::optional<double> verticalAccuracy; // metres
    std::optional<QDateTime> lastUpdate;
    std::optional<QString> errorMessage;
    GpsSource preferredSource = GpsSource::device;
    GpsSource activeSource = GpsSource::device;
    bool hasOwnshipGps = false; // own-ship reports are arriving
    // The altitude is the receiver's pressure altitude (standard atmosphere, 29.92 inHg), not a
    // height above sea level: it can be hundreds of feet off the true altitude.
    bool altitudeIsPressureAltitude = false;

    // The heading rounded to the nearest whole degree (halves away from zero).
    std::optional<int> headingDegrees() const;
    // The altitude above mean sea level, for anything that compares it with terrain or
    // obstacles: absent when the altitude is a pressure altitude.
    std::optional<double> mslAltitude() const;
    // The band the terrain layer colours against: from the altitude above sea level only, so a
    // pressure altitude gives the neutral band rather than misleading terrain colours.
    AltitudeBand terrainBand() const;

    struct Changes {
        std::optional<LocationStatus> status = std::nullopt;
        std::optional<LatLng> position = std::nullopt;
        std::optional<double> altitude = std::nullopt;
        std::optional<double> speed = std::nullopt;
        std::optional<double> heading = std::nullopt;
        std::optional<double> accuracy = std::nullopt;
        std::optional<double> verticalAccuracy = std::nullopt;
        std::optional<QDateTime> lastUpdate = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        std::optional<GpsSource> preferredSource = std::nullopt;
        std::optional<GpsSource> activeSource = std::nullopt;
        std::optional<bool> hasOwnshipGps = std::nullopt;
        std::optional<bool> altitudeIsPressureAltitude = std::nullopt;
        bool clearVerticalAccuracy = false; // the one field a copy can empty
    };
    // Replaces what the changes give and keeps the rest.
    LocationState copyWith(const Changes& changes) const;

    bool operator==(const LocationState&) const = default;
};

} // namespace qm
