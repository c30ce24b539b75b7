/*
 * Converts a station's winds-aloft forecast between API JSON, cache row and struct, and
 * interpolates the wind between its levels. fromJson and toJson share the key constants below,
 * while fromMap and toMap use their own column names, so a renamed field has to be changed in both
 * pairs. The validity window is brought to UTC on reading; validTime and basedOn are kept as
 * parsed. getWindAtAltitude works only on the levels in memory and relies on WindsAloftLevel to
 * tell a missing wind from a light one.
 */
#include "domain/weather/winds_aloft_forecast.h"

#include "core/utils/iso_date_time.h"
#include "domain/common/json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

const QString kWindsAloftForecastStationId = QStringLiteral("stationId");
const QString kWindsAloftForecastLatitude = QStringLiteral("latitude");
const QString kWindsAloftForecastLongitude = QStringLiteral("longitude");
const QString kWindsAloftForecastValidTime = QStringLiteral("validTime");
const QString kWindsAloftForecastBasedOn = QStringLiteral("basedOn");
const QString kWindsAloftForecastLevels = QStringLiteral("levels");
const QString kWindsAloftForecastForecastPeriod = QStringLiteral("forecastPeriod");
const QString kWindsAloftForecastValidFrom = QStringLiteral("validFrom");
const QString kWindsAloftForecastValidTo = QStringLiteral("validTo");

// Used for JSON and cache rows alike, so that a time without a zone means the same moment from
// either source.
constexpr auto windsAloftForecastLocal = IsoDateTime::Zoneless::localTime;

// Halves away from zero; the values are bounded by the two ints they lie between.
int roundToInt(double value) { return static_cast<int>(std::round(value)); }

// Missing and unparsable text both end as nullopt, so a bad window does not reject the whole
// forecast.
std::optional<QDateTime> lenientUtc(const JsonFields& fields, const QString& key)
{
    const std::optional<QString> text = fields.textForm(key);
    if (!text) {
        return std::nullopt;
    }
    const std::optional<QDateTime> parsed = IsoDateTime::parse(*text, windsAloftForecastLocal);
    return parsed ? std::optional<QDateTime>(parsed->toUTC()) : std::nullopt;
}

// Stricter than lenientUtc: only an absent time is replaced by the clock, while text that is
// present but unreadable throws. The last line depends on that, since it dereferences parsed
// without another test.
QDateTime windsAloftForecastTimeOrNow(const JsonFields& fields, const QString& key, const Clock& clock)
{
    const std::optional<QString> text = fields.textForm(key);
    if (!text) {
        return clock.now().toLocalTime();
    }
    const std::optional<QDateTime> parsed = IsoDateTime::parse(*text, windsAloftForecastLocal);
    if (!parsed) {
        JsonFields::fail(QLatin1Char('"') + key + QLatin1Char('"'), QStringLiteral("an ISO-8601 time"), fields.value(key));
    }
    return *parsed;
}

// From d1 at t = 0 to d2 at t = 1 along the shorter turn. Opposite directions turn clockwise when
// d2 - d1 is +180 and counter-clockwise when it is -180.
int interpolateDirection(int d1, int d2, double t)
{
    // The double modulo brings negative input into 0..359 as well: -10 becomes 350.
    const double a = ((d1 % 360) + 360) % 360;
    const double b = ((d2 % 360) + 360) % 360;
    // From 350 to 10 the raw difference is -340, which becomes +20, so the turn passes through
    // north instead of running back through south.
    double delta = b - a;
    if (delta > 180.0) {
        delta -= 360.0;
    } else if (delta < -180.0) {
        delta += 360.0;
    }
    // Going past north needs one more wrap: 350 + 20 * 0.5 = 360 becomes 0. Rounding comes after
    // the wrap, so 359.6 is returned as 360, not 0.
    double r = a + delta * t;
    if (r < 0.0) {
        r += 360.0;
    } else if (r >= 360.0) {
        r -= 360.0;
    }
    return roundToInt(r);
}

} // namespace

