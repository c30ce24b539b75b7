/*
 * Moves a NOTAM between the weather API's JSON and the Notam struct, and builds two short texts
 * for display. Reading goes through JsonFields, whose lookups give optionals: a missing value
 * becomes a default or stays unset, and the two codes pass through their own enum readers. Writing
 * uses the same key constants, so both directions agree on the names. Dates keep the zone they
 * were read in and are turned to UTC only for the date range text.
 */
#include "domain/weather/notam.h"

#include "domain/common/geo_json_geometry.h"
#include "core/utils/iso_date_time.h"
#include "domain/common/json_fields.h"
#include "domain/common/json_writers.h"

namespace qm {

namespace {

const QString kNotamNotamNumber = QStringLiteral("notamNumber");
const QString kNotamNmsId = QStringLiteral("nmsId");
const QString kNotamLocation = QStringLiteral("location");
const QString kNotamIcaoLocation = QStringLiteral("icaoLocation");
const QString kNotamClassification = QStringLiteral("classification");
const QString kNotamFeature = QStringLiteral("feature");
const QString kNotamEffectiveStart = QStringLiteral("effectiveStart");
const QString kNotamEffectiveEnd = QStringLiteral("effectiveEnd");
const QString kNotamIssued = QStringLiteral("issued");
const QString kNotamText = QStringLiteral("text");
const QString kNotamFullText = QStringLiteral("fullText");
const QString kNotamLastUpdated = QStringLiteral("lastUpdated");
const QString kNotamMinimumFl = QStringLiteral("minimumFl");
const QString kNotamMaximumFl = QStringLiteral("maximumFl");
const QString kNotamGeometry = QStringLiteral("geometry");

// Unlike TFR dates, a number is no NOTAM date.
std::optional<QDateTime> date(const JsonFields& fields, const QString& key)
{
    // The kind is tested before parsing, so a number or a missing key gives nullopt here instead
    // of an exception.
    const QJsonValue value = fields.value(key);
    return value.isString() ? IsoDateTime::parse(value.toString(), IsoDateTime::Zoneless::localTime) : std::nullopt;
}

// A default-constructed QJsonValue is JSON null, which keeps the key in the object when there is
// no date.
QJsonValue dateOrNull(const std::optional<QDateTime>& time)
{
    return time ? QJsonValue(IsoDateTime::format(*time)) : QJsonValue();
}

} // namespace

Notam Notam::fromJson(const QJsonObject& json, const Clock& clock)
{
    const JsonFields fields(json);
    // The initialisers must stay in the order the fields are declared in. An "effectiveStart" that
    // is present but no date also takes the clock's now, in local time like a date read without a
    // zone.
    return Notam{
        .notamNumber = fields.text(kNotamNotamNumber).value_or(QStringLiteral("UNKNOWN")),
        .nmsId = fields.text(kNotamNmsId),
        .location = fields.text(kNotamLocation).value_or(QString()),
        .icaoLocation = fields.text(kNotamIcaoLocation),
        .classification = notamClassificationFromString(fields.text(kNotamClassification)),
        .feature = notamFeatureFromString(fields.text(kNotamFeature)),
        .effectiveStart = date(fields, kNotamEffectiveStart).value_or(clock.now().toLocalTime()),
        .effectiveEnd = date(fields, kNotamEffectiveEnd),
        .issued = date(fields, kNotamIssued),
        .text = fields.text(kNotamText).value_or(QString()),
        .fullText = fields.text(kNotamFullText),
        .lastUpdated = date(fields, kNotamLastUpdated),
        .minimumFl = fields.text(kNotamMinimumFl),
        .maximumFl = fields.text(kNotamMaximumFl),
        .geometry = GeoJsonGeometry::read(fields.value(kNotamGeometry), kNotamGeometry),
    };
}

QJsonObject Notam::toJson() const
{
    // The enums are written from their values, not from the text received: a classification that
    // was not recognised on reading goes out as "UNKNOWN".
    return QJsonObject{
        {kNotamNotamNumber, notamNumber},
        {kNotamNmsId, jsonOrNull(nmsId)},
        {kNotamLocation, location},
        {kNotamIcaoLocation, jsonOrNull(icaoLocation)},
        {kNotamClassification, storedText(classification)},
        {kNotamFeature, storedText(feature)},
        {kNotamEffectiveStart, IsoDateTime::format(effectiveStart)},
        {kNotamEffectiveEnd, dateOrNull(effectiveEnd)},
        {kNotamIssued, dateOrNull(issued)},
        {kNotamText, text},
        {kNotamFullText, jsonOrNull(fullText)},
        {kNotamLastUpdated, dateOrNull(lastUpdated)},
        {kNotamMinimumFl, jsonOrNull(minimumFl)},
        {kNotamMaximumFl, jsonOrNull(maximumFl)},
        {kNotamGeometry, jsonOrNull(geometry)},
    };
}

namespace {

constexpr int kNotamSummaryLength = 120;

// "MM/dd HHmmZ" of the instant in UTC: a time read without a zone (local) or the clock's local
// now would otherwise carry the machine's offset under a "Z".
QString notamDateText(const QDateTime& time)
{
    // Converted before formatting: 04:05 at five hours behind UTC on 7 March gives "03/07 0905Z".
    return time.toUTC().toString(QStringLiteral("MM/dd HHmm")) + QLatin1Char('Z');
}

} // namespace

QString Notam::summary() const
{
    // indexOf() gives -1 without a line break, and then the whole text is the line.
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    const QString line = end < 0 ? text : text.left(end);
    // The dots come on top of the limit, so a cut line has 123 characters; one of exactly 120
    // stays whole.
    return line.size() <= kNotamSummaryLength ? line : line.left(kNotamSummaryLength) + QStringLiteral("...");
}

QString Notam::effectiveDateRange() const
{
    return notamDateText(effectiveStart) + QStringLiteral(" - ") + (effectiveEnd ? notamDateText(*effectiveEnd) : QStringLiteral("PERM"));
}

} // namespace qm
