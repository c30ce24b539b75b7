#include "domain/downloads/version_summary.h"

#include "core/utils/iso_date_time.h"
#include "domain/common/lenient_json.h"

namespace qm {

namespace {

QDateTime requiredSummaryDate(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    const std::optional<QDateTime> time = value.isString() ? IsoDateTime::parse(value.toString()) : std::nullopt;
    if (!time) {
        throw JsonFormatError(QStringLiteral("\"%1\": expected a date-time text").arg(key));
    }
    return *time;
}

} // namespace

VersionSummary VersionSummary::fromJson(const QJsonObject& json)
{
    VersionSummary v;
    const QJsonValue version = json.value(QStringLiteral("version"));
    if (!version.isString()) {
        throw JsonFormatError(QStringLiteral("\"version\": expected a text"));
    }
    v.version = version.toString();
    v.effectiveDate = requiredSummaryDate(json, QStringLiteral("effective_date"));
    v.expirationDate = requiredSummaryDate(json, QStringLiteral("expiration_date"));
    v.isCurrent = json.value(QStringLiteral("is_current")).toBool(false);
    return v;
}

} // namespace qm
