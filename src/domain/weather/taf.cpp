#include "domain/weather/taf.h"

#include "domain/common/json_fields.h"

#include <QJsonArray>

namespace qm {

namespace {

const QString kStationId = QStringLiteral("stationId");
const QString kRawText = QStringLiteral("rawText");
const QString kIssueTime = QStringLiteral("issueTime");
const QString kBulletinTime = QStringLiteral("bulletinTime");
const QString kValidFrom = QStringLiteral("validFrom");
const QString kValidTo = QStringLiteral("validTo");
const QString kLatitude = QStringLiteral("latitude");
const QString kLongitude = QStringLiteral("longitude");
const QString kElevation = QStringLiteral("elevationM");
const QString kForecasts = QStringLiteral("forecasts");
const QString kRemarks = QStringLiteral("remarks");

QString dayHour(const QDateTime& time)
{
    return QString::number(time.date().day()) + QLatin1Char('/') + QString::number(time.time().hour()).rightJustified(2, QLatin1Char('0'));
}

} // namespace

Taf Taf::fromJson(const QJsonObject& json)
{
    const JsonFields fields(json);
    constexpr auto local = IsoDateTime::Zoneless::localTime;
    return Taf{
        .stationId = fields.text(kStationId).value_or(QString()),
        .rawText = fields.text(kRawText).value_or(QString()),
        .issueTime = fields.requiredTime(kIssueTime, local),
        .bulletinTime = fields.time(kBulletinTime, local),
        .validFrom = fields.requiredTime(kValidFrom, local),
        .validTo = fields.requiredTime(kValidTo, local),
        .location = LatLng{fields.number(kLatitude).value_or(0.0), fields.number(kLongitude).value_or(0.0)},
        .elevationM = fields.number(kElevation),
        .forecasts = fields.objects(kForecasts, TafForecast::fromJson),
        .remarks = fields.text(kRemarks),
    };
}

QJsonObject Taf::toJson() const
{
    QJsonObject json;
    json.insert(kStationId, stationId);
    json.insert(kRawText, rawText);
    json.insert(kIssueTime, IsoDateTime::format(issueTime));
    if (bulletinTime) {
        json.insert(kBulletinTime, IsoDateTime::format(*bulletinTime));
    }
    json.insert(kValidFrom, IsoDateTime::format(validFrom));
    json.insert(kValidTo, IsoDateTime::format(validTo));
    json.insert(kLatitude, location.latitude);
    json.insert(kLongitude, location.longitude);
    insertIfPresent(json, kElevation, elevationM);
    json.insert(kForecasts, toJsonArray(forecasts));
    insertIfPresent(json, kRemarks, remarks);
    return json;
}

QString Taf::validityDescription() const
{
    return dayHour(validFrom) + QStringLiteral(" - ") + dayHour(validTo) + QLatin1Char('Z');
}

} // namespace qm
