/*
 * Converts an advisory between the weather API's JSON and the Sigmet struct, and words its
 * altitude band and movement for display. Reading insists on the two validity times, gives type
 * and hazard a default, and leaves the remaining details unset when their keys are missing. The
 * two description methods work on those optional numbers, so they first sort out which are known
 * and return an empty text when there is too little to say.
 */
#include "domain/weather/sigmet.h"

#include "domain/common/geo_json_geometry.h"
#include "domain/common/json_fields.h"

#include <cmath>

namespace qm {

namespace {

const QString kSigmetRawText = QStringLiteral("rawText");
const QString kSigmetValidFrom = QStringLiteral("validFrom");
const QString kSigmetValidTo = QStringLiteral("validTo");
const QString kSigmetType = QStringLiteral("sigmetType");
const QString kSigmetHazard = QStringLiteral("hazard");
const QString kSigmetSeverity = QStringLiteral("severity");
const QString kSigmetAreaId = QStringLiteral("areaId");
const QString kSigmetFir = QStringLiteral("fir");
const QString kSigmetAltitudeLow = QStringLiteral("altitudeLowFt");
const QString kSigmetAltitudeHigh = QStringLiteral("altitudeHighFt");
const QString kSigmetGeometry = QStringLiteral("geometry");
const QString kSigmetMovementDir = QStringLiteral("movementDirDegrees");
const QString kSigmetMovementSpeed = QStringLiteral("movementSpeedKt");

// Both ends of the validity window are read by the same zone rule, which isValid() relies on when
// it compares them with the time given.
constexpr auto sigmetLocal = IsoDateTime::Zoneless::localTime;

// Feet to a flight level: hundreds, halves away from zero.
QString sigmetFlightLevel(int feet)
{
    // Dividing by 100.0 keeps the fraction for the rounding: 17950 feet is 179.5 and gives 180,
    // where a whole-number division would give 179.
    return QString::number(std::lround(feet / 100.0));
}

} // namespace

Sigmet Sigmet::fromJson(const QJsonObject& json)
{
    const JsonFields fields(json);
    // The initialisers follow the declaration order of the fields, as C++ requires; a new field
    // needs its place here and a line in toJson().
    return Sigmet{
        .rawText = fields.text(kSigmetRawText).value_or(QString()),
        .validFrom = fields.requiredTime(kSigmetValidFrom, sigmetLocal),
        .validTo = fields.requiredTime(kSigmetValidTo, sigmetLocal),
        .sigmetType = fields.text(kSigmetType).value_or(QStringLiteral("AIRMET")),
        .hazard = fields.text(kSigmetHazard).value_or(QStringLiteral("UNKNOWN")),
        .severity = fields.text(kSigmetSeverity),
        .areaId = fields.text(kSigmetAreaId),
        .fir = fields.text(kSigmetFir),
        .altitudeLowFt = fields.integer(kSigmetAltitudeLow),
        .altitudeHighFt = fields.integer(kSigmetAltitudeHigh),
        .geometry = GeoJsonGeometry::read(fields.value(kSigmetGeometry), kSigmetGeometry),
        .movementDirDegrees = fields.integer(kSigmetMovementDir),
        .movementSpeedKt = fields.integer(kSigmetMovementSpeed),
    };
}

QJsonObject Sigmet::toJson() const
{
    QJsonObject json;
    json.insert(kSigmetRawText, rawText);
    json.insert(kSigmetValidFrom, IsoDateTime::format(validFrom));
    json.insert(kSigmetValidTo, IsoDateTime::format(validTo));
    json.insert(kSigmetType, sigmetType);
    json.insert(kSigmetHazard, hazard);
    // From here on an unset value leaves its key out, so reading the result gives an unset value
    // again.
    insertIfPresent(json, kSigmetSeverity, severity);
    insertIfPresent(json, kSigmetAreaId, areaId);
    insertIfPresent(json, kSigmetFir, fir);
    insertIfPresent(json, kSigmetAltitudeLow, altitudeLowFt);
    insertIfPresent(json, kSigmetAltitudeHigh, altitudeHighFt);
    insertIfPresent(json, kSigmetGeometry, geometry);
    insertIfPresent(json, kSigmetMovementDir, movementDirDegrees);
    insertIfPresent(json, kSigmetMovementSpeed, movementSpeedKt);
    return json;
}

QString Sigmet::altitudeDescription() const
{
    // With this case gone, at least one altitude is known, and the branches below may read the
    // other when one is missing.
    if (!altitudeLowFt && !altitudeHighFt) {
        return {};
    }
    if (!altitudeHighFt) {
        // Only a floor: the advisory reaches up without a stated top.
        return *altitudeLowFt == 0 ? QStringLiteral("SFC and above")
                                   : QStringLiteral("FL") + sigmetFlightLevel(*altitudeLowFt) + QStringLiteral(" and above");
    }
    // A missing lower altitude is taken as the surface, the same as 0: an upper one of 12000 alone
    // gives "SFC-FL120".
    if (!altitudeLowFt || *altitudeLowFt == 0) {
        return QStringLiteral("SFC-FL") + sigmetFlightLevel(*altitudeHighFt);
    }
    // Both are known and the lower is not 0: 18000 and 24000 give "FL180-FL240".
    return QStringLiteral("FL") + sigmetFlightLevel(*altitudeLowFt) + QStringLiteral("-FL") + sigmetFlightLevel(*altitudeHighFt);
}

QString Sigmet::movementDescription() const
{
    // Tests for presence, not for zero: a known speed of 0 still gives a text, ending in "at 0
    // kt".
    if (!movementDirDegrees || !movementSpeedKt) {
        return {};
    }
    return QStringLiteral("Moving %1\u00B0 at %2 kt").arg(*movementDirDegrees).arg(*movementSpeedKt);
}

} // namespace qm
