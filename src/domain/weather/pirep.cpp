/*
 * Converts one pilot report between the weather API's JSON and the Pirep struct. Reading wraps the
 * object in JsonFields and fills the fields by kind, so one value of the wrong kind ends the whole
 * read and no partly filled report comes back. Fields without a default stay unset when their key
 * is missing, and writing leaves those keys out again, so unset survives a round trip. Both
 * directions share the key constants below.
 */
#include "domain/weather/pirep.h"

#include "core/utils/iso_date_time.h"
#include "domain/common/json_fields.h"

namespace qm {

namespace {

// Used for reading, for writing and in error messages, so a changed constant also changes which
// key is looked up in JSON written earlier.
const QString kPirepRawText = QStringLiteral("rawText");
const QString kPirepReceiptTime = QStringLiteral("receiptTime");
const QString kPirepObservationTime = QStringLiteral("observationTime");
const QString kPirepLatitude = QStringLiteral("latitude");
const QString kPirepLongitude = QStringLiteral("longitude");
const QString kPirepAltitude = QStringLiteral("altitudeFt");
const QString kPirepAircraftType = QStringLiteral("aircraftType");
const QString kPirepReportType = QStringLiteral("reportType");
const QString kPirepVisibility = QStringLiteral("flightVisibilityMi");
const QString kPirepTurbulenceIntensity = QStringLiteral("turbulenceIntensity");
const QString kPirepTurbulenceType = QStringLiteral("turbulenceType");
const QString kPirepTurbulenceBase = QStringLiteral("turbulenceBaseFt");
const QString kPirepTurbulenceTop = QStringLiteral("turbulenceTopFt");
const QString kPirepIcingIntensity = QStringLiteral("icingIntensity");
const QString kPirepIcingType = QStringLiteral("icingType");
const QString kPirepIcingBase = QStringLiteral("icingBaseFt");
const QString kPirepIcingTop = QStringLiteral("icingTopFt");
const QString kPirepWeather = QStringLiteral("weatherPhenomena");
const QString kPirepSkyCover = QStringLiteral("skyCover");
const QString kPirepCeiling = QStringLiteral("ceilingFt");

// One zone rule for both times of a report, so that receipt and observation written without a zone
// stay comparable.
constexpr auto pirepLocal = IsoDateTime::Zoneless::localTime;

// Reads an array in which each element must be a text. One element of another kind rejects the
// array as a whole; it is neither skipped nor converted.
QStringList texts(const JsonFields& fields, const QString& key)
{
    QStringList result;
    const QJsonArray items = fields.array(key);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).isString()) {
            // Names the element as well as the key, counting from 0: a number in second place is
            // reported as "weatherPhenomena"[1].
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
    // Only the receipt time is required. A missing position becomes 0.0, 0.0, which cannot be told
    // from a reported one afterwards, while a missing altitude stays unset and so differs from an
    // altitude of 0.
    return Pirep{
        .rawText = fields.text(kPirepRawText).value_or(QString()),
        .receiptTime = fields.requiredTime(kPirepReceiptTime, pirepLocal),
        .observationTime = fields.time(kPirepObservationTime, pirepLocal),
        .latitude = fields.number(kPirepLatitude).value_or(0.0),
        .longitude = fields.number(kPirepLongitude).value_or(0.0),
        .altitudeFt = fields.integer(kPirepAltitude),
        .aircraftType = fields.text(kPirepAircraftType),
        .reportType = fields.text(kPirepReportType).value_or(QStringLiteral("UA")),
        .flightVisibilityMi = fields.number(kPirepVisibility),
        .turbulenceIntensity = fields.text(kPirepTurbulenceIntensity),
        .turbulenceType = fields.text(kPirepTurbulenceType),
        .turbulenceBaseFt = fields.integer(kPirepTurbulenceBase),
        .turbulenceTopFt = fields.integer(kPirepTurbulenceTop),
        .icingIntensity = fields.text(kPirepIcingIntensity),
        .icingType = fields.text(kPirepIcingType),
        .icingBaseFt = fields.integer(kPirepIcingBase),
        .icingTopFt = fields.integer(kPirepIcingTop),
        .weatherPhenomena = texts(fields, kPirepWeather),
        .skyCover = fields.text(kPirepSkyCover),
        .ceilingFt = fields.integer(kPirepCeiling),
    };
}

QJsonObject Pirep::toJson() const
{
    QJsonObject json;
    json.insert(kPirepRawText, rawText);
    json.insert(kPirepReceiptTime, IsoDateTime::format(receiptTime));
    // Handled apart from the other optional fields because the time has to be formatted as text
    // first.
    if (observationTime) {
        json.insert(kPirepObservationTime, IsoDateTime::format(*observationTime));
    }
    // Written even when the position was missing on reading; the output then holds the default 0
    // for both keys.
    json.insert(kPirepLatitude, latitude);
    json.insert(kPirepLongitude, longitude);
    insertIfPresent(json, kPirepAltitude, altitudeFt);
    insertIfPresent(json, kPirepAircraftType, aircraftType);
    json.insert(kPirepReportType, reportType);
    insertIfPresent(json, kPirepVisibility, flightVisibilityMi);
    insertIfPresent(json, kPirepTurbulenceIntensity, turbulenceIntensity);
    insertIfPresent(json, kPirepTurbulenceType, turbulenceType);
    insertIfPresent(json, kPirepTurbulenceBase, turbulenceBaseFt);
    insertIfPresent(json, kPirepTurbulenceTop, turbulenceTopFt);
    insertIfPresent(json, kPirepIcingIntensity, icingIntensity);
    insertIfPresent(json, kPirepIcingType, icingType);
    insertIfPresent(json, kPirepIcingBase, icingBaseFt);
    insertIfPresent(json, kPirepIcingTop, icingTopFt);
    // An empty list is written as an empty array, not left out.
    json.insert(kPirepWeather, QJsonArray::fromStringList(weatherPhenomena));
    insertIfPresent(json, kPirepSkyCover, skyCover);
    insertIfPresent(json, kPirepCeiling, ceilingFt);
    return json;
}

} // namespace qm