// Only the times and the levels can reject an item here; a missing station becomes empty text and
// missing coordinates become 0.
WindsAloftForecast WindsAloftForecast::fromJson(const QJsonObject& json, const Clock& clock)
{
    const JsonFields fields(json);
    return WindsAloftForecast{
        .stationId = fields.textForm(kWindsAloftForecastStationId).value_or(QString()),
        .location = LatLng{fields.lenientDouble(kWindsAloftForecastLatitude).value_or(0.0), fields.lenientDouble(kWindsAloftForecastLongitude).value_or(0.0)},
        .validTime = windsAloftForecastTimeOrNow(fields, kWindsAloftForecastValidTime, clock),
        .basedOn = windsAloftForecastTimeOrNow(fields, kWindsAloftForecastBasedOn, clock),
        .levels = fields.objects(kWindsAloftForecastLevels, WindsAloftLevel::fromJson),
        .forecastPeriod = fields.textForm(kWindsAloftForecastForecastPeriod),
        .validFrom = lenientUtc(fields, kWindsAloftForecastValidFrom),
        .validTo = lenientUtc(fields, kWindsAloftForecastValidTo),
    };
}

QJsonObject WindsAloftForecast::toJson() const
{
    QJsonObject json;
    json.insert(kWindsAloftForecastStationId, stationId);
    json.insert(kWindsAloftForecastLatitude, location.latitude);
    json.insert(kWindsAloftForecastLongitude, location.longitude);
    json.insert(kWindsAloftForecastValidTime, IsoDateTime::format(validTime));
    json.insert(kWindsAloftForecastBasedOn, IsoDateTime::format(basedOn));
    json.insert(kWindsAloftForecastLevels, toJsonArray(levels));
    insertIfPresent(json, kWindsAloftForecastForecastPeriod, forecastPeriod);
    // An unset bound is left out instead of written as null, and lenientUtc gives nullopt for the
    // absent key when it is read back.
    if (validFrom) {
        json.insert(kWindsAloftForecastValidFrom, IsoDateTime::format(*validFrom));
    }
    if (validTo) {
        json.insert(kWindsAloftForecastValidTo, IsoDateTime::format(*validTo));
    }
    return json;
}

WindsAloftForecast WindsAloftForecast::fromMap(const Row& row)
{
    const std::optional<QString> period = row.optText(QStringLiteral("forecast_period"));
    const auto utc = [](const std::optional<QDateTime>& t) { return t ? std::optional<QDateTime>(t->toUTC()) : std::nullopt; };
    return WindsAloftForecast{
        .stationId = row.text(QStringLiteral("station_id")),
        .location = LatLng{row.real(QStringLiteral("latitude")), row.real(QStringLiteral("longitude"))},
        .validTime = row.time(QStringLiteral("valid_time"), windsAloftForecastLocal),
        .basedOn = row.time(QStringLiteral("based_on"), windsAloftForecastLocal),
        .levels = row.jsonObjects(QStringLiteral("levels_json"), WindsAloftLevel::fromJson),
        // The empty text stands for no period, so that it can be part of the primary key.
        .forecastPeriod = period && !period->isEmpty() ? period : std::nullopt,
        .validFrom = utc(row.optTime(QStringLiteral("valid_from"), windsAloftForecastLocal)),
        .validTo = utc(row.optTime(QStringLiteral("valid_to"), windsAloftForecastLocal)),
    };
}

// The station is stored in upper case, so a forecast for "kord" comes back as "KORD" and no longer
// compares equal to the one written. A missing period is stored as empty text, which fromMap turns
// back into nullopt.
Row WindsAloftForecast::toMap(const QDateTime& cachedAt) const
{
    const auto optionalTime = [](const std::optional<QDateTime>& t) { return t ? SqlValue(IsoDateTime::format(*t)) : SqlValue(); };
    return Row({
        {QStringLiteral("station_id"), stationId.toUpper()},
        {QStringLiteral("forecast_period"), forecastPeriod.value_or(QString())},
        {QStringLiteral("latitude"), location.latitude},
        {QStringLiteral("longitude"), location.longitude},
        {QStringLiteral("valid_time"), IsoDateTime::format(validTime)},
        {QStringLiteral("based_on"), IsoDateTime::format(basedOn)},
        {QStringLiteral("valid_from"), optionalTime(validFrom)},
        {QStringLiteral("valid_to"), optionalTime(validTo)},
        {QStringLiteral("levels_json"), QString::fromUtf8(QJsonDocument(toJsonArray(levels)).toJson(QJsonDocument::Compact))},
        {QStringLiteral("cached_at"), IsoDateTime::format(cachedAt.toLocalTime())},
    });
}

