#pragma once

#include "domain/downloads/data_file.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>

namespace qm {

// The manifest of one aviation-data version ("data-manifest.json" on the data host).
struct DataManifest {
    QString version;
    std::optional<QString> cycleId;
    QDateTime generated;
    QDateTime effectiveDate;
    QDateTime expirationDate;
    bool isPrerelease = false;
    QString downloadBaseUrl;
    std::map<QString, DataFile> files;

    bool operator==(const DataManifest& other) const = default;

    // Base, "/" and file name, joined as they are.
    QString getDownloadUrl(const QString& filename) const { return downloadBaseUrl + QLatin1Char('/') + filename; }
    // The entry under "aviation_database", else under "aviation".
    std::optional<DataFile> aviationDatabase() const;
    // now strictly between the effective and the expiration date.
    bool isValid(const QDateTime& now) const { return now > effectiveDate && now < expirationDate; }

    // Without "download_base_url" the base is releaseDownloadBase + "/data-v" + version. Throws
    // JsonFormatError for a missing required key or a date that does not parse.
    static DataManifest fromJson(const QJsonObject& json, const QString& releaseDownloadBase);

    // A manifest date: a trailing "+00:00Z" or "-00:00Z" becomes "Z", then ISO-8601. Nullopt when
    // it does not parse.
    static std::optional<QDateTime> parseManifestDate(QString text);
};

} // namespace qm
