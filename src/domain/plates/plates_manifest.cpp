/*
 * Reads the plates manifest from JSON and answers lookups, totals and size texts over its bundles.
 * fromJson checks the top-level fields, then passes each bundle object to bundleFromJson, which
 * reads through platesText, platesWhole and platesCount. These throw JsonFormatError naming the
 * field at fault, so one bad bundle rejects the whole manifest. The top-level georef section is
 * treated more loosely: a wrong form there is ignored.
 */
#include "domain/plates/plates_manifest.h"

#include "domain/common/lenient_json.h"
#include "domain/downloads/data_manifest.h"

#include <QJsonValue>

#include <limits>

namespace qm {
namespace {

// The where argument is the path put before the key in the error text, ending in a dot for a
// bundle's field and empty at the top level.
QString platesText(const QJsonObject& json, const QString& key, const QString& where)
{
    const QJsonValue v = json.value(key);
    if (!v.isString()) {
        throw JsonFormatError(QStringLiteral("%1\"%2\": expected a text").arg(where, key));
    }
    return v.toString();
}

qint64 platesWhole(const QJsonObject& json, const QString& key, const QString& where, qint64 max, std::optional<qint64> fallback = std::nullopt)
{
    const QJsonValue v = json.value(key);
    // The fallback stands in for a missing key only; a value that is present, even null, still
    // goes through the number check.
    if (v.isUndefined() && fallback) {
        return *fallback;
    }
    const std::optional<qint64> whole = lenient_json::wholeNumberIn(v, 0, max);
    if (!whole) {
        throw JsonFormatError(QStringLiteral("%1\"%2\": expected a whole number from 0 to %3").arg(where, key).arg(max));
    }
    return *whole;
}

qint64 platesCount(const QJsonObject& json, const QString& key, const QString& where, std::optional<qint64> fallback = std::nullopt)
{
    // The upper limit is int's maximum, which is what lets bundleFromJson cast the result to int
    // without loss.
    return platesWhole(json, key, where, std::numeric_limits<int>::max(), fallback);
}

PlatesBundleInfo bundleFromJson(const QString& code, const QJsonObject& json)
{
    const QString where = QStringLiteral("\"bundles\".\"%1\".").arg(code);
    PlatesBundleInfo info;
    info.state = platesText(json, QStringLiteral("state"), where);
    info.filename = platesText(json, QStringLiteral("filename"), where);
    // Sizes may exceed int's range, so they bypass platesCount and use a higher limit.
    info.sizeBytes = platesWhole(json, QStringLiteral("size_bytes"), where, lenient_json::kMaxExactWholeNumber);
    info.sha256 = platesText(json, QStringLiteral("sha256"), where);
    info.airportCount = static_cast<int>(platesCount(json, QStringLiteral("airport_count"), where));
    info.plateCount = static_cast<int>(platesCount(json, QStringLiteral("plate_count"), where));
    // The only count that may be missing; it is then 0.
    info.georefCount = static_cast<int>(platesCount(json, QStringLiteral("georef_count"), where, 0));
    const QJsonValue url = json.value(QStringLiteral("georef_url"));
    // Missing and null both leave the address unset, while any other kind of value, such as a
    // number, is an error.
    if (url.isString()) {
        info.georefUrl = url.toString();
    } else if (!url.isUndefined() && !url.isNull()) {
        throw JsonFormatError(where + QStringLiteral("\"georef_url\": expected a text"));
    }
    return info;
}

} // namespace

QString formatPlatesSize(qint64 bytes, bool withBytes)
{
    const double n = static_cast<double>(bytes);
    // Without withBytes small sizes fall through to the next unit: 512 gives "512 B" with it and
    // "0.5 KB" without.
    if (withBytes && bytes < 1024) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    if (bytes < 1024 * 1024) {
        return QString::number(n / 1024, 'f', 1) + QStringLiteral(" KB");
    }
    // Gigabytes get two decimals and the smaller units one: 1,610,612,736 bytes give "1.50 GB" and
    // 1,572,864 give "1.5 MB".
    if (bytes >= 1024LL * 1024 * 1024) {
        return QString::number(n / (1024.0 * 1024 * 1024), 'f', 2) + QStringLiteral(" GB");
    }
    return QString::number(n / (1024.0 * 1024), 'f', 1) + QStringLiteral(" MB");
}

QString PlatesBundleInfo::formattedSize() const { return formatPlatesSize(sizeBytes, true); }

const PlatesBundleInfo* PlatesManifest::bundle(const QString& state) const
{
    // Compares with the bundle's key in the JSON, case included, not with the state field inside
    // it. The returned pointer leads into this manifest's own list, so it must not outlive the
    // manifest or a change to that list.
    for (const auto& [code, info] : bundles) {
        if (code == state) {
            return &info;
        }
    }
    return nullptr;
}

qint64 PlatesManifest::totalSizeBytes() const
{
    // Summed in 64 bits, as a few large bundles together can pass int's range.
    qint64 total = 0;
    for (const auto& entry : bundles) {
        total += entry.second.sizeBytes;
    }
    return total;
}

int PlatesManifest::totalPlates() const
{
    int total = 0;
    for (const auto& entry : bundles) {
        total += entry.second.plateCount;
    }
    return total;
}

// Totals do not use the plain byte unit, so a manifest without bundles shows "0.0 KB".
QString PlatesManifest::formattedTotalSize() const { return formatPlatesSize(totalSizeBytes(), false); }

PlatesManifest PlatesManifest::fromJson(const QJsonObject& json)
{
    PlatesManifest m;
    m.version = platesText(json, QStringLiteral("version"), QString());
    // A text that is present but cannot be parsed as a date is reported separately from a missing
    // one, which platesText has already refused.
    const std::optional<QDateTime> generated = DataManifest::parseManifestDate(platesText(json, QStringLiteral("generated"), QString()));
    if (!generated) {
        throw JsonFormatError(QStringLiteral("\"generated\": not a date"));
    }
    m.generated = *generated;
    m.effectiveDate = platesText(json, QStringLiteral("effective_date"), QString());
    m.downloadBaseUrl = platesText(json, QStringLiteral("download_base_url"), QString());
    const QJsonValue bundles = json.value(QStringLiteral("bundles"));
    // A missing "bundles" key gives an empty list, but null or an array there reaches the error
    // below.
    if (bundles.isObject()) {
        // QJsonObject iterates in key order; the file's order is the order of the raw text,
        // which Qt does not keep, so states are listed alphabetically.
        const QJsonObject object = bundles.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isObject()) {
                throw JsonFormatError(QStringLiteral("\"bundles\".\"%1\": expected an object").arg(it.key()));
            }
            m.bundles.emplace_back(it.key(), bundleFromJson(it.key(), it.value().toObject()));
        }
    } else if (!bundles.isUndefined()) {
        throw JsonFormatError(QStringLiteral("\"bundles\": expected an object"));
    }
    const QJsonValue georef = json.value(QStringLiteral("georef"));
    // Nothing here throws: if the section or its address is missing or of the wrong kind,
    // georefBaseUrl keeps its initial value.
    if (georef.isObject()) {
        const QJsonValue base = georef.toObject().value(QStringLiteral("download_base_url"));
        if (base.isString()) {
            m.georefBaseUrl = base.toString();
        }
    }
    return m;
}

} // namespace qm
