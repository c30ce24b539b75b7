#include "domain/weather/tfr.h"

#include "core/utils/iso_date_time.h"
#include "core/utils/number_text.h"
#include "domain/common/json_fields.h"
#include "domain/common/json_writers.h"

#include <limits>

namespace qm {

namespace {

const QString kNotamNumber = QStringLiteral("notamNumber");
const QString kFacility = QStringLiteral("facility");
const QString kEffectiveDate = QStringLiteral("effectiveDate");
const QString kExpireDate = QStringLiteral("expireDate");
const QString kTfrType = QStringLiteral("tfrType");
const QString kCity = QStringLiteral("city");
const QString kState = QStringLiteral("state");
const QString kAltitudeLow = QStringLiteral("altitudeLowFt");
const QString kAltitudeHigh = QStringLiteral("altitudeHighFt");
const QString kRadius = QStringLiteral("radiusNm");
const QString kCenterLat = QStringLiteral("centerLat");
const QString kCenterLon = QStringLiteral("centerLon");
const QString kGeometry = QStringLiteral("geometry");
const QString kDescription = QStringLiteral("description");

// Any JSON number, cut toward zero; another kind, or a value an int cannot hold, fails.
std::optional<int> wholeFeet(const JsonFields& fields, const QString& key)
{
    const std::optional<double> value = fields.number(key);
    if (!value) {
        return std::nullopt;
    }
    const std::optional<qint64> whole = NumberText::truncate(*value);
    if (!whole || *whole < std::numeric_limits<int>::min() || *whole > std::numeric_limits<int>::max()) {
        JsonFields::fail(QLatin1Char('"') + key + QLatin1Char('"'), QStringLiteral("an altitude in range"), fields.value(key));
    }
    return static_cast<int>(*whole);
}

} // namespace

Tfr Tfr::fromJson(const QJsonObject& json, const Clock& clock)
{
    const JsonFields fields(json);
    const QDateTime now = clock.now().toLocalTime();
    return Tfr{
        .notamNumber = fields.text(kNotamNumber).value_or(QStringLiteral("UNKNOWN")),
        .facility = fields.text(kFacility).value_or(QString()),
        .effectiveDate = JsonFields::lenientDateTime(fields.value(kEffectiveDate)).value_or(now),
        .expireDate = JsonFields::lenientDateTime(fields.value(kExpireDate)).value_or(now.addSecs(86'400)),
        .tfrType = TfrType::fromString(fields.text(kTfrType)),
        .city = fields.text(kCity),
        .state = fields.text(kState),
        .altitudeLowFt = wholeFeet(fields, kAltitudeLow).value_or(0),
        .altitudeHighFt = wholeFeet(fields, kAltitudeHigh).value_or(60000),
        .radiusNm = fields.number(kRadius),
        .centerLat = fields.number(kCenterLat),
        .centerLon = fields.number(kCenterLon),
        .geometry = fields.objectValue(kGeometry),
        .description = fields.text(kDescription),
    };
}

QJsonObject Tfr::toJson() const
{
    return QJsonObject{
        {kNotamNumber, notamNumber},
        {kFacility, facility},
        {kEffectiveDate, IsoDateTime::format(effectiveDate)},
        {kExpireDate, IsoDateTime::format(expireDate)},
        {kTfrType, tfrType.label()},
        {kCity, jsonOrNull(city)},
        {kState, jsonOrNull(state)},
        {kAltitudeLow, altitudeLowFt},
        {kAltitudeHigh, altitudeHighFt},
        {kRadius, jsonOrNull(radiusNm)},
        {kCenterLat, jsonOrNull(centerLat)},
        {kCenterLon, jsonOrNull(centerLon)},
        {kGeometry, jsonOrNull(geometry)},
        {kDescription, jsonOrNull(description)},
    };
}

} // namespace qm
