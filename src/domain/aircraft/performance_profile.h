#pragma once

#include <QJsonObject>
#include <QString>

namespace qm {

// A named cruise setting of an aircraft (for example a power setting); a flight plan refers to it
// by name.
struct PerformanceProfile {
    QString name;
    double cruiseSpeedKts = 0;
    double fuelBurnGph = 0;
    // The profile a route takes when the pilot picks this aircraft.
    bool isDefault = false;

    // Stricter than the aircraft's own figures: a speed or burn present as anything but a JSON
    // number (a text included) throws JsonFormatError.
    static PerformanceProfile fromJson(const QJsonObject& json);
    // Always all four keys.
    QJsonObject toJson() const;

    PerformanceProfile copyWith(bool isDefault) const;

    bool operator==(const PerformanceProfile&) const = default;
};

} // namespace qm
