#pragma once

#include "domain/downloads/data_file.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>

namespace qm {

// The charts catalogue ("charts-manifest.json"); its version is recorded for an installed chart file.
struct ChartManifest {
    QString version;
    QDateTime generated;
    QDateTime effectiveDate;
    std::optional<QString> downloadBaseUrl; // carried, not used for chart addresses
    std::map<QString, DataFile> charts;

    bool operator==(const ChartManifest& other) const = default;

    std::optional<DataFile> vfrSectionals() const { return chart(QStringLiteral("vfr_sectionals")); }
    std::optional<DataFile> ifrLow() const { return chart(QStringLiteral("ifr_low")); }
    std::optional<DataFile> ifrHigh() const { return chart(QStringLiteral("ifr_high")); }
    std::optional<DataFile> chart(const QString& key) const;

    // Throws JsonFormatError for a missing required key or an ill-typed value.
    static ChartManifest fromJson(const QJsonObject& json);
};

} // namespace qm
