/*
 * Builds a chart catalogue from a JSON object and looks charts up by key. fromJson reads the
 * required version and dates first, then the optional base address and chart map, and throws at
 * the first violation, so no partly filled manifest reaches the caller.
 */
#include "domain/downloads/chart_manifest.h"

#include "core/utils/iso_date_time.h"
#include "domain/common/lenient_json.h"

namespace qm {

namespace {

// A missing key, another kind and an unparsable text all end in the same error, which names the
// key.
QDateTime requiredChartDate(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    const std::optional<QDateTime> time = value.isString() ? IsoDateTime::parse(value.toString()) : std::nullopt;
    if (!time) {
        throw JsonFormatError(QStringLiteral("\"%1\": expected a date-time text").arg(key));
    }
    return *time;
}

} // namespace

std::optional<DataFile> ChartManifest::chart(const QString& key) const
{
    // An unknown key gives none and adds nothing to the map; a found entry is returned as a copy.
    const auto it = charts.find(key);
    return it == charts.end() ? std::nullopt : std::optional<DataFile>(it->second);
}

ChartManifest ChartManifest::fromJson(const QJsonObject& json)
{
    ChartManifest m;
    const QJsonValue version = json.value(QStringLiteral("version"));
    if (!version.isString()) {
        throw JsonFormatError(QStringLiteral("\"version\": expected a text"));
    }
    m.version = version.toString();
    m.generated = requiredChartDate(json, QStringLiteral("generated"));
    m.effectiveDate = requiredChartDate(json, QStringLiteral("effective_date"));
    // Unlike the fields above, a base of the wrong kind is ignored and the optional stays empty.
    const QJsonValue base = json.value(QStringLiteral("download_base_url"));
    if (base.isString()) {
        m.downloadBaseUrl = base.toString();
    }
    // Three outcomes: an object is read entry by entry, an absent or null value leaves the map
    // empty, and any other kind throws.
    const QJsonValue charts = json.value(QStringLiteral("charts"));
    if (charts.isObject()) {
        const QJsonObject object = charts.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isObject()) {
                throw JsonFormatError(QStringLiteral("\"charts\".\"%1\": expected an object").arg(it.key()));
            }
            // The same key goes to the map and into the DataFile, so the two agree.
            m.charts.emplace(it.key(), DataFile::fromJson(it.key(), it.value().toObject()));
        }
    } else if (!charts.isUndefined() && !charts.isNull()) {
        throw JsonFormatError(QStringLiteral("\"charts\": expected an object"));
    }
    return m;
}

} // namespace qm
