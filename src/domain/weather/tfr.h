#pragma once

#include "core/utils/clock.h"
#include "domain/weather/tfr_type.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

// One temporary flight restriction as the weather API sends it; also the element of the TFR disk
// cache. The area is a GeoJSON geometry kept as received, or a circle of radiusNm around the
// centre when there is no geometry.
struct Tfr {
    QString notamNumber = QStringLiteral("UNKNOWN");
    QString facility;
    QDateTime effectiveDate;
    QDateTime expireDate;
    TfrType tfrType = TfrType::unknown;
    std::optional<QString> city;
    std::optional<QString> state;
    int altitudeLowFt = 0;
    int altitudeHighFt = 60000;
    std::optional<double> radiusNm;
    std::optional<double> centerLat;
    std::optional<double> centerLon;
    std::optional<QJsonObject> geometry;
    std::optional<QString> description;

    // Texts must be texts, numbers numbers (altitudes keep their whole part) and "geometry" an
    // object; a value of another kind throws JsonFormatError naming the key. The dates take an
    // ISO-8601 text (local time without a zone) or whole seconds since the epoch; anything else
    // is no date, and a missing "effectiveDate" is the clock's now, a missing "expireDate" 24
    // hours later.
    static Tfr fromJson(const QJsonObject& json, const Clock& clock);
    // All fourteen keys; absent optional fields as null, the type as its label, the dates as
    // ISO-8601 texts in their own zone. fromJson reads it back equal.
    QJsonObject toJson() const;

    // Strictly between the effective and the expiry time.
    bool isActive(const QDateTime& now) const { return now > effectiveDate && now < expireDate; }
    // The end has passed.
    bool isExpired(const QDateTime& now) const { return now >= expireDate; }
    // "SFC - 3000'", "FL180 - FL600": feet below 18,000, flight levels from there up.
    QString altitudeString() const;
    // "City, ST", the city, the state, else the facility (possibly empty).
    QString locationString() const;

    bool operator==(const Tfr&) const = default;
};

} // namespace qm
