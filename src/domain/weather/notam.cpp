#include "domain/weather/notam.h"

#include "core/utils/iso_date_time.h"
#include "domain/common/json_fields.h"
#include "domain/common/json_writers.h"

namespace qm {

namespace {

const QString kNotamNumber = QStringLiteral("notamNumber");
const QString kNmsId = QStringLiteral("nmsId");
const QString kLocation = QStringLiteral("location");
const QString kIcaoLocation = QStringLiteral("icaoLocation");
const QString kClassification = QStringLiteral("classification");
const QString kFeature = QStringLiteral("feature");
const QString kEffectiveStart = QStringLiteral("effectiveStart");
const QString kEffectiveEnd = QStringLiteral("effectiveEnd");
const QString kIssued = QStringLiteral("issued");
const QString kText = QStringLiteral("text");
const QString kFullText = QStringLiteral("fullText");
const QString kLastUpdated = QStringLiteral("lastUpdated");
const QString kMinimumFl = QStringLiteral("minimumFl");
const QString kMaximumFl = QStringLiteral("maximumFl");
const QString kGeometry = QStringLiteral("geometry");

// Unlike TFR dates, a number is no NOTAM date.
std::optional<QDateTime> date(const JsonFields& fields, const QString& key)
{
    const QJsonValue value = fields.value(key);
    return value.isString() ? IsoDateTime::parse(value.toString(), IsoDateTime::Zoneless::localTime) : std::nullopt;
}

QJsonValue dateOrNull(const std::optional<QDateTime>& time)
{
    return time ? QJsonValue(IsoDateTime::format(*time)) : QJsonValue();
}

} // namespace

Notam Notam::fromJson(const QJsonObject& json, const Clock& clock)
{
    const JsonFields fields(json);
    return Notam{
        .notamNumber = fields.text(kNotamNumber).value_or(QStringLiteral("UNKNOWN")),
        .nmsId = fields.text(kNmsId),
        .location = fields.text(kLocation).value_or(QString()),
        .icaoLocation = fields.text(kIcaoLocation),
        .classification = NotamClassification::fromString(fields.text(kClassification)),
        .feature = NotamFeature::fromString(fields.text(kFeature)),
        .effectiveStart = date(fields, kEffectiveStart).value_or(clock.now().toLocalTime()),
        .effectiveEnd = date(fields, kEffectiveEnd),
        .issued = date(fields, kIssued),
        .text = fields.text(kText).value_or(QString()),
        .fullText = fields.text(kFullText),
        .lastUpdated = date(fields, kLastUpdated),
        .minimumFl = fields.text(kMinimumFl),
        .maximumFl = fields.text(kMaximumFl),
        .geometry = fields.objectValue(kGeometry),
    };
}

QJsonObject Notam::toJson() const
{
    return QJsonObject{
        {kNotamNumber, notamNumber},
        {kNmsId, jsonOrNull(nmsId)},
        {kLocation, location},
        {kIcaoLocation, jsonOrNull(icaoLocation)},
        {kClassification, classification.code()},
        {kFeature, feature.code()},
        {kEffectiveStart, IsoDateTime::format(effectiveStart)},
        {kEffectiveEnd, dateOrNull(effectiveEnd)},
        {kIssued, dateOrNull(issued)},
        {kText, text},
        {kFullText, jsonOrNull(fullText)},
        {kLastUpdated, dateOrNull(lastUpdated)},
        {kMinimumFl, jsonOrNull(minimumFl)},
        {kMaximumFl, jsonOrNull(maximumFl)},
        {kGeometry, jsonOrNull(geometry)},
    };
}

} // namespace qm
