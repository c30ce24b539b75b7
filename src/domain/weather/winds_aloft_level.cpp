#include "domain/weather/winds_aloft_level.h"

#include "domain/common/json_fields.h"

namespace qm {

namespace {

const QString kAltitude = QStringLiteral("altitudeFt");
const QString kWindDir = QStringLiteral("windDirDegrees");
const QString kWindSpeed = QStringLiteral("windSpeedKt");
const QString kTemperature = QStringLiteral("temperatureC");

} // namespace

WindsAloftLevel WindsAloftLevel::fromJson(const QJsonObject& json)
{
    const JsonFields fields(json);
    return WindsAloftLevel{
        .altitudeFt = fields.lenientInt(kAltitude).value_or(0),
        .windDirDegrees = fields.lenientInt(kWindDir),
        .windSpeedKt = fields.lenientInt(kWindSpeed).value_or(0),
        .temperatureC = fields.lenientInt(kTemperature),
    };
}

QJsonObject WindsAloftLevel::toJson() const
{
    QJsonObject json;
    json.insert(kAltitude, altitudeFt);
    insertIfPresent(json, kWindDir, windDirDegrees);
    json.insert(kWindSpeed, windSpeedKt);
    insertIfPresent(json, kTemperature, temperatureC);
    return json;
}

QString WindsAloftLevel::windDescription() const
{
    if (!windDirDegrees) {
        return windSpeedKt <= 5 ? QStringLiteral("L/V") : QStringLiteral("--");
    }
    return QString::number(*windDirDegrees).rightJustified(3, QLatin1Char('0')) + QLatin1Char('@') + QString::number(windSpeedKt);
}

std::optional<QString> WindsAloftLevel::temperatureDescription() const
{
    if (!temperatureC) {
        return std::nullopt;
    }
    const QString sign = *temperatureC >= 0 ? QStringLiteral("+") : QString();
    return sign + QString::number(*temperatureC).rightJustified(2, QLatin1Char('0'));
}

} // namespace qm
