#include "domain/weather/taf_forecast.h"

#include "domain/common/json_fields.h"

#include <QJsonArray>

namespace qm {

namespace {

const QString kFromTime = QStringLiteral("fromTime");
const QString kToTime = QStringLiteral("toTime");
const QString kChangeIndicator = QStringLiteral("changeIndicator");
const QString kProbability = QStringLiteral("probability");
const QString kWindDir = QStringLiteral("windDirDegrees");
const QString kWindSpeed = QStringLiteral("windSpeedKt");
const QString kWindGust = QStringLiteral("windGustKt");
const QString kShearHeight = QStringLiteral("windShearHeightFt");
const QString kShearDir = QStringLiteral("windShearDirDegrees");
const QString kShearSpeed = QStringLiteral("windShearSpeedKt");
const QString kVisibility = QStringLiteral("visibilityMi");
const QString kFlightCategory = QStringLiteral("flightCategory");
const QString kClouds = QStringLiteral("clouds");
const QString kWeather = QStringLiteral("weatherPhenomena");

} // namespace

TafForecast TafForecast::fromJson(const QJsonObject& json)
{
    const JsonFields fields(json);
    constexpr auto local = IsoDateTime::Zoneless::localTime;

    QStringList weather;
    const QJsonArray weatherArray = fields.array(kWeather);
    for (qsizetype i = 0; i < weatherArray.size(); ++i) {
        if (!weatherArray.at(i).isString()) {
            JsonFields::fail(QStringLiteral("\"weatherPhenomena\"[%1]").arg(i), QStringLiteral("a text"), weatherArray.at(i));
        }
        weather.append(weatherArray.at(i).toString());
    }
    const std::optional<QString> category = fields.text(kFlightCategory);

    return TafForecast{
        .fromTime = fields.requiredTime(kFromTime, local),
        .toTime = fields.requiredTime(kToTime, local),
        .changeIndicator = fields.text(kChangeIndicator),
        .probability = fields.integer(kProbability),
        .windDirDegrees = fields.integer(kWindDir),
        .windSpeedKt = fields.integer(kWindSpeed),
        .windGustKt = fields.integer(kWindGust),
        .windShearHeightFt = fields.integer(kShearHeight),
        .windShearDirDegrees = fields.integer(kShearDir),
        .windShearSpeedKt = fields.integer(kShearSpeed),
        .visibilityMi = fields.number(kVisibility),
        .flightCategory = category ? std::optional<FlightCategory>(FlightCategory::fromString(*category)) : std::nullopt,
        .clouds = fields.objects(kClouds, CloudLayer::fromJson),
        .weatherPhenomena = weather,
    };
}

QJsonObject TafForecast::toJson() const
{
    QJsonObject json;
    json.insert(kFromTime, IsoDateTime::format(fromTime));
    json.insert(kToTime, IsoDateTime::format(toTime));
    insertIfPresent(json, kChangeIndicator, changeIndicator);
    insertIfPresent(json, kProbability, probability);
    insertIfPresent(json, kWindDir, windDirDegrees);
    insertIfPresent(json, kWindSpeed, windSpeedKt);
    insertIfPresent(json, kWindGust, windGustKt);
    insertIfPresent(json, kShearHeight, windShearHeightFt);
    insertIfPresent(json, kShearDir, windShearDirDegrees);
    insertIfPresent(json, kShearSpeed, windShearSpeedKt);
    insertIfPresent(json, kVisibility, visibilityMi);
    if (flightCategory) {
        json.insert(kFlightCategory, flightCategory->code());
    }
    json.insert(kClouds, toJsonArray(clouds));
    json.insert(kWeather, QJsonArray::fromStringList(weatherPhenomena));
    return json;
}

} // namespace qm
