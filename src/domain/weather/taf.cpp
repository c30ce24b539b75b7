/*
 * Converts a terminal forecast between the weather API's JSON and the Taf struct, and words its
 * validity period. The report's own fields are read here, while each entry of "forecasts" is
 * handed to TafForecast::fromJson. Issue time and both validity times are required; the bulletin
 * time, elevation and remarks may be missing and are then left out on writing.
 */
#include "domain/weather/taf.h"

#include "domain/common/json_fields.h"

#include <QJsonArray>

namespace qm {

namespace {

const QString kTafStationId = QStringLiteral("stationId");
const QString kTafRawText = QStringLiteral("rawText");
const QString kTafIssueTime = QStringLiteral("issueTime");
const QString kTafBulletinTime = QStringLiteral("bulletinTime");
const QString kTafValidFrom = QStringLiteral("validFrom");
const QString kTafValidTo = QStringLiteral("validTo");
const QString kTafLatitude = QStringLiteral("latitude");
const QString kTafLongitude = QStringLiteral("longitude");
const QString kTafElevation = QStringLiteral("elevationM");
const QString kTafForecasts = QStringLiteral("forecasts");
const QString kTafRemarks = QStringLiteral("remarks");

// Only the hour is padded, and the minutes are dropped: 09:30 on the 7th gives "7/09".
QString dayHour(const QDateTime& time)
{
    return QString::number(time.date().day()) + QLatin1Char('/') + QString::number(time.time().hour()).rightJustified(2, QLatin1Char('0'));
}

} // namespace

Taf Taf::fromJson(const QJsonObject& json)
{
    const JsonFields fields(json);
    constexpr auto local = IsoDateTime::Zoneless::localTime;
    // A missing latitude or longitude becomes 0.0 on its own, so one can be real and the other a
    // default; a missing elevation stays unset instead.
    return Taf{
        .stationId = fields.text(kTafStationId).value_or(QString()),
        .rawText = fields.text(kTafRawText).value_or(QString()),
        .issueTime = fields.requiredTime(kTafIssueTime, local),
        .bulletinTime = fields.time(kTafBulletinTime, local),
        .validFrom = fields.requiredTime(kTafValidFrom, local),
        .validTo = fields.requiredTime(kTafValidTo, local),
        .location = LatLng{fields.number(kTafLatitude).value_or(0.0), fields.number(kTafLongitude).value_or(0.0)},
        .elevationM = fields.number(kTafElevation),
        .forecasts = fields.objects(kTafForecasts, TafForecast::fromJson),
        .remarks = fields.text(kTafRemarks),
    };
}

QJsonObject Taf::toJson() const
{
    QJsonObject json;
    json.insert(kTafStationId, stationId);
    json.insert(kTafRawText, rawText);
    json.insert(kTafIssueTime, IsoDateTime::format(issueTime));
    // Formatted only when set, since the optional must not be dereferenced while empty.
    if (bulletinTime) {
        json.insert(kTafBulletinTime, IsoDateTime::format(*bulletinTime));
    }
    json.insert(kTafValidFrom, IsoDateTime::format(validFrom));
    json.insert(kTafValidTo, IsoDateTime::format(validTo));
    // The location is stored as two separate top-level keys, not as a nested object, matching how
    // fromJson() puts it together.
    json.insert(kTafLatitude, location.latitude);
    json.insert(kTafLongitude, location.longitude);
    insertIfPresent(json, kTafElevation, elevationM);
    json.insert(kTafForecasts, toJsonArray(forecasts));
    insertIfPresent(json, kTafRemarks, remarks);
    return json;
}

QString Taf::validityDescription() const
{
    return dayHour(validFrom) + QStringLiteral(" - ") + dayHour(validTo) + QLatin1Char('Z');
}

} // namespace qm
