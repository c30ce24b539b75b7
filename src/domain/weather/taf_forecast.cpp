/*
 * Converts one change group of a TAF between its JSON object and TafForecast. Both directions use
 * the same key constants, so what toJson writes under a key is what fromJson looks up. Reading is
 * strict and goes through JsonFields, and the weather list gets its own check for each element.
 * Writing turns the times into text with IsoDateTime and the flight category into its stored text.
 */
#include "domain/weather/taf_forecast.h"

#include "domain/common/json_fields.h"

#include <QJsonArray>

namespace qm {

namespace {

// These texts are the JSON format itself: changing one also changes which existing data can be
// read, and for the two times it makes older objects fail.
const QString kTafForecastFromTime = QStringLiteral("fromTime");
const QString kTafForecastToTime = QStringLiteral("toTime");
const QString kTafForecastChangeIndicator = QStringLiteral("changeIndicator");
const QString kTafForecastProbability = QStringLiteral("probability");
const QString kTafForecastWindDir = QStringLiteral("windDirDegrees");
const QString kTafForecastWindSpeed = QStringLiteral("windSpeedKt");
const QString kTafForecastWindGust = QStringLiteral("windGustKt");
const QString kTafForecastShearHeight = QStringLiteral("windShearHeightFt");
const QString kTafForecastShearDir = QStringLiteral("windShearDirDegrees");
const QString kTafForecastShearSpeed = QStringLiteral("windShearSpeedKt");
const QString kTafForecastVisibility = QStringLiteral("visibilityMi");
const QString kTafForecastFlightCategory = QStringLiteral("flightCategory");
const QString kTafForecastClouds = QStringLiteral("clouds");
const QString kTafForecastWeather = QStringLiteral("weatherPhenomena");

} // namespace

TafForecast TafForecast::fromJson(const QJsonObject& json)
{
    const JsonFields fields(json);
    constexpr auto local = IsoDateTime::Zoneless::localTime;

    QStringList weather;
    const QJsonArray weatherArray = fields.array(kTafForecastWeather);
    // Elements are checked one by one so that the error can name the index: a number in second
    // place is reported as "weatherPhenomena"[1].
    for (qsizetype i = 0; i < weatherArray.size(); ++i) {
        if (!weatherArray.at(i).isString()) {
            // Without this check a non-string element would become an empty text, because
            // QJsonValue::toString() returns one for other kinds.
            JsonFields::fail(QStringLiteral("\"weatherPhenomena\"[%1]").arg(i), QStringLiteral("a text"), weatherArray.at(i));
        }
        weather.append(weatherArray.at(i).toString());
    }
    // Read ahead of the result so that flightCategoryFromString runs only on a text that is there;
    // an absent category stays absent.
    const std::optional<QString> category = fields.text(kTafForecastFlightCategory);

    // Designated initializers must follow the declaration order of TafForecast, and they are
    // evaluated in that order. With several bad keys, the weather list is reported first, then the
    // category, then "fromTime".
    return TafForecast{
        .fromTime = fields.requiredTime(kTafForecastFromTime, local),
        .toTime = fields.requiredTime(kTafForecastToTime, local),
        .changeIndicator = fields.text(kTafForecastChangeIndicator),
        .probability = fields.integer(kTafForecastProbability),
        .windDirDegrees = fields.integer(kTafForecastWindDir),
        .windSpeedKt = fields.integer(kTafForecastWindSpeed),
        .windGustKt = fields.integer(kTafForecastWindGust),
        .windShearHeightFt = fields.integer(kTafForecastShearHeight),
        .windShearDirDegrees = fields.integer(kTafForecastShearDir),
        .windShearSpeedKt = fields.integer(kTafForecastShearSpeed),
        .visibilityMi = fields.number(kTafForecastVisibility),
        .flightCategory = category ? std::optional<FlightCategory>(flightCategoryFromString(*category)) : std::nullopt,
        .clouds = fields.objects(kTafForecastClouds, CloudLayer::fromJson),
        .weatherPhenomena = weather,
    };
}

QJsonObject TafForecast::toJson() const
{
    QJsonObject json;
    json.insert(kTafForecastFromTime, IsoDateTime::format(fromTime));
    json.insert(kTafForecastToTime, IsoDateTime::format(toTime));
    insertIfPresent(json, kTafForecastChangeIndicator, changeIndicator);
    insertIfPresent(json, kTafForecastProbability, probability);
    insertIfPresent(json, kTafForecastWindDir, windDirDegrees);
    insertIfPresent(json, kTafForecastWindSpeed, windSpeedKt);
    insertIfPresent(json, kTafForecastWindGust, windGustKt);
    insertIfPresent(json, kTafForecastShearHeight, windShearHeightFt);
    insertIfPresent(json, kTafForecastShearDir, windShearDirDegrees);
    insertIfPresent(json, kTafForecastShearSpeed, windShearSpeedKt);
    insertIfPresent(json, kTafForecastVisibility, visibilityMi);
    // The category is an enum and needs storedText first; when it is absent its key is left out.
    if (flightCategory) {
        json.insert(kTafForecastFlightCategory, storedText(*flightCategory));
    }
    // Clouds and weather are written even when empty, as empty arrays.
    json.insert(kTafForecastClouds, toJsonArray(clouds));
    json.insert(kTafForecastWeather, QJsonArray::fromStringList(weatherPhenomena));
    return json;
}

} // namespace qm
