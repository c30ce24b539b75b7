/*
 * Builds a data manifest from a JSON object and finds the aviation database among its files.
 * fromJson reads the version first, because the fallback download address is made from it, then
 * the dates, flags and files. Dates pass through parseManifestDate, which repairs one malformed
 * ending before the ISO parser sees it. A required value that is missing or of the wrong kind
 * throws JsonFormatError.
 */
#include "domain/downloads/data_manifest.h"

#include "core/utils/iso_date_time.h"
#include "domain/common/lenient_json.h"

namespace qm {

namespace {

QDateTime requiredManifestDate(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    const std::optional<QDateTime> time = value.isString() ? DataManifest::parseManifestDate(value.toString()) : std::nullopt;
    if (!time) {
        throw JsonFormatError(QStringLiteral("\"%1\": expected a date-time text").arg(key));
    }
    return *time;
}

} // namespace

// Handles a zero offset followed by a redundant Z. "2024-01-01T00:00:00+00:00Z" loses its last 7
// characters, "+00:00Z", and gets a single "Z" back, which names the same instant. Text with any
// other ending goes to the parser unchanged. The parameter is taken by value because it is edited
// here.
std::optional<QDateTime> DataManifest::parseManifestDate(QString text)
{
    if (text.endsWith(QStringLiteral("+00:00Z")) || text.endsWith(QStringLiteral("-00:00Z"))) {
        text.chop(7);
        text += QLatin1Char('Z');
    }
    return IsoDateTime::parse(text);
}

std::optional<DataFile> DataManifest::aviationDatabase() const
{
    // The order sets the preference: "aviation" is consulted only when "aviation_database" is not
    // in the map.
    for (const QString& key : {QStringLiteral("aviation_database"), QStringLiteral("aviation")}) {
        const auto it = files.find(key);
        if (it != files.end()) {
            return it->second;
        }
    }
    return std::nullopt;
}

DataManifest DataManifest::fromJson(const QJsonObject& json, const QString& releaseDownloadBase)
{
    DataManifest m;
    const QJsonValue version = json.value(QStringLiteral("version"));
    if (!version.isString()) {
        throw JsonFormatError(QStringLiteral("\"version\": expected a text"));
    }
    m.version = version.toString();
    const QJsonValue cycle = json.value(QStringLiteral("cycle_id"));
    // Optional but typed: absent or null leaves cycleId at its default, while a number throws.
    if (cycle.isString()) {
        m.cycleId = cycle.toString();
    } else if (!cycle.isUndefined() && !cycle.isNull()) {
        throw JsonFormatError(QStringLiteral("\"cycle_id\": expected a text"));
    }
    m.generated = requiredManifestDate(json, QStringLiteral("generated"));
    m.effectiveDate = requiredManifestDate(json, QStringLiteral("effective_date"));
    m.expirationDate = requiredManifestDate(json, QStringLiteral("expiration_date"));
    // Anything but a JSON boolean reads as false, including the text "true".
    m.isPrerelease = json.value(QStringLiteral("is_prerelease")).toBool(false);
    const QJsonValue base = json.value(QStringLiteral("download_base_url"));
    // With releaseDownloadBase "B" and version "7" the fallback is "B/data-v7". The slash is added
    // here, so the base should come without one at its end.
    m.downloadBaseUrl = base.isString() ? base.toString() : releaseDownloadBase + QStringLiteral("/data-v") + m.version;
    const QJsonValue files = json.value(QStringLiteral("files"));
    // An absent or null "files" leaves the map empty, and aviationDatabase() then finds nothing.
    // One malformed entry fails the whole manifest.
    if (files.isObject()) {
        const QJsonObject object = files.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isObject()) {
                throw JsonFormatError(QStringLiteral("\"files\".\"%1\": expected an object").arg(it.key()));
            }
            m.files.emplace(it.key(), DataFile::fromJson(it.key(), it.value().toObject()));
        }
    } else if (!files.isUndefined() && !files.isNull()) {
        throw JsonFormatError(QStringLiteral("\"files\": expected an object"));
    }
    return m;
}

} // namespace qm
