#pragma once

#include "domain/navigation/units.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

// The map layers switched on for a new map session.
struct DefaultLayers {
    bool weather = true;
    bool traffic = true;
    bool tfrs = true;
    bool airspace = true;
    bool radar = false;
    bool convective = true;

    // Each key is on only when its value is the boolean true.
    static DefaultLayers fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const DefaultLayers&) const = default;
};

// The pilot's synchronised settings, as the backend holds them.
struct UserPreferences {
    std::optional<QString> id;
    MapStyle mapStyle = MapStyle::vfr;
    DistanceUnits distanceUnits = DistanceUnits::nm;
    AltitudeUnits altitudeUnits = AltitudeUnits::ft;
    SpeedUnits speedUnits = SpeedUnits::kts;
    TemperatureUnits temperatureUnits = TemperatureUnits::c;
    TimeDisplay timeDisplay = TimeDisplay::zulu;
    int defaultWeatherRadiusNm = 50;
    DefaultLayers defaultLayers;
    std::optional<QString> defaultAircraftId;
    std::optional<QDateTime> flightReviewDate;
    std::optional<QDateTime> medicalDate;
    int medicalValidityMonths = 24;
    QDateTime updatedAt;

    // The defaults, updated now.
    static UserPreferences defaults(qint64 nowMs);

    // Reads field by field: a missing, unknown or wrongly typed value gives that field's default
    // and never fails the rest. nowMs stands in for a missing "updatedAt".
    static UserPreferences fromJson(const QJsonObject& json, qint64 nowMs);
    QJsonObject toJson() const;

    struct Changes {
        std::optional<DistanceUnits> distanceUnits;
        std::optional<AltitudeUnits> altitudeUnits;
        std::optional<SpeedUnits> speedUnits;
        std::optional<TemperatureUnits> temperatureUnits;
        std::optional<TimeDisplay> timeDisplay;
        std::optional<QDateTime> flightReviewDate;
        std::optional<QDateTime> medicalDate;
        std::optional<int> medicalValidityMonths;
    };
    // Replaces the given fields; a date cannot be cleared through it.
    UserPreferences copyWith(const Changes& changes) const;

    bool operator==(const UserPreferences&) const = default;
};

} // namespace qm
