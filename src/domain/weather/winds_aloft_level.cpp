/*
 * Reads, writes and words one level of a winds-aloft forecast. The optional direction carries
 * meaning together with the speed, so the JSON methods keep an absent direction apart from 0
 * degrees, while an absent altitude or speed becomes 0.
 */
#include "domain/weather/winds_aloft_level.h"

#include "domain/common/json_fields.h"

namespace qm {

namespace {

const QString kWindsAloftLevelAltitude = QStringLiteral("altitudeFt");
const QString kWindsAloftLevelWindDir = QStringLiteral("windDirDegrees");
const QString kWindsAloftLevelWindSpeed = QStringLiteral("windSpeedKt");
const QString kWindsAloftLevelTemperature = QStringLiteral("temperatureC");

} // namespace

WindsAloftLevel WindsAloftLevel::fromJson(const QJsonObject& json)
{
    const JsonFields fields(json);
    return WindsAloftLevel{
        .altitudeFt = fields.lenientInt(kWindsAloftLevelAltitude).value_or(0),
        .windDirDegrees = fields.lenientInt(kWindsAloftLevelWindDir),
        .windSpeedKt = fields.lenientInt(kWindsAloftLevelWindSpeed).value_or(0),
        .temperatureC = fields.lenientInt(kWindsAloftLevelTemperature),
    };
}

QJsonObject WindsAloftLevel::toJson() const
{
    QJsonObject json;
    json.insert(kWindsAloftLevelAltitude, altitudeFt);
    insertIfPresent(json, kWindsAloftLevelWindDir, windDirDegrees);
    json.insert(kWindsAloftLevelWindSpeed, windSpeedKt);
    insertIfPresent(json, kWindsAloftLevelTemperature, temperatureC);
    return json;
}

QString WindsAloftLevel::windDescription() const
{
    // The 5 kt limit must stay the same as in isMissing and isLightAndVariable, or the text would
    // contradict them.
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
    // Only the plus sign is added here; a minus comes with the number and counts towards the width
    // of two, so 5 gives "+05" but -5 stays "-5".
    const QString sign = *temperatureC >= 0 ? QStringLiteral("+") : QString();
    return sign + QString::number(*temperatureC).rightJustified(2, QLatin1Char('0'));
}

} // namespace qm
