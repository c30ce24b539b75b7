/*
 * Reads and writes one temporary flight restriction as JSON and words its altitude band and place
 * for display. fromJson fills gaps with defaults, taking the missing dates from the clock, so a
 * Tfr built there has a start, an end and both altitudes. toJson writes those filled values, and
 * altitudeString and locationString work from them without looking at the JSON again.
 */
#include "domain/weather/tfr.h"

#include "domain/common/geo_json_geometry.h"
#include "core/utils/iso_date_time.h"
#include "core/utils/number_text.h"
#include "domain/common/json_fields.h"
#include "domain/common/json_writers.h"

#include <cmath>
#include <limits>

namespace qm {

namespace {

const QString kTfrNotamNumber = QStringLiteral("notamNumber");
const QString kTfrFacility = QStringLiteral("facility");
const QString kTfrEffectiveDate = QStringLiteral("effectiveDate");
const QString kTfrExpireDate = QStringLiteral("expireDate");
const QString kTfrType = QStringLiteral("tfrType");
const QString kTfrCity = QStringLiteral("city");
const QString kTfrState = QStringLiteral("state");
const QString kTfrAltitudeLow = QStringLiteral("altitudeLowFt");
const QString kTfrAltitudeHigh = QStringLiteral("altitudeHighFt");
const QString kTfrRadius = QStringLiteral("radiusNm");
const QString kTfrCenterLat = QStringLiteral("centerLat");
const QString kTfrCenterLon = QStringLiteral("centerLon");
const QString kTfrGeometry = QStringLiteral("geometry");
const QString kTfrDescription = QStringLiteral("description");

// Any JSON number, cut toward zero; another kind, or a value an int cannot hold, fails.
std::optional<int> wholeFeet(const JsonFields& fields, const QString& key)
{
    // The fraction is dropped, not rounded: 2999.9 becomes 2999. A missing key gives no value, and
    // the caller picks the default.
    const std::optional<double> value = fields.number(key);
    if (!value) {
        return std::nullopt;
    }
    const std::optional<qint64> whole = NumberText::truncate(*value);
    // The range is tested on the 64-bit value before the cast: 3000000000 fits a qint64 but not an
    // int, so it fails here. An empty result from truncate fails too, and fail must not return, or
    // the cast below would read an empty optional.
    if (!whole || *whole < std::numeric_limits<int>::min() || *whole > std::numeric_limits<int>::max()) {
        JsonFields::fail(QLatin1Char('"') + key + QLatin1Char('"'), QStringLiteral("an altitude in range"), fields.value(key));
    }
    return static_cast<int>(*whole);
}

QString tfrAltitudeText(int feet)
{
    // The switch to flight levels is at exactly 18000: 17999 gives "17999'" and 18000 gives
    // "FL180".
    if (feet < 18000) {
        return QString::number(feet) + QLatin1Char('\'');
    }
    // Dividing by 100.0 keeps the fraction for rounding to the nearest level: 18049 gives FL180
    // and 18050 gives FL181.
    return QStringLiteral("FL") + QString::number(std::lround(feet / 100.0));
}

} // namespace

QString Tfr::altitudeString() const
{
    const QString high = tfrAltitudeText(altitudeHighFt);
    // Only a lower limit of exactly 0 reads as the surface, and that is also the default for a
    // missing one. With both limits missing the text is "SFC - FL600".
    return altitudeLowFt == 0 ? QStringLiteral("SFC - ") + high : tfrAltitudeText(altitudeLowFt) + QStringLiteral(" - ") + high;
}

QString Tfr::locationString() const
{
    // The pair is tested first, since a test for the city alone would drop the state.
    if (city && state) {
        return *city + QStringLiteral(", ") + *state;
    }
    if (city) {
        return *city;
    }
    if (state) {
        return *state;
    }
    return facility;
}

Tfr Tfr::fromJson(const QJsonObject& json, const Clock& clock)
{
    const JsonFields fields(json);
    // The clock is read once, so when both dates are missing they lie exactly 24 hours apart.
    const QDateTime now = clock.now().toLocalTime();
    // The fallbacks for number, type and altitudes match the member defaults in Tfr; change them
    // together.
    return Tfr{
        .notamNumber = fields.text(kTfrNotamNumber).value_or(QStringLiteral("UNKNOWN")),
        .facility = fields.text(kTfrFacility).value_or(QString()),
        .effectiveDate = JsonFields::lenientDateTime(fields.value(kTfrEffectiveDate)).value_or(now),
        .expireDate = JsonFields::lenientDateTime(fields.value(kTfrExpireDate)).value_or(now.addSecs(86'400)),
        .tfrType = tfrTypeFromString(fields.text(kTfrType)),
        .city = fields.text(kTfrCity),
        .state = fields.text(kTfrState),
        .altitudeLowFt = wholeFeet(fields, kTfrAltitudeLow).value_or(0),
        .altitudeHighFt = wholeFeet(fields, kTfrAltitudeHigh).value_or(60000),
        .radiusNm = fields.number(kTfrRadius),
        .centerLat = fields.number(kTfrCenterLat),
        .centerLon = fields.number(kTfrCenterLon),
        .geometry = GeoJsonGeometry::read(fields.value(kTfrGeometry), kTfrGeometry),
        .description = fields.text(kTfrDescription),
    };
}

QJsonObject Tfr::toJson() const
{
    // Default dates are stored as fixed times, so reading the object back does not move the window
    // along with the clock.
    return QJsonObject{
        {kTfrNotamNumber, notamNumber},
        {kTfrFacility, facility},
        {kTfrEffectiveDate, IsoDateTime::format(effectiveDate)},
        {kTfrExpireDate, IsoDateTime::format(expireDate)},
        {kTfrType, storedText(tfrType)},
        {kTfrCity, jsonOrNull(city)},
        {kTfrState, jsonOrNull(state)},
        {kTfrAltitudeLow, altitudeLowFt},
        {kTfrAltitudeHigh, altitudeHighFt},
        {kTfrRadius, jsonOrNull(radiusNm)},
        {kTfrCenterLat, jsonOrNull(centerLat)},
        {kTfrCenterLon, jsonOrNull(centerLon)},
        {kTfrGeometry, jsonOrNull(geometry)},
        {kTfrDescription, jsonOrNull(description)},
    };
}

} // namespace qm
