#pragma once

#include "domain/common/enum_names.h"
#include "domain/downloads/available_versions_info.h"
#include "domain/downloads/chart_manifest.h"
#include "domain/downloads/data_manifest.h"
#include "domain/downloads/installed_data.h"
#include "domain/plates/plate_state_bundle.h"
#include "domain/plates/plates_manifest.h"
#include "presentation/downloads/download_type.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qm {

enum class DataStatus { initial, loading, checking, downloading, success, failure };

template <>
struct EnumNames<DataStatus> {
    static constexpr std::string_view type = "DataStatus";
    static constexpr std::array<std::string_view, 6> members = {"initial", "loading", "checking", "downloading", "success", "failure"};
};

// Everything the data screens show: what is installed, which updates exist, the download in
// progress and the queue behind it, and the plates bundles per state. Read-only queries answer
// the screens' questions so that no screen computes a download fact itself.
struct DataState {
    DataStatus status = DataStatus::initial;
    InstalledData installedData;
    std::optional<DataManifest> latestDataManifest;
    std::optional<ChartManifest> latestChartsManifest;
    std::optional<PlatesManifest> latestPlatesManifest;
    // The plates manifest was asked for and the host answered, with one or with none.
    bool platesManifestChecked = false;
    std::optional<AvailableVersionsInfo> availableVersions;
    bool aviationDataUpdateAvailable = false;
    bool chartsUpdateAvailable = false;
    bool hasPreReleaseAvailable = false;
    DownloadType currentDownload = DownloadType::none;
    std::optional<QString> currentDownloadState;
    double downloadProgress = 0.0;
    std::optional<QString> downloadStatus;
    std::optional<QString> errorMessage;
    std::vector<PlateStateBundle> downloadedPlateBundles;
    bool periodicChecksEnabled = false;
    std::optional<QString> dismissedBannerVersion;
    std::vector<QueuedDownload> downloadQueue;
    bool chartUpdatePending = false;

    bool operator==(const DataState&) const = default;

    // Running (for plates: of that state) or waiting in the queue.
    bool isTypeQueued(DownloadType type, const std::optional<QString>& stateCode = std::nullopt) const;
    // A plates download of the state waits in the queue (the running one does not count).
    bool isPlatesStateQueued(const QString& state) const;
    const PlateStateBundle* installedPlateBundle(const QString& state) const;
    QStringList downloadedPlateStates() const;
    // Installed states whose bundle differs from the held manifest's, in list order.
    QStringList stalePlateStates() const;
    bool platesUpdateAvailable() const { return !stalePlateStates().isEmpty(); }
    bool anyUpdateAvailable() const;
    // The aviation flag compares the latest cycle with "0" while nothing is installed; an update
    // is one of a database the pilot has.
    bool aviationUpdateApplies() const { return aviationDataUpdateAvailable && installedData.hasAviationData(); }
    // No aviation database, no chart and no plates: nothing there could be up to date.
    bool nothingInstalled() const;
    // "46%".
    QString formattedProgress() const;
    QString currentDownloadName() const { return downloadTypeDisplayName(currentDownload, currentDownloadState); }
    std::vector<VersionSummary> prereleaseVersions(const QDateTime& now) const;
    bool shouldShowUpdateBanner() const;
};

} // namespace qm
