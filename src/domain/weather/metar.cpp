/*
 * Moves a weather report between JSON, database rows and display text, and derives ceiling, flight
 * category, age and convection from it. fromJson and toJson share one set of keys, while fromMap
 * and toMap use separate column names, so a new field has to be added to all four. The derived
 * values are computed on each call from the layers, visibility, weather groups and observation
 * time, and the age methods take the clock from the caller.
 */
#include "domain/weather/metar.h"

#include "core/utils/iso_date_time.h"
#include "domain/common/json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qm {

namespace {

// Shared by fromJson and toJson, so a rename changes what is read and written together.
const QString kMetarStationId = QStringLiteral("stationId");
const QString kMetarRawText = QStringLiteral("rawText");
const QString kMetarObservationTime = QStringLiteral("observationTime");
const QString kMetarTempC = QStringLiteral("tempC");
const QString kMetarDewpointC = QStringLiteral("dewpointC");
const QString kMetarWindDir = QStringLiteral("windDirDegrees");
const QString kMetarWindSpeed = QStringLiteral("windSpeedKt");
const QString kMetarWindGust = QStringLiteral("windGustKt");
const QString kMetarWindVariable = QStringLiteral("windVariable");
const QString kMetarVisibility = QStringLiteral("visibilityMi");
const QString kMetarAltimeter = QStringLiteral("altimeterInHg");
const QString kMetarSeaLevelPressure = QStringLiteral("seaLevelPressureMb");
const QString kMetarFlightCategory = QStringLiteral("flightCategory");
const QString kMetarClouds = QStringLiteral("clouds");
const QString kMetarWeather = QStringLiteral("weatherPhenomena");
const QString kMetarLatitude = QStringLiteral("latitude");
const QString kMetarLongitude = QStringLiteral("longitude");
const QString kMetarElevation = QStringLiteral("elevationM");
const QString kMetarRemarks = QStringLiteral("remarks");

QString twoDigits(int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

// One line of JSON text without extra spacing, for the columns that hold a list.
QString compactJson(const QJsonArray& array) { return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)); }

} // namespace

Metar Metar::fromJson(const QJsonObject& json, const Clock& clock)
{
    const JsonFields fields(json);

    // A zoneless time is UTC already: the API sends UTC fields without a designator.
    QDateTime observed;
    const std::optional<QString> timeText = fields.textForm(kMetarObservationTime);
    // Only a missing or empty time falls back to the clock; text that cannot be parsed is an
    // error.
    if (!timeText || timeText->isEmpty()) {
        observed = clock.now();
    } else {
        const std::optional<QDateTime> parsed = IsoDateTime::parse(*timeText, IsoDateTime::Zoneless::utc);
        if (!parsed) {
            // The dereference below relies on fail not returning, since parsed is empty here.
            JsonFields::fail(QStringLiteral("\"observationTime\""), QStringLiteral("an ISO-8601 time"), fields.value(kMetarObservationTime));
        }
        observed = parsed->toUTC();
    }

    QStringList weather;
    for (const QJsonValue item : fields.array(kMetarWeather)) {
        // A null entry carries no weather group; it is not the text "null".
        if (const std::optional<QString> text = lenient_json::asText(item)) {
            weather.append(*text);
        }
    }

    // Absent readings stay empty, whereas a missing station or raw text becomes an empty string, a
    // missing category VFR and a missing coordinate 0.0. Designated initialisers have to follow
    // the declaration order of the fields.
    return Metar{
        .stationId = fields.textForm(kMetarStationId).value_or(QString()),
        .rawText = fields.textForm(kMetarRawText).value_or(QString()),
        .observationTime = observed,
        .tempC = fields.lenientDouble(kMetarTempC),
        .dewpointC = fields.lenientDouble(kMetarDewpointC),
        .windDirDegrees = fields.lenientInt(kMetarWindDir),
        .windSpeedKt = fields.lenientInt(kMetarWindSpeed),
        .windGustKt = fields.lenientInt(kMetarWindGust),
        .windVariable = fields.isTrue(kMetarWindVariable),
        .visibilityMi = fields.lenientDouble(kMetarVisibility),
        .altimeterInHg = fields.lenientDouble(kMetarAltimeter),
        .seaLevelPressureMb = fields.lenientDouble(kMetarSeaLevelPressure),
        .flightCategory = flightCategoryFromString(fields.textForm(kMetarFlightCategory).value_or(QStringLiteral("VFR"))),
        .clouds = fields.objects(kMetarClouds, CloudLayer::fromJson),
        .weatherPhenomena = weather,
        .location = LatLng{fields.lenientDouble(kMetarLatitude).value_or(0.0), fields.lenientDouble(kMetarLongitude).value_or(0.0)},
        .elevationM = fields.lenientDouble(kMetarElevation),
        .remarks = fields.textForm(kMetarRemarks),
    };
}

