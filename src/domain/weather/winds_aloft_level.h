#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

// Wind and temperature forecast at one altitude of a winds-aloft forecast.
struct WindsAloftLevel {
    int altitudeFt = 0;
    // Degrees true the wind blows from; nullopt for no direction (light and variable, or missing).
    std::optional<int> windDirDegrees;
    int windSpeedKt = 0;
    // Whole degrees Celsius.
    std::optional<int> temperatureC;

    // Lenient integers; absent "altitudeFt" and "windSpeedKt" read as 0.
    static WindsAloftLevel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    // No direction with a speed above 5 kt: the wind is unknown, not light.
    bool isMissing() const { return !windDirDegrees && windSpeedKt > 5; }
    // No direction with 5 kt or less.
    bool isLightAndVariable() const { return !windDirDegrees && windSpeedKt <= 5; }
    // "L/V", "--" when missing, or direction "@" speed: 270@35, 005@8.
    QString windDescription() const;
    // "+05", "+00", "-5", "-12"; nullopt without a temperature.
    std::optional<QString> temperatureDescription() const;

    bool operator==(const WindsAloftLevel&) const = default;
};

} // namespace qm
