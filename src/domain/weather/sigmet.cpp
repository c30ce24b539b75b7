#include "domain/weather/sigmet.h"

#include "domain/common/json_fields.h"

namespace qm {

namespace {

const QString kRawText = QStringLiteral("rawText");
const QString kValidFrom = QStringLiteral("validFrom");
const QString kValidTo = QStringLiteral("validTo");
const QString kSigmetType = QStringLiteral("sigmetType");
const QString kHazard = QStringLiteral("hazard");
const QString kSeverity = QStringLiteral("severity");
const QString kAreaId = QStringLiteral("areaId");
const QString kFir = QStringLiteral("fir");
const QString kAltitudeLow = QStringLiteral("altitudeLowFt");
const QString kAltitudeHigh = QStringLiteral("altitudeHighFt");
const QString kGeometry = QStringLiteral("geometry");
const QString kMovementDir = QStringLiteral("movementDirDegrees");
const QString kMovementSpeed = QStringLiteral("movementSpeedKt");

constexpr auto local = IsoDateTime::Zoneless::localTime;

} // namespace

Sigmet Sigmet::fromJson(const QJsonObject& json)
{
    const JsonFields fields(json);
    return Sigmet{
        .rawText = fields.text(kRawText).value_or(QString()),
        .validFrom = fields.requiredTime(kValidFrom, local),
        .validTo = fields.requiredTime(kValidTo, local),
        .sigmetType = fields.text(kSigmetType).value_or(QStringLiteral("AIRMET")),
        .hazard = fields.text(kHazard).value_or(QStringLiteral("UNKNOWN")),
        .severity = fields.text(kSeverity),
        .areaId = fields.text(kAreaId),
        .fir = fields.text(kFir),
        .altitudeLowFt = fields.integer(kAltitudeLow),
        .altitudeHighFt = fields.integer(kAltitudeHigh),
        .geometry = fields.objectValue(kGeometry),
        .movementDirDegrees = fields.integer(kMovementDir),
        .movementSpeedKt = fields.integer(kMovementSpeed),
    };
}

QJsonObject Sigmet::toJson() const
{
    QJsonObject json;
    json.insert(kRawText, rawText);
    json.insert(kValidFrom, IsoDateTime::format(validFrom));
    json.insert(kValidTo, IsoDateTime::format(validTo));
    json.insert(kSigmetType, sigmetType);
    json.insert(kHazard, hazard);
    insertIfPresent(json, kSeverity, severity);
    insertIfPresent(json, kAreaId, areaId);
    insertIfPresent(json, kFir, fir);
    insertIfPresent(json, kAltitudeLow, altitudeLowFt);
    insertIfPresent(json, kAltitudeHigh, altitudeHighFt);
    insertIfPresent(json, kGeometry, geometry);
    insertIfPresent(json, kMovementDir, movementDirDegrees);
    insertIfPresent(json, kMovementSpeed, movementSpeedKt);
    return json;
}

} // namespace qm
