#pragma once

#include "domain/downloads/installed_data_version.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// Which data sets are installed; kept as JSON text under the preference "installed_data". Every
// field is optional; the empty record means nothing is installed. The fields that nothing in the
// program sets are still read and written back unchanged, so a record of another build keeps them.
struct InstalledData {
    std::optional<QString> aviationDataVersion;
    std::optional<QDateTime> aviationDataInstalled;
    std::optional<QString> vfrChartsVersion;
    std::optional<QDateTime> vfrChartsInstalled;
    std::optional<QString> ifrLowChartsVersion;
    std::optional<QDateTime> ifrLowChartsInstalled;
    std::optional<QString> ifrHighChartsVersion;
    std::optional<QDateTime> ifrHighChartsInstalled;
    std::optional<InstalledDataVersion> activeAviationData;
    std::optional<InstalledDataVersion> pendingAviationData;
    std::optional<InstalledDataVersion> activeVfrCharts;
    std::optional<InstalledDataVersion> pendingVfrCharts;
    std::optional<InstalledDataVersion> activeIfrLowCharts;
    std::optional<InstalledDataVersion> pendingIfrLowCharts;
    std::optional<InstalledDataVersion> activeIfrHighCharts;
    std::optional<InstalledDataVersion> pendingIfrHighCharts;
    std::optional<InstalledDataVersion> activeTerrainData;
    std::optional<InstalledDataVersion> pendingTerrainData;
    std::optional<InstalledDataVersion> activeFboData;
    std::optional<InstalledDataVersion> pendingFboData;
    std::optional<InstalledDataVersion> activeRegistryData;
    std::optional<InstalledDataVersion> pendingRegistryData;

    bool operator==(const InstalledData& other) const = default;

    // The values copyWith may replace; an absent one keeps the current value.
    struct Changes {
        std::optional<QString> aviationDataVersion;
        std::optional<QDateTime> aviationDataInstalled;
        std::optional<QString> vfrChartsVersion;
        std::optional<QDateTime> vfrChartsInstalled;
        std::optional<QString> ifrLowChartsVersion;
        std::optional<QDateTime> ifrLowChartsInstalled;
        std::optional<QString> ifrHighChartsVersion;
        std::optional<QDateTime> ifrHighChartsInstalled;
        std::optional<InstalledDataVersion> activeAviationData;
        std::optional<InstalledDataVersion> pendingAviationData;
        std::optional<InstalledDataVersion> activeTerrainData;
        std::optional<InstalledDataVersion> activeFboData;
        std::optional<InstalledDataVersion> activeRegistryData;
        // Wins over pendingAviationData: the pending aviation version becomes absent.
        bool clearPendingAviationData = false;
    };
    InstalledData copyWith(const Changes& changes) const;

    // Aviation data counts as installed when either the simple version or the active record is set.
    bool hasAviationData() const { return aviationDataVersion.has_value() || activeAviationData.has_value(); }
    // Any pending version (aviation, charts, terrain, FBO, registry) that is effective at now.
    bool hasPendingDataReadyForActivation(const QDateTime& now) const;

    // One JSON object with all 22 keys in their fixed order, absent values as null.
    QString toJsonText() const;
    // Throws JsonFormatError (or a parse error) for text that is not such a record; no partial
    // record is ever returned.
    static InstalledData fromJsonText(const QString& text);
};

} // namespace qm
