#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qm {

// One state's bundle in the plates manifest.
struct PlatesBundleInfo {
    QString state;
    QString filename;
    qint64 sizeBytes = 0;
    // Hexadecimal SHA-256 of the ZIP; blank means the ZIP is not checked.
    QString sha256;
    int airportCount = 0;
    int plateCount = 0;
    int georefCount = 0;
    std::optional<QString> georefUrl;

    bool operator==(const PlatesBundleInfo&) const = default;

    bool hasGeoref() const { return georefCount >= 1 && georefUrl.has_value(); }
    // Below 1024 in " B", below 1 MiB in " KB" with one decimal, from 1 GiB in " GB" with two
    // decimals, else " MB" with one decimal.
    QString formattedSize() const;
};

// The plates manifest ("plates-manifest.json"): one bundle per US state, in file order.
struct PlatesManifest {
    QString version;
    QDateTime generated;
    QString effectiveDate;
    QString downloadBaseUrl;
    // State code to bundle, in the order of the file.
    std::vector<std::pair<QString, PlatesBundleInfo>> bundles;
    std::optional<QString> georefBaseUrl;

    bool operator==(const PlatesManifest&) const = default;

    const PlatesBundleInfo* bundle(const QString& state) const;
    int totalStates() const { return static_cast<int>(bundles.size()); }
    qint64 totalSizeBytes() const;
    int totalPlates() const;
    // As PlatesBundleInfo::formattedSize, without the byte form (500 bytes is "0.5 KB").
    QString formattedTotalSize() const;

    // Throws JsonFormatError for a missing required key, a value of the wrong kind or a
    // "generated" time that does not parse.
    static PlatesManifest fromJson(const QJsonObject& json);
};

// The size rule shared by the plates texts.
QString formatPlatesSize(qint64 bytes, bool withBytes);

} // namespace qm
