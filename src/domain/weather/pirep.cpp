#include "domain/weather/pirep.h"

#include "core/utils/iso_date_time.h"
#include "domain/common/json_fields.h"

namespace qm {

namespace {

const QString kRawText = QStringLiteral("rawText");
const QString kReceiptTime = QStringLiteral("receiptTime");
const QString kObservationTime = QStringLiteral("observationTime");
const QString kLatitude = QStringLiteral("latitude");
const QString kLongitude = QStringLiteral("longitude");
const QString kAltitude = QStringLiteral("altitudeFt");
const QString kAircraftType = QStringLiteral("aircraftType");
const QString kReportType = QStringLiteral("reportType");
const QString kVisibility = QStringLiteral("flightVisibilityMi");
const QString kTurbulenceIntensity = QStringLiteral("turbulenceIntensity");
const QString kTurbulenceType = QStringLiteral("turbulenceType");
const QString kTurbulenceBase = QStringLiteral("turbulenceBaseFt");
const QString kTurbulenceTop = QStringLiteral("turbulenceTopFt");
const QString kIcingIntensity = QStringLiteral("icingIntensity");
const QString kIcingType = QStringLiteral("icingType");
const QString kIcingBase = QStringLiteral("icingBaseFt");
const QString kIcingTop = QStringLiteral("icingTopFt");
const QString kWeather = QStringLiteral("weatherPhenomena");
const QString kSkyCover = QStringLiteral("skyCover");
const QString kCeiling = QStringLiteral("ceilingFt");

constexpr auto local = IsoDateTime::Zoneless::localTime;

QStringList texts(const JsonFields& fields, const QString& key)
{
    QStringList result;
    const QJsonArray items = fields.array(key);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).isString()) {
            JsonFields::fail(QStringLiteral("\"%1\"[%2]").arg(key).arg(i), QStringLiteral("a text"), items.at(i));
        }
        result.append(items.at(i).toString());
    }
    return result;
}

} // namespace

Pirep Pirep::fromJson(const QJsonObject& json)
{
    const JsonFields fields(json);
    return Pirep{
        .rawText = fields.text(kRawText).value_or(QString()),
        .receiptTime = fields.requiredTime(kReceiptTime, local),
        .observationTime = fields.time(kObservationTime, local),
        .latitude = fields.number(kLatitude).value_or(0.0),
        .longitude = fields.number(kLongitude).value_or(0.0),
        .altitudeFt = fields.integer(kAltitude),
        .aircraftType = fields.text(kAircraftType),
        .reportType = fields.text(kReportType).value_or(QStringLiteral("UA")),
        .flightVisibilityMi = fields.number(kVisibility),
        .turbulenceIntensity = fields.text(kTurbulenceIntensity),
        .turbulenceType = fields.text(kTurbulenceType),
        .turbulenceBaseFt = fields.integer(kTurbulenceBase),
        .turbulenceTopFt = fields.integer(kTurbulenceTop),
        .icingIntensity = fields.text(kIcingIntensity),
        .icingType = fields.text(kIcingType),
        .icingBaseFt = fields.integer(kIcingBase),
        .icingTopFt = fields.integer(kIcingTop),
        .weatherPhenomena = texts(fields, kWeather),
        .skyCover = fields.text(kSkyCover),
        .ceilingFt = fields.integer(kCeiling),
    };
}

QJsonObject Pirep::toJson() const
{
    QJsonObject json;
    json.insert(kRawText, rawText);
    json.insert(kReceiptTime, IsoDateTime::format(receiptTime));
    if (observationTime) {
        json.insert(kObservationTime, IsoDateTime::format(*observationTime));
    }
    json.insert(kLatitude, latitude);
    json.insert(kLongitude, longitude);
    insertIfPresent(json, kAltitude, altitudeFt);
    insertIfPresent(json, kAircraftType, aircraftType);
    json.insert(kReportType, reportType);
    insertIfPresent(json, kVisibility, flightVisibilityMi);
    insertIfPresent(json, kTurbulenceIntensity, turbulenceIntensity);
    insertIfPresent(json, kTurbulenceType, turbulenceType);
    insertIfPresent(json, kTurbulenceBase, turbulenceBaseFt);
    insertIfPresent(json, kTurbulenceTop, turbulenceTopFt);
    insertIfPresent(json, kIcingIntensity, icingIntensity);
    insertIfPresent(json, kIcingType, icingType);
    insertIfPresent(json, kIcingBase, icingBaseFt);
    insertIfPresent(json, kIcingTop, icingTopFt);
    json.insert(kWeather, QJsonArray::fromStringList(weatherPhenomena));
    insertIfPresent(json, kSkyCover, skyCover);
    insertIfPresent(json, kCeiling, ceilingFt);
    return json;
}

} // namespace qm
