#pragma once

#include "core/bloc/bloc.h"
#include "presentation/downloads/background_download_plan.h"
#include "presentation/downloads/data_event.h"
#include "presentation/downloads/data_state.h"
#include "presentation/downloads/foreground_data_downloads.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class ChartInstaller;
class DatabaseInstaller;
class DataUpdateCheck;
class PlatesBundleInstaller;
class DataRepositoryImpl;
class DataUpdateService;
class DataDownloadService;
class FboRepository;
class PlatesDownloadService;
class TerrainService;
struct DataUpdateEvent;

// What the data holder works with. The repository, update service and plates service are its
// own; the background service, terrain and FBO repository are the process's.
struct DataBlocServices {
    std::unique_ptr<DataRepositoryImpl> repository;
    std::unique_ptr<DataUpdateService> updateService;
    std::unique_ptr<PlatesDownloadService> platesService;
    BackgroundDownloadService* background = nullptr;
    // Null where nothing shows terrain or FBO data (tests).
    TerrainService* terrain = nullptr;
    FboRepository* fbo = nullptr;
    // Whether the machine is offline now.
    std::function<bool()> isOffline;
    QString dataHost;
    QString appDataDirectory;
    // Closes the readers of the aircraft registry before its file is replaced; may be empty.
    std::function<QCoro::Task<void>()> releaseRegistry;
};

// The one state holder of the data sets: what is installed, which updates exist, the download in
// progress and the first-in, first-out queue behind it, the plates bundles per state, and the
// hand-off of chart files with the map. It turns events into states; the work is its
// collaborators': the update check, the background router and download plans, and the chart,
// database and plates bundle installers. Its handlers of what arrives in the background (plates
// bundles, routed reports, installs, delete-all) are in data_bloc_background.cpp.
class DataBloc : public Bloc<DataEvent, DataState> {
    Q_OBJECT
public:
    static constexpr qint64 kChartReleaseTimeoutMs = 10'000;

    DataBloc(DataBlocServices services, Clock& clock, QObject* parent = nullptr);
    ~DataBloc() override;

    void close() override;

    // The background task the holder waits for, if any.
    const std::optional<QString>& activeTaskId() const { return m_activeTaskId; }

private:
    void onEnqueue(EnqueueDownload e);
    void onRemoveFromQueue(const RemoveFromQueue& e);
    void onClearQueue();
    void onProcessNextInQueue();
    QCoro::Task<void> onLoadInstalledData();
    QCoro::Task<void> onCheckForUpdates();
    QCoro::Task<void> onDownloadAviationData();
    QCoro::Task<void> onDownloadPreRelease(DownloadPreRelease e);
    QCoro::Task<void> onDownloadPreReleaseVersion(DownloadPreReleaseVersion e);
    QCoro::Task<void> onActivatePendingData(ActivatePendingData e);
    void onCheckAndActivatePending();
    QCoro::Task<void> onCleanupExpiredData();
    QCoro::Task<void> onDownloadCharts(DownloadType kind);
    QCoro::Task<void> onDownloadSimple(DownloadType kind);
    void onCancelDownload();
    QCoro::Task<void> onDeleteAllData();
    QCoro::Task<void> onLoadPlatesData();
    QCoro::Task<void> onDownloadPlatesState(DownloadPlatesState e);
    QCoro::Task<void> onDeletePlatesState(DeletePlatesState e);
    void onStartPeriodicChecks();
    void onStopPeriodicChecks();
    void onProgressUpdate(const BackgroundDownloadProgressUpdate& e);
    QCoro::Task<void> onCompleted(BackgroundDownloadCompleted e);
    void onFailed(const BackgroundDownloadFailed& e);
    void onDismissUpdateBanner();
    QCoro::Task<void> onReconcile();
    QCoro::Task<void> onProcessPendingExtractions();
    QCoro::Task<void> onExtractPlatesBundle(ExtractPlatesBundle e);
    QCoro::Task<void> onAutoSync(DownloadType kind);
    void onChartProvidersReleased();

    void route(const BackgroundDownloadProgress& report);
    void handleUpdateEvent(const DataUpdateEvent& event);
    void pumpQueue();
    // Emits the current state changed by `change`.
    void update(const std::function<void(DataState&)>& change);
    // Ends the current download with a failure message and pumps the queue.
    void failDownload(const QString& message, bool clearPlatesState = false);
    // Shows the failure of an action that is no download (or never started one).
    void showError(const QString& message);
    // Shows the download of `kind` as starting.
    void showStarting(DownloadType kind, const QString& status);
    // Hands the plan to the background downloader and waits for its task.
    QCoro::Task<void> startBackground(BackgroundDownloadPlan plan, bool platesBundle);
    QCoro::Task<void> installDatabase(BackgroundDownloadProgress report, DownloadType kind);
    QCoro::Task<void> installChart(BackgroundDownloadProgress report, DownloadType kind);
    QCoro::Task<InstalledData> installedRecord();
    // Shows a foreground download's reports as the download in progress.
    std::function<void(double, const QString&)> foregroundProgress();
    void handled(const QString& taskId);
    // Whether the holder no longer wants its collaborators' answers.
    std::function<bool()> closedCheck();

    DataBlocServices m_services;
    DataDownloadService* m_downloads;
    std::optional<QString> m_activeTaskId;
    DataUpdateCheck* m_updateCheck;
    ChartInstaller* m_charts;
    DatabaseInstaller* m_databases;
    PlatesBundleInstaller* m_plates;
    ForegroundDataDownloads* m_foreground;
    // Finished tasks nobody waited for, installed once nothing else runs.
    std::vector<BackgroundDownloadProgress> m_deferredCompletions;
};

} // namespace qm
