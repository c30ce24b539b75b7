#pragma once

#include "core/utils/iso_date_time.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

// One SIGMET or AIRMET advisory as the weather API sends it. The area is a GeoJSON geometry kept
// as received.
struct Sigmet {
    QString rawText;
    QDateTime validFrom;
    QDateTime validTo;
    // "SIGMET" or "AIRMET" as received; anything but "SIGMET" (any case) counts as an AIRMET.
    QString sigmetType = QStringLiteral("AIRMET");
    // The hazard code as received: TURB-HI, ICE, IFR, MT_OBSC, CONVECTIVE, ...
    QString hazard = QStringLiteral("UNKNOWN");
    std::optional<QString> severity;
    std::optional<QString> areaId;
    std::optional<QString> fir;
    std::optional<int> altitudeLowFt;
    std::optional<int> altitudeHighFt;
    std::optional<QJsonObject> geometry;
    std::optional<int> movementDirDegrees;
    std::optional<int> movementSpeedKt;

    // Strict: "validFrom" and "validTo" must be ISO-8601 texts (a time without a zone is local
    // time), and every other present key must have its JSON kind (texts, whole numbers, an object
    // for "geometry"). Throws JsonFormatError naming the key. Missing "rawText", "sigmetType" and
    // "hazard" take "", "AIRMET" and "UNKNOWN".
    static Sigmet fromJson(const QJsonObject& json);
    // The inverse: the five required keys always, the others only when set.
    QJsonObject toJson() const;

    bool isSigmet() const { return sigmetType.toUpper() == QLatin1String("SIGMET"); }
    // Strictly inside the validity window: not valid at exactly validFrom or validTo.
    bool isValid(const QDateTime& now) const { return now > validFrom && now < validTo; }
    // The band as flight levels: "SFC-FL120", "FL180-FL240"; only a lower altitude reads
    // "FL180 and above" ("SFC and above" for 0); empty without altitudes.
    QString altitudeDescription() const;
    // "Moving 240° at 25 kt"; empty unless both direction and speed are known.
    QString movementDescription() const;

    bool operator==(const Sigmet&) const = default;
};

} // namespace qm