// Station, time, category, lists and position are written each time, even when empty. Converting
// the time to UTC first keeps the text independent of the zone held by observationTime.
QJsonObject Metar::toJson() const
{
    QJsonObject json;
    json.insert(kMetarStationId, stationId);
    json.insert(kMetarRawText, rawText);
    json.insert(kMetarObservationTime, IsoDateTime::format(observationTime.toUTC()));
    insertIfPresent(json, kMetarTempC, tempC);
    insertIfPresent(json, kMetarDewpointC, dewpointC);
    insertIfPresent(json, kMetarWindDir, windDirDegrees);
    insertIfPresent(json, kMetarWindSpeed, windSpeedKt);
    insertIfPresent(json, kMetarWindGust, windGustKt);
    json.insert(kMetarWindVariable, windVariable);
    insertIfPresent(json, kMetarVisibility, visibilityMi);
    insertIfPresent(json, kMetarAltimeter, altimeterInHg);
    insertIfPresent(json, kMetarSeaLevelPressure, seaLevelPressureMb);
    json.insert(kMetarFlightCategory, storedText(flightCategory));
    json.insert(kMetarClouds, toJsonArray(clouds));
    json.insert(kMetarWeather, QJsonArray::fromStringList(weatherPhenomena));
    json.insert(kMetarLatitude, location.latitude);
    json.insert(kMetarLongitude, location.longitude);
    insertIfPresent(json, kMetarElevation, elevationM);
    insertIfPresent(json, kMetarRemarks, remarks);
    return json;
}

// Reads the columns written by toMap except cached_at, which has no field in the result. A time
// without a zone is taken as UTC.
Metar Metar::fromMap(const Row& row)
{
    // The flag is stored as 1 or 0; a null, a text or any other number reads as false.
    const SqlValue variable = row.value(QStringLiteral("wind_variable"));
    return Metar{
        .stationId = row.text(QStringLiteral("station_id")),
        .rawText = row.text(QStringLiteral("raw_text")),
        .observationTime = row.time(QStringLiteral("observation_time"), IsoDateTime::Zoneless::utc).toUTC(),
        .tempC = row.optReal(QStringLiteral("temp_c")),
        .dewpointC = row.optReal(QStringLiteral("dewpoint_c")),
        .windDirDegrees = row.optInt(QStringLiteral("wind_dir_degrees")),
        .windSpeedKt = row.optInt(QStringLiteral("wind_speed_kt")),
        .windGustKt = row.optInt(QStringLiteral("wind_gust_kt")),
        .windVariable = variable.isNumber() && variable.number() == 1.0,
        .visibilityMi = row.optReal(QStringLiteral("visibility_mi")),
        .altimeterInHg = row.optReal(QStringLiteral("altimeter_inhg")),
        .seaLevelPressureMb = row.optReal(QStringLiteral("sea_level_pressure_mb")),
        .flightCategory = flightCategoryFromString(row.text(QStringLiteral("flight_category"))),
        .clouds = row.jsonObjects(QStringLiteral("clouds_json"), CloudLayer::fromJson),
        .weatherPhenomena = row.jsonTexts(QStringLiteral("weather_phenomena_json")),
        .location = LatLng{row.real(QStringLiteral("latitude")), row.real(QStringLiteral("longitude"))},
        .elevationM = row.optReal(QStringLiteral("elevation_m")),
        .remarks = row.optText(QStringLiteral("remarks")),
    };
}

// The station id is upper-cased here, so rows share one spelling and "kden" comes back as "KDEN".
// cached_at is the caller's time written in local time, unlike observation_time, which is in UTC.
Row Metar::toMap(const QDateTime& cachedAt) const
{
    return Row({
        {QStringLiteral("station_id"), stationId.toUpper()},
        {QStringLiteral("raw_text"), rawText},
        {QStringLiteral("observation_time"), IsoDateTime::format(observationTime.toUTC())},
        {QStringLiteral("temp_c"), tempC},
        {QStringLiteral("dewpoint_c"), dewpointC},
        {QStringLiteral("wind_dir_degrees"), windDirDegrees},
        {QStringLiteral("wind_speed_kt"), windSpeedKt},
        {QStringLiteral("wind_gust_kt"), windGustKt},
        {QStringLiteral("wind_variable"), windVariable ? 1 : 0},
        {QStringLiteral("visibility_mi"), visibilityMi},
        {QStringLiteral("altimeter_inhg"), altimeterInHg},
        {QStringLiteral("sea_level_pressure_mb"), seaLevelPressureMb},
        {QStringLiteral("flight_category"), storedText(flightCategory)},
        {QStringLiteral("clouds_json"), compactJson(toJsonArray(clouds))},
        {QStringLiteral("weather_phenomena_json"), compactJson(QJsonArray::fromStringList(weatherPhenomena))},
        {QStringLiteral("latitude"), location.latitude},
        {QStringLiteral("longitude"), location.longitude},
        {QStringLiteral("elevation_m"), elevationM},
        {QStringLiteral("remarks"), remarks},
        {QStringLiteral("cached_at"), IsoDateTime::format(cachedAt.toLocalTime())},
    });
}

