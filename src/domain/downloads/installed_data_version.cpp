#include "domain/downloads/installed_data_version.h"

#include "core/utils/iso_date_time.h"
#include "domain/common/json_text_writer.h"
#include "domain/common/lenient_json.h"

namespace qm {

namespace {

QString requiredVersionText(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString()) {
        throw JsonFormatError(QStringLiteral("\"%1\": expected a text").arg(key));
    }
    return value.toString();
}

QDateTime requiredVersionTime(const QJsonObject& json, const QString& key)
{
    const QString text = requiredVersionText(json, key);
    const std::optional<QDateTime> time = IsoDateTime::parse(text);
    if (!time) {
        throw JsonFormatError(QStringLiteral("\"%1\": not a date-time: %2").arg(key, text));
    }
    return *time;
}

} // namespace

bool InstalledDataVersion::isExpired(const QDateTime& now) const { return now > expirationDate; }

bool InstalledDataVersion::isEffective(const QDateTime& now) const
{
    if (now >= effectiveDate) {
        return true;
    }
    return now.toLocalTime().date() == effectiveDate.date();
}

qint64 InstalledDataVersion::daysUntilEffective(const QDateTime& now) const
{
    return (effectiveDate.toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / (24LL * 3600 * 1000);
}

void InstalledDataVersion::writeJson(JsonTextWriter& writer) const
{
    writer.beginObject();
    writer.key(u"version").value(version);
    writer.key(u"cycle_id").value(cycleId);
    writer.key(u"effective_date").value(IsoDateTime::format(effectiveDate));
    writer.key(u"expiration_date").value(IsoDateTime::format(expirationDate));
    writer.key(u"downloaded_at").value(IsoDateTime::format(downloadedAt));
    writer.key(u"status").value(storedText(status));
    writer.key(u"file_path").value(filePath);
    writer.endObject();
}

InstalledDataVersion InstalledDataVersion::fromJson(const QJsonObject& json)
{
    InstalledDataVersion v;
    v.version = requiredVersionText(json, QStringLiteral("version"));
    v.cycleId = requiredVersionText(json, QStringLiteral("cycle_id"));
    v.effectiveDate = requiredVersionTime(json, QStringLiteral("effective_date"));
    v.expirationDate = requiredVersionTime(json, QStringLiteral("expiration_date"));
    v.downloadedAt = requiredVersionTime(json, QStringLiteral("downloaded_at"));
    v.filePath = requiredVersionText(json, QStringLiteral("file_path"));
    v.status = enumFromStored<DataVersionStatus>(json.value(QStringLiteral("status")).toString())
                   .value_or(DataVersionStatus::pending);
    return v;
}

} // namespace qm
