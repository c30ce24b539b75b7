#pragma once

#include "data/downloads/background_download_service.h"
#include "domain/downloads/data_manifest.h"
#include "presentation/downloads/download_type.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

namespace qm {

struct EnqueueDownload {
    DownloadType type = DownloadType::none;
    std::optional<QString> stateCode;
    bool operator==(const EnqueueDownload&) const = default;
};
struct RemoveFromQueue {
    QString id;
    bool operator==(const RemoveFromQueue&) const = default;
};
struct ClearQueue {
    bool operator==(const ClearQueue&) const = default;
};
struct ProcessNextInQueue {
    bool operator==(const ProcessNextInQueue&) const = default;
};
struct LoadInstalledData {
    bool operator==(const LoadInstalledData&) const = default;
};
struct CheckForUpdates {
    bool operator==(const CheckForUpdates&) const = default;
};
struct DownloadAviationData {
    bool operator==(const DownloadAviationData&) const = default;
};
struct DownloadPreRelease {
    DataManifest manifest;
    QString dataType = QStringLiteral("aviation");
    bool operator==(const DownloadPreRelease&) const = default;
};
struct DownloadPreReleaseVersion {
    QString version;
    QString dataType = QStringLiteral("aviation");
    bool operator==(const DownloadPreReleaseVersion&) const = default;
};
struct ActivatePendingData {
    QString dataType = QStringLiteral("aviation");
    bool operator==(const ActivatePendingData&) const = default;
};
struct CheckAndActivatePending {
    bool operator==(const CheckAndActivatePending&) const = default;
};
struct CleanupExpiredData {
    bool operator==(const CleanupExpiredData&) const = default;
};
struct DownloadVfrCharts {
    bool operator==(const DownloadVfrCharts&) const = default;
};
struct DownloadIfrLowCharts {
    bool operator==(const DownloadIfrLowCharts&) const = default;
};
struct DownloadIfrHighCharts {
    bool operator==(const DownloadIfrHighCharts&) const = default;
};
struct DownloadTerrainData {
    bool operator==(const DownloadTerrainData&) const = default;
};
struct DownloadFboData {
    bool operator==(const DownloadFboData&) const = default;
};
struct DownloadRegistryData {
    bool operator==(const DownloadRegistryData&) const = default;
};
struct CancelDownload {
    bool operator==(const CancelDownload&) const = default;
};
struct DeleteAllData {
    bool operator==(const DeleteAllData&) const = default;
};
struct LoadPlatesData {
    bool operator==(const LoadPlatesData&) const = default;
};
struct DownloadPlatesState {
    QString state;
    bool operator==(const DownloadPlatesState&) const = default;
};
struct DeletePlatesState {
    QString state;
    bool operator==(const DeletePlatesState&) const = default;
};
struct StartPeriodicChecks {
    qint64 intervalMs = 6LL * 3600 * 1000;
    bool operator==(const StartPeriodicChecks&) const = default;
};
struct StopPeriodicChecks {
    bool operator==(const StopPeriodicChecks&) const = default;
};
// The background routing's events carry the whole report.
struct BackgroundDownloadProgressUpdate {
    BackgroundDownloadProgress report;
};
struct BackgroundDownloadCompleted {
    BackgroundDownloadProgress report;
};
struct BackgroundDownloadFailed {
    BackgroundDownloadProgress report;
};
struct DismissUpdateBanner {
    bool operator==(const DismissUpdateBanner&) const = default;
};
struct ReconcileBackgroundDownloads {
    bool operator==(const ReconcileBackgroundDownloads&) const = default;
};
struct ProcessPendingExtractions {
    bool operator==(const ProcessPendingExtractions&) const = default;
};
struct ExtractPlatesBundle {
    QString taskId;
    QString zipPath;
    QString state;
    bool operator==(const ExtractPlatesBundle&) const = default;
};
struct CheckAndAutoSyncFbo {
    bool operator==(const CheckAndAutoSyncFbo&) const = default;
};
struct CheckAndAutoSyncRegistry {
    bool operator==(const CheckAndAutoSyncRegistry&) const = default;
};
struct ChartProvidersReleased {
    bool operator==(const ChartProvidersReleased&) const = default;
};

using DataEvent =
    std::variant<EnqueueDownload, RemoveFromQueue, ClearQueue, ProcessNextInQueue, LoadInstalledData, CheckForUpdates, DownloadAviationData,
                 DownloadPreRelease, DownloadPreReleaseVersion, ActivatePendingData, CheckAndActivatePending, CleanupExpiredData,
                 DownloadVfrCharts, DownloadIfrLowCharts, DownloadIfrHighCharts, DownloadTerrainData, DownloadFboData, DownloadRegistryData,
                 CancelDownload, DeleteAllData, LoadPlatesData, DownloadPlatesState, DeletePlatesState, StartPeriodicChecks,
                 StopPeriodicChecks, BackgroundDownloadProgressUpdate, BackgroundDownloadCompleted, BackgroundDownloadFailed,
                 DismissUpdateBanner, ReconcileBackgroundDownloads, ProcessPendingExtractions, ExtractPlatesBundle, CheckAndAutoSyncFbo,
                 CheckAndAutoSyncRegistry, ChartProvidersReleased>;

} // namespace qm
