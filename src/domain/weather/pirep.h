#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// One pilot report as the weather API sends it, already decoded into fields.
struct Pirep {
    QString rawText;
    QDateTime receiptTime;
    std::optional<QDateTime> observationTime;
    double latitude = 0.0;
    double longitude = 0.0;
    std::optional<int> altitudeFt;
    std::optional<QString> aircraftType;
    // "UA" routine, "UUA" urgent.
    QString reportType = QStringLiteral("UA");
    std::optional<double> flightVisibilityMi;
    std::optional<QString> turbulenceIntensity;
    std::optional<QString> turbulenceType;
    std::optional<int> turbulenceBaseFt;
    std::optional<int> turbulenceTopFt;
    std::optional<QString> icingIntensity;
    std::optional<QString> icingType;
    std::optional<int> icingBaseFt;
    std::optional<int> icingTopFt;
    QStringList weatherPhenomena;
    std::optional<QString> skyCover;
    std::optional<int> ceilingFt;

    // Strict: "receiptTime" must be an ISO-8601 text, "observationTime" one when present (a time
    // without a zone is local time); every other present key must have its JSON kind (numbers for
    // the position and visibility, whole numbers for heights, an array of texts for
    // "weatherPhenomena"). Throws JsonFormatError naming the key.
    static Pirep fromJson(const QJsonObject& json);
    // The inverse: "rawText", "receiptTime", "latitude", "longitude", "reportType" and
    // "weatherPhenomena" always, the others only when set.
    QJsonObject toJson() const;

    // Exactly "UUA".
    bool isUrgent() const { return reportType == QLatin1String("UUA"); }
    // Present and not empty; "NEG" counts (the pilot reported on it).
    bool hasTurbulence() const { return turbulenceIntensity && !turbulenceIntensity->isEmpty(); }
    bool hasIcing() const { return icingIntensity && !icingIntensity->isEmpty(); }
    // When the report was made: the observation, else the receipt.
    QDateTime reportTime() const { return observationTime.value_or(receiptTime); }

    bool operator==(const Pirep&) const = default;
};

} // namespace qm