std::optional<WindsAloftLevel> WindsAloftForecast::getWindAtAltitude(int altitudeFt) const
{
    if (levels.empty()) {
        return std::nullopt;
    }
    // The levels stay in the order sent, so a copy is sorted. The stable sort keeps levels of
    // equal altitude in that order, which makes the choice between duplicates predictable.
    std::vector<WindsAloftLevel> sorted = levels;
    std::stable_sort(sorted.begin(), sorted.end(), [](const WindsAloftLevel& a, const WindsAloftLevel& b) { return a.altitudeFt < b.altitudeFt; });
    // Outside the span the end level is returned unchanged, with its own altitudeFt and not the
    // one asked for. These two exits also cover a forecast with a single level.
    if (altitudeFt <= sorted.front().altitudeFt) {
        return sorted.front();
    }
    if (altitudeFt >= sorted.back().altitudeFt) {
        return sorted.back();
    }
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        const WindsAloftLevel& lower = sorted[i];
        const WindsAloftLevel& upper = sorted[i + 1];
        if (altitudeFt < lower.altitudeFt || altitudeFt > upper.altitudeFt) {
            continue;
        }
        if (altitudeFt == lower.altitudeFt) {
            return lower;
        }
        // An exact hit returns the level as it is, so a missing or light neighbour cannot alter
        // it.
        if (altitudeFt == upper.altitudeFt) {
            return upper;
        }
        // lower < altitude < upper here, so the span is not zero. Doubles keep the differences of
        // extreme ints from overflowing.
        const double t = (static_cast<double>(altitudeFt) - lower.altitudeFt) / (static_cast<double>(upper.altitudeFt) - lower.altitudeFt);
        std::optional<int> temperature;
        // Both temperatures are needed. With 5 at 6000 ft and -1 at 9000 ft, 7500 ft gives t = 0.5
        // and 2 degrees. This is done before the wind, so a missing wind does not lose the
        // temperature.
        if (lower.temperatureC && upper.temperatureC) {
            temperature = roundToInt(*lower.temperatureC + (static_cast<double>(*upper.temperatureC) - *lower.temperatureC) * t);
        }
        // Next to a missing wind nothing is blended: 20 kt without direction beside 270@35 gives
        // 35 kt without direction. The higher speed is above 5 kt, because a missing level's is,
        // so the result also counts as missing.
        if (lower.isMissing() || upper.isMissing()) {
            return WindsAloftLevel{altitudeFt, std::nullopt, std::max(lower.windSpeedKt, upper.windSpeedKt), temperature};
        }
        // A light-and-variable level counts as calm.
        const double s1 = lower.windDirDegrees ? lower.windSpeedKt : 0.0;
        // With 3 kt light and variable at 6000 ft and 240@20 at 9000 ft, 7500 ft gives 10 kt, not
        // 12.
        const double s2 = upper.windDirDegrees ? upper.windSpeedKt : 0.0;
        const int speed = roundToInt(s1 + (s2 - s1) * t);
        std::optional<int> direction;
        if (lower.windDirDegrees && upper.windDirDegrees) {
            direction = interpolateDirection(*lower.windDirDegrees, *upper.windDirDegrees, t);
        } else {
            // A single known direction is taken over whole, as there is nothing to turn towards.
            // With two light levels it stays empty and the speed is 0.
            direction = lower.windDirDegrees ? lower.windDirDegrees : upper.windDirDegrees;
        }
        return WindsAloftLevel{altitudeFt, direction, speed, temperature};
    }
    return std::nullopt; // not reached: the sorted levels bracket every altitude inside their span
}

QString WindsAloftForecast::validTimeDescription() const
{
    return QString::number(validTime.time().hour()).rightJustified(2, QLatin1Char('0')) + QLatin1Char('Z');
}

} // namespace qm
