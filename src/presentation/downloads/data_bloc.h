#pragma once

#include "core/bloc/bloc.h"
#include "presentation/downloads/data_event.h"
#include "presentation/downloads/data_state.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class ChartReleaseHandOff;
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
// hand-off of chart files with the map. Large files go through the background downloader; each
// task carries its kind, expected digest and version, so a task that finishes after a restart
// is installed by what it was started as. Databases that replace one in use (terrain, FBO
// directory, aircraft registry) are unpacked beside the file, checked, and renamed into place,
// so a failed install leaves the previous file working.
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
    // The report's kind: the one it was started as, else what its name tells.
    static DownloadType kindOf(const BackgroundDownloadProgress& report);
    QCoro::Task<void> installDatabase(BackgroundDownloadProgress report, DownloadType kind);
    QCoro::Task<void> installChart(BackgroundDownloadProgress report, DownloadType kind);
    QCoro::Task<bool> moveChartIntoPlace(QString source, QString target);
    // Moves the pending chart file into place, records it and ends the download with success or
    // failure. `afterRelease`: the map had let go of the files first.
    QCoro::Task<void> placeChart(quint64 run, bool afterRelease);
    // Marks the chart kind installed with the held manifest's version; answers the new record.
    QCoro::Task<std::optional<InstalledData>> recordChart(DownloadType kind);
    QCoro::Task<void> releaseChartsForDelete();
    QCoro::Task<InstalledData> installedRecord();
    void handled(const QString& taskId);

    DataBlocServices m_services;
    DataDownloadService* m_downloads;
    std::optional<QString> m_activeTaskId;
    // The chart install that waits for the map or moves its file; cleared by a cancel, so a wait
    // that ends after it moves nothing.
    struct PendingChartInstall {
        QString source;
        QString target;
        DownloadType kind = DownloadType::none;
        quint64 run = 0;
        bool moving = false;
        // Cancelled while its file was moving: records the chart, leaves the download state alone.
        bool cancelled = false;
    };
    std::optional<PendingChartInstall> m_pendingChart;
    quint64 m_chartRun = 0;
    ChartReleaseHandOff* m_chartRelease;
    // Foreground downloads (aviation database, pre-release) a cancel has dropped.
    quint64 m_foregroundRun = 0;
    quint64 m_cancelledForegroundRun = 0;
    // Finished tasks nobody waited for, installed once nothing else runs.
    std::vector<BackgroundDownloadProgress> m_deferredCompletions;
    // Plates installs per state, so two of one state never overlap.
    QSet<QString> m_extracting;
};

} // namespace qm