// Takes the first ceiling layer in list order, not the lowest, so it counts on layers being listed
// from the ground up. FEW at 1500, BKN at 4000 and OVC at 9000 give 4000; a broken layer without a
// height is passed over.
std::optional<int> Metar::ceilingFt() const
{
    for (const CloudLayer& layer : clouds) {
        if (layer.isCeiling() && layer.altitudeFt) {
            return layer.altitudeFt;
        }
    }
    return std::nullopt;
}

// Ignores the reported flightCategory field. A ceiling of 4000 ft is VFR and 2 miles is IFR, so
// the result is IFR.
FlightCategory Metar::calculatedFlightCategory() const
{
    // With neither a ceiling nor a visibility nothing lowers the category.
    return computeFlightCategory(ceilingFt(), visibilityMi).value_or(FlightCategory::vfr);
}

QString Metar::windDescription() const
{
    // A missing speed counts as calm too, and then neither direction nor gust is shown.
    if (!windSpeedKt || *windSpeedKt == 0) {
        return QStringLiteral("Calm");
    }
    // A direction of 80 at 12 kt gusting 18 gives 080@12G18, and a variable wind of 4 kt VRB@4.
    // Without a direction or the variable flag the text starts with 000.
    const QString direction = windVariable ? QStringLiteral("VRB") : QString::number(windDirDegrees.value_or(0)).rightJustified(3, QLatin1Char('0'));
    const QString gust = windGustKt ? QStringLiteral("G") + QString::number(*windGustKt) : QString();
    return direction + QLatin1Char('@') + QString::number(*windSpeedKt) + gust;
}

// Both sides are milliseconds since the epoch, so the zone of observationTime plays no part. The
// result is negative when the observation lies ahead of the clock.
std::chrono::milliseconds Metar::age(const Clock& clock) const
{
    return std::chrono::milliseconds(clock.nowMs() - observationTime.toMSecsSinceEpoch());
}

bool Metar::isStale(const Clock& clock) const
{
    // Whole minutes are compared, so a report aged 60 min 59 s is not yet stale and one aged 61
    // min is.
    return std::chrono::duration_cast<std::chrono::minutes>(age(clock)).count() > 60;
}

QString Metar::ageDescription(const Clock& clock) const
{
    const std::chrono::milliseconds a = age(clock);
    // duration_cast truncates toward zero.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(a).count();
    QString ago;
    // Ages under a minute and times ahead of the clock both land here.
    if (minutes <= 0) {
        ago = QStringLiteral("just now");
    } else if (minutes == 1) {
        ago = QStringLiteral("1 min ago");
    } else if (minutes > 59) {
        // Hours truncate as well: 119 min is 1 hr and 150 min is 2 hrs.
        const auto hours = std::chrono::duration_cast<std::chrono::hours>(a).count();
        ago = hours == 1 ? QStringLiteral("1 hr ago") : QString::number(hours) + QStringLiteral(" hrs ago");
    } else {
        ago = QString::number(minutes) + QStringLiteral(" min ago");
    }
    return observationTimeZulu() + QStringLiteral(" (") + ago + QLatin1Char(')');
}

// No conversion happens here, so the Z holds only while observationTime is kept in UTC.
QString Metar::observationTimeZulu() const
{
    const QTime t = observationTime.time();
    return twoDigits(t.hour()) + twoDigits(t.minute()) + QLatin1Char('Z');
}

bool Metar::hasConvection() const
{
    for (const QString& group : weatherPhenomena) {
        // A case-sensitive substring search, so "+TSRA" and "VCTS" both count.
        if (group.contains(QLatin1String("TS")) || group.contains(QLatin1String("CB")) || group.contains(QLatin1String("TCU"))) {
            return true;
        }
    }
    for (const CloudLayer& layer : clouds) {
        // The whole type must match here, and a layer without a type compares unequal.
        if (layer.cloudType == QLatin1String("CB") || layer.cloudType == QLatin1String("TCU")) {
            return true;
        }
    }
    return false;
}

} // namespace qm
