#include "presentation/downloads/data_bloc.h"

#include "data/downloads/data_download_service.h"
#include "data/downloads/data_repository_impl.h"
#include "data/downloads/data_update_service.h"
#include "data/plates/plates_download_service.h"
#include "presentation/downloads/background_download_router.h"
#include "presentation/downloads/chart_installer.h"
#include "presentation/downloads/data_install_files.h"
#include "presentation/downloads/data_update_check.h"
#include "presentation/downloads/database_installer.h"
#include "presentation/downloads/download_queue.h"
#include "presentation/downloads/foreground_data_downloads.h"
#include "presentation/downloads/plates_bundle_installer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonValue>
#include <QTimer>

namespace qm {

DataBloc::DataBloc(DataBlocServices services, Clock& clock, QObject* parent)
    : Bloc(DataState{}, clock, parent), m_services(std::move(services)), m_downloads(&m_services.updateService->downloadService()),
      m_updateCheck(new DataUpdateCheck(*m_services.repository, *m_services.updateService, *m_services.platesService, closedCheck(), this)),
      m_charts(new ChartInstaller(
          *m_services.repository, QDir(m_services.appDataDirectory).filePath(QStringLiteral("charts")), clock, kChartReleaseTimeoutMs,
          [this] { update([](DataState& s) { s.chartUpdatePending = true; }); },
          [this] { return state().latestChartsManifest ? std::optional<QString>(state().latestChartsManifest->version) : std::nullopt; },
          closedCheck(), this)),
      m_databases(new DatabaseInstaller({m_services.repository.get(), m_downloads, m_services.terrain, m_services.fbo,
                                         m_services.releaseRegistry, m_services.appDataDirectory},
                                        clock, closedCheck(), this)),
      m_plates(new PlatesBundleInstaller(*m_services.platesService, *m_services.background, closedCheck(), this)),
      m_foreground(new ForegroundDataDownloads(*m_services.repository, *m_services.updateService, clock, closedCheck(), this))
{
    on<EnqueueDownload>([this](EnqueueDownload e) { onEnqueue(std::move(e)); });
    on<RemoveFromQueue>([this](RemoveFromQueue e) { onRemoveFromQueue(e); });
    on<ClearQueue>([this](ClearQueue) { onClearQueue(); });
    on<ProcessNextInQueue>([this](ProcessNextInQueue) { onProcessNextInQueue(); });
    on<LoadInstalledData>([this](LoadInstalledData) { return onLoadInstalledData(); });
    on<CheckForUpdates>([this](CheckForUpdates) { return onCheckForUpdates(); });
    on<DownloadAviationData>([this](DownloadAviationData) { return onDownloadAviationData(); });
    on<DownloadPreRelease>([this](DownloadPreRelease e) { return onDownloadPreRelease(std::move(e)); });
    on<DownloadPreReleaseVersion>([this](DownloadPreReleaseVersion e) { return onDownloadPreReleaseVersion(std::move(e)); });
    on<ActivatePendingData>([this](ActivatePendingData e) { return onActivatePendingData(std::move(e)); });
    on<CheckAndActivatePending>([this](CheckAndActivatePending) { onCheckAndActivatePending(); });
    on<CleanupExpiredData>([this](CleanupExpiredData) { return onCleanupExpiredData(); });
    on<DownloadVfrCharts>([this](DownloadVfrCharts) { return onDownloadCharts(DownloadType::vfrCharts); });
    on<DownloadIfrLowCharts>([this](DownloadIfrLowCharts) { return onDownloadCharts(DownloadType::ifrLowCharts); });
    on<DownloadIfrHighCharts>([this](DownloadIfrHighCharts) { return onDownloadCharts(DownloadType::ifrHighCharts); });
    on<DownloadTerrainData>([this](DownloadTerrainData) { return onDownloadSimple(DownloadType::terrainData); });
    on<DownloadFboData>([this](DownloadFboData) { return onDownloadSimple(DownloadType::fboData); });
    on<DownloadRegistryData>([this](DownloadRegistryData) { return onDownloadSimple(DownloadType::registryData); });
    on<CancelDownload>([this](CancelDownload) { onCancelDownload(); });
    on<DeleteAllData>([this](DeleteAllData) { return onDeleteAllData(); });
    on<LoadPlatesData>([this](LoadPlatesData) { return onLoadPlatesData(); });
    on<DownloadPlatesState>([this](DownloadPlatesState e) { return onDownloadPlatesState(std::move(e)); });
    on<DeletePlatesState>([this](DeletePlatesState e) { return onDeletePlatesState(std::move(e)); });
    on<StartPeriodicChecks>([this](StartPeriodicChecks) { onStartPeriodicChecks(); });
    on<StopPeriodicChecks>([this](StopPeriodicChecks) { onStopPeriodicChecks(); });
    on<BackgroundDownloadProgressUpdate>([this](BackgroundDownloadProgressUpdate e) { onProgressUpdate(e); });
    on<BackgroundDownloadCompleted>([this](BackgroundDownloadCompleted e) { return onCompleted(std::move(e)); });
    on<BackgroundDownloadFailed>([this](BackgroundDownloadFailed e) { onFailed(e); });
    on<DismissUpdateBanner>([this](DismissUpdateBanner) { onDismissUpdateBanner(); });
    on<ReconcileBackgroundDownloads>([this](ReconcileBackgroundDownloads) { return onReconcile(); });
    on<ProcessPendingExtractions>([this](ProcessPendingExtractions) { return onProcessPendingExtractions(); });
    on<ExtractPlatesBundle>([this](ExtractPlatesBundle e) { return onExtractPlatesBundle(std::move(e)); });
    on<CheckAndAutoSyncFbo>([this](CheckAndAutoSyncFbo) { return onAutoSync(DownloadType::fboData); });
    on<CheckAndAutoSyncRegistry>([this](CheckAndAutoSyncRegistry) { return onAutoSync(DownloadType::registryData); });
    on<ChartProvidersReleased>([this](ChartProvidersReleased) { onChartProvidersReleased(); });

    subscribe(m_services.updateService.get(), &DataUpdateService::updateEvent, [this](const DataUpdateEvent& e) { handleUpdateEvent(e); });
    subscribe(m_services.background, &BackgroundDownloadService::progress, [this](const BackgroundDownloadProgress& r) { route(r); });
    // Delete-all asks the map to let go of the chart files before it removes them.
    m_services.repository->setChartReleaseHook([this]() { return m_charts->releaseForDelete(); });
}

DataBloc::~DataBloc()
{
    // Requests of the holder's own services may still be on their way: the services outlive the
    // holder by half a minute, so each waiting request ends and frees what waits on it.
    if (m_services.repository) {
        m_services.repository->setChartReleaseHook({});
    }
    struct Retired {
        std::unique_ptr<DataRepositoryImpl> repository;
        std::unique_ptr<DataUpdateService> updateService;
        std::unique_ptr<PlatesDownloadService> platesService;
    };
    auto retired = std::make_shared<Retired>(
        Retired{std::move(m_services.repository), std::move(m_services.updateService), std::move(m_services.platesService)});
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QTimer::singleShot(30'000, app, [retired] {});
    }
}

void DataBloc::close()
{
    if (isClosed()) {
        return;
    }
    m_services.repository->setChartReleaseHook({});
    m_services.updateService->dispose();
    m_services.background->dispose();
    Bloc::close();
    // After the close, so the installs and the delete-all that waited for the map stop there.
    m_charts->abandon();
}

void DataBloc::update(const std::function<void(DataState&)>& change)
{
    DataState next = state();
    change(next);
    emit(std::move(next));
}

void DataBloc::pumpQueue()
{
    if (!isClosed()) {
        add(ProcessNextInQueue{});
    }
}

void DataBloc::failDownload(const QString& message, bool clearPlatesState)
{
    update([&](DataState& s) {
        s.status = DataStatus::failure;
        s.currentDownload = DownloadType::none;
        s.downloadProgress = 0.0;
        s.errorMessage = message;
        if (clearPlatesState) {
            s.currentDownloadState.reset();
        }
    });
    pumpQueue();
}

void DataBloc::showError(const QString& message)
{
    update([&](DataState& s) {
        s.status = DataStatus::failure;
        s.errorMessage = message;
    });
}

void DataBloc::showStarting(DownloadType kind, const QString& status)
{
    update([&](DataState& s) {
        s.status = DataStatus::downloading;
        s.currentDownload = kind;
        s.downloadProgress = 0.0;
        s.downloadStatus = status;
    });
}

void DataBloc::handled(const QString& taskId)
{
    if (!taskId.isEmpty()) {
        m_services.background->markTaskHandled(taskId);
    }
}

std::function<bool()> DataBloc::closedCheck()
{
    return [self = guard()] { return !self || self->isClosed(); };
}

QCoro::Task<InstalledData> DataBloc::installedRecord()
{
    auto reading = m_services.repository->getInstalledData();
    Result<InstalledData> result = co_await std::move(reading);
    InstalledData record = result.isSuccess() ? result.value() : state().installedData;
    co_return record;
}

// ---- Queue ----

void DataBloc::onEnqueue(EnqueueDownload e)
{
    if (state().isTypeQueued(e.type, e.stateCode)) {
        dataLog(QStringLiteral("Duplicate enqueue rejected: ") + enumToString(e.type) + QLatin1Char(' ') +
                e.stateCode.value_or(QString()));
        return;
    }
    const QDateTime now = clock().now();
    const QueuedDownload entry = DownloadQueue::entry(e, now, state().downloadQueue.size());
    update([&](DataState& s) { s.downloadQueue.push_back(entry); });
    if (state().currentDownload == DownloadType::none) {
        pumpQueue();
    }
}

void DataBloc::onRemoveFromQueue(const RemoveFromQueue& e)
{
    update([&](DataState& s) { std::erase_if(s.downloadQueue, [&](const QueuedDownload& q) { return q.id == e.id; }); });
}

void DataBloc::onClearQueue()
{
    update([](DataState& s) { s.downloadQueue.clear(); });
}

void DataBloc::onProcessNextInQueue()
{
    if (state().currentDownload != DownloadType::none) {
        return;
    }
    if (!m_deferredCompletions.empty()) {
        BackgroundDownloadProgress report = m_deferredCompletions.front();
        m_deferredCompletions.erase(m_deferredCompletions.begin());
        add(BackgroundDownloadCompleted{report});
        return;
    }
    if (state().downloadQueue.empty()) {
        return;
    }
    const QueuedDownload next = state().downloadQueue.front();
    update([](DataState& s) { s.downloadQueue.erase(s.downloadQueue.begin()); });
    if (std::optional<DataEvent> start = DownloadQueue::startEvent(next)) {
        add(std::move(*start));
    } else {
        pumpQueue();
    }
}

void DataBloc::onCancelDownload()
{
    if (m_activeTaskId) {
        // Forgotten first: the downloader's "canceled" report is then no failure of ours.
        const QString taskId = *m_activeTaskId;
        m_activeTaskId.reset();
        QCoro::Task<void> cancelling = m_services.background->cancelDownload(taskId);
        Q_UNUSED(cancelling);
    }
    // The foreground downloads stop at their next piece and import nothing.
    m_foreground->cancel();
    // A chart install waiting for the map is dropped, so a late answer moves nothing; one whose
    // file is already moving finishes its record but leaves the download state to the next one.
    const bool droppedWait = m_charts->cancel();
    update([droppedWait](DataState& s) {
        s.status = DataStatus::success;
        s.currentDownload = DownloadType::none;
        s.currentDownloadState.reset();
        s.downloadProgress = 0.0;
        if (droppedWait) {
            s.chartUpdatePending = false;
        }
    });
    pumpQueue();
}

// ---- Installed data, updates, activation ----

QCoro::Task<void> DataBloc::onLoadInstalledData()
{
    auto self = guard();
    update([](DataState& s) { s.status = DataStatus::loading; });
    auto reading = m_services.repository->getInstalledData();
    Result<InstalledData> result = co_await std::move(reading);
    if (!self || isClosed()) {
        co_return;
    }
    if (!result.isSuccess()) {
        showError(result.failure().message());
        co_return;
    }
    update([&](DataState& s) {
        s.status = DataStatus::success;
        s.installedData = result.value();
        s.errorMessage.reset();
    });
    add(CheckAndAutoSyncFbo{});
    add(CheckAndAutoSyncRegistry{});
}

QCoro::Task<void> DataBloc::onCheckForUpdates()
{
    auto self = guard();
    if (m_services.isOffline && m_services.isOffline()) {
        dataLog(QStringLiteral("offline — skipping update check"));
        update([](DataState& s) { s.status = DataStatus::success; });
        co_return;
    }
    update([](DataState& s) { s.status = DataStatus::checking; });
    auto checking = m_updateCheck->check();
    std::optional<DataUpdateFindings> found = co_await std::move(checking);
    if (!self || isClosed() || !found) {
        co_return;
    }
    const std::optional<AvailableVersionsInfo> working = found->versions ? found->versions : state().availableVersions;
    const std::optional<QString> pending =
        state().installedData.pendingAviationData ? std::optional<QString>(state().installedData.pendingAviationData->version) : std::nullopt;
    const bool preRelease = DataUpdateCheck::offersNewPreRelease(working, pending, clock().now());
    update([&](DataState& s) {
        s.status = DataStatus::success;
        if (found->dataManifest) {
            s.latestDataManifest = found->dataManifest;
        }
        if (found->chartsManifest) {
            s.latestChartsManifest = found->chartsManifest;
        }
        if (found->versions) {
            s.availableVersions = found->versions;
        }
        s.hasPreReleaseAvailable = preRelease;
        s.aviationDataUpdateAvailable = found->aviationUpdateAvailable;
        s.chartsUpdateAvailable = found->chartsUpdateAvailable;
        if (found->platesManifest) {
            s.latestPlatesManifest = found->platesManifest;
        }
        s.platesManifestChecked = true;
        if (found->plateBundles) {
            s.downloadedPlateBundles = *found->plateBundles;
        }
        s.errorMessage.reset();
    });
}

void DataBloc::onCheckAndActivatePending()
{
    dataLog(QStringLiteral("Checking for pending data to activate"));
    const auto& pending = state().installedData.pendingAviationData;
    const QDateTime now = clock().now();
    if (pending && pending->isEffective(now) && !pending->isExpired(now)) {
        add(ActivatePendingData{QStringLiteral("aviation")});
    }
    add(CleanupExpiredData{});
}

QCoro::Task<void> DataBloc::onActivatePendingData(ActivatePendingData e)
{
    auto self = guard();
    dataLog(QStringLiteral("Activating pending ") + e.dataType + QStringLiteral(" data"));
    const auto pending = state().installedData.pendingAviationData;
    if (!pending) {
        dataLog(QStringLiteral("No pending data to activate"));
        co_return;
    }
    if (!pending->isEffective(clock().now())) {
        dataLog(QStringLiteral("Pending data not yet effective (%1 days)").arg(pending->daysUntilEffective(clock().now())));
        co_return;
    }
    update([](DataState& s) { s.status = DataStatus::loading; });
    auto activating = m_updateCheck->activatePending();
    DataActivationOutcome outcome = co_await std::move(activating);
    if (!self || isClosed() || outcome.kind == DataActivationOutcome::Kind::abandoned) {
        co_return;
    }
    if (outcome.kind == DataActivationOutcome::Kind::failed) {
        showError(outcome.message);
        co_return;
    }
    const InstalledData record = outcome.installed.value_or(state().installedData);
    update([&](DataState& s) {
        s.status = DataStatus::success;
        s.installedData = record;
        s.errorMessage.reset();
    });
    dataLog(QStringLiteral("Pending data activated successfully"));
}

QCoro::Task<void> DataBloc::onCleanupExpiredData()
{
    dataLog(QStringLiteral("Cleaning up expired data"));
    try {
        auto cleaning = m_services.repository->cleanupExpiredData();
        Result<QStringList> result = co_await std::move(cleaning);
        if (!result.isSuccess()) {
            dataLog(QStringLiteral("Cleanup failed: ") + result.failure().message());
        } else if (!result.value().isEmpty()) {
            dataLog(QStringLiteral("Cleaned up versions: ") + result.value().join(QStringLiteral(", ")));
        }
    } catch (const std::exception& e) {
        dataLog(QStringLiteral("Cleanup error: ") + dataErrorText(e));
    }
}

// ---- Foreground downloads ----

QCoro::Task<void> DataBloc::onDownloadAviationData()
{
    auto self = guard();
    if (!state().latestDataManifest) {
        showError(QStringLiteral("No manifest available. Please check for updates first."));
        pumpQueue();
        co_return;
    }
    showStarting(DownloadType::aviationData, QStringLiteral("Starting download..."));
    auto downloading = m_foreground->aviationData(*state().latestDataManifest, foregroundProgress());
    ForegroundDownloadOutcome outcome = co_await std::move(downloading);
    if (!self || isClosed() || outcome.kind == ForegroundDownloadOutcome::Kind::dropped) {
        co_return;
    }
    if (outcome.kind == ForegroundDownloadOutcome::Kind::failed) {
        failDownload(outcome.message);
        co_return;
    }
    const InstalledData record = outcome.installed.value_or(state().installedData);
    dataLog(QStringLiteral("Loaded installed version: ") + record.aviationDataVersion.value_or(QStringLiteral("null")));
    update([&](DataState& s) {
        s.status = DataStatus::success;
        s.currentDownload = DownloadType::none;
        s.downloadProgress = 0.0;
        s.installedData = record;
        s.aviationDataUpdateAvailable = false;
    });
    dataLog(QStringLiteral("Emitted new state with hasAviationData=") + (record.hasAviationData() ? QStringLiteral("true") : QStringLiteral("false")));
    pumpQueue();
}

std::function<void(double, const QString&)> DataBloc::foregroundProgress()
{
    return [this](double fraction, const QString& status) {
        update([&](DataState& s) {
            s.downloadProgress = fraction;
            s.downloadStatus = status;
        });
    };
}

QCoro::Task<void> DataBloc::onDownloadPreReleaseVersion(DownloadPreReleaseVersion e)
{
    auto self = guard();
    update([](DataState& s) {
        s.status = DataStatus::checking;
        s.errorMessage.reset();
    });
    auto fetching = m_downloads->fetchDataManifest(e.version);
    std::optional<DataManifest> manifest = co_await std::move(fetching);
    if (!self || isClosed()) {
        co_return;
    }
    if (!manifest) {
        showError(QStringLiteral("Could not load manifest for pre-release ") + e.version);
        co_return;
    }
    add(DownloadPreRelease{*manifest, e.dataType});
}

QCoro::Task<void> DataBloc::onDownloadPreRelease(DownloadPreRelease e)
{
    auto self = guard();
    // One download at a time: a pre-release started beside another would take over its mark.
    if (state().currentDownload != DownloadType::none) {
        showError(QStringLiteral("Another download is in progress. Download the pre-release data when it has finished."));
        co_return;
    }
    showStarting(DownloadType::preReleaseData, QStringLiteral("Downloading pre-release data..."));
    auto downloading = m_foreground->preRelease(e.manifest, foregroundProgress());
    ForegroundDownloadOutcome outcome = co_await std::move(downloading);
    if (!self || isClosed() || outcome.kind == ForegroundDownloadOutcome::Kind::dropped) {
        co_return;
    }
    if (outcome.kind == ForegroundDownloadOutcome::Kind::failed) {
        failDownload(outcome.message);
        co_return;
    }
    update([&](DataState& s) {
        s.status = DataStatus::success;
        s.installedData = *outcome.installed;
        s.currentDownload = DownloadType::none;
        s.downloadProgress = 0.0;
        s.errorMessage.reset();
    });
    pumpQueue();
}

// ---- Background starters ----

QCoro::Task<void> DataBloc::onDownloadCharts(DownloadType kind)
{
    if (!state().latestChartsManifest) {
        showError(QStringLiteral("No charts manifest available. Please check for updates first."));
        pumpQueue();
        co_return;
    }
    QString missing;
    std::optional<BackgroundDownloadPlan> plan =
        BackgroundDownloadPlan::chart(*state().latestChartsManifest, kind, m_services.dataHost, &missing);
    if (!plan) {
        showError(missing);
        pumpQueue();
        co_return;
    }
    showStarting(kind, plan->startingStatus);
    auto starting = startBackground(std::move(*plan), false);
    co_await std::move(starting);
}

QCoro::Task<void> DataBloc::onDownloadSimple(DownloadType kind)
{
    auto self = guard();
    showStarting(kind, BackgroundDownloadPlan::database(kind, m_services.dataHost, std::nullopt).startingStatus);
    std::optional<QJsonObject> manifest;
    if (kind != DownloadType::terrainData) {
        auto fetching = kind == DownloadType::fboData ? m_downloads->fetchFboManifest() : m_downloads->fetchRegistryManifest();
        manifest = co_await std::move(fetching);
        if (!self || isClosed()) {
            co_return;
        }
    }
    auto starting = startBackground(BackgroundDownloadPlan::database(kind, m_services.dataHost, manifest), false);
    co_await std::move(starting);
}

QCoro::Task<void> DataBloc::startBackground(BackgroundDownloadPlan plan, bool platesBundle)
{
    auto self = guard();
    auto starting = m_services.background->startDownload(plan.fileName, plan.displayName, plan.subfolder, plan.url, plan.options);
    std::optional<QString> taskId = co_await std::move(starting);
    if (!self || isClosed()) {
        co_return;
    }
    if (!taskId) {
        failDownload(plan.refusedMessage, platesBundle);
        co_return;
    }
    m_activeTaskId = taskId;
    dataLog(plan.startedLog + *taskId);
}

// ---- Automatic syncs, schedule, banner ----

QCoro::Task<void> DataBloc::onAutoSync(DownloadType kind)
{
    auto self = guard();
    auto asking = m_updateCheck->serverDiffers(kind, [this, kind] {
        const auto& active = kind == DownloadType::fboData ? state().installedData.activeFboData : state().installedData.activeRegistryData;
        return active ? std::optional<QString>(active->version) : std::nullopt;
    });
    const bool differs = co_await std::move(asking);
    if (!self || isClosed() || !differs) {
        co_return;
    }
    if (!state().isTypeQueued(kind)) {
        dataLog(DataUpdateCheck::autoSyncLabel(kind) + QStringLiteral(" auto-sync — enqueuing download"));
        add(EnqueueDownload{kind, std::nullopt});
    }
}

void DataBloc::onStartPeriodicChecks()
{
    dataLog(QStringLiteral("Starting periodic checks"));
    m_services.updateService->startPeriodicChecks();
    update([](DataState& s) { s.periodicChecksEnabled = true; });
}

void DataBloc::onStopPeriodicChecks()
{
    dataLog(QStringLiteral("Stopping periodic checks"));
    m_services.updateService->stopPeriodicChecks();
    update([](DataState& s) { s.periodicChecksEnabled = false; });
}

void DataBloc::onDismissUpdateBanner()
{
    const std::optional<QString> version =
        state().latestDataManifest ? std::optional<QString>(state().latestDataManifest->version) : std::nullopt;
    dataLog(QStringLiteral("Dismissing banner for version: ") + version.value_or(QStringLiteral("null")));
    if (version) {
        update([&](DataState& s) { s.dismissedBannerVersion = version; });
    }
}

void DataBloc::handleUpdateEvent(const DataUpdateEvent& event)
{
    dataLog(QStringLiteral("Received update event: ") + enumToString(event.type));
    switch (event.type) {
    case DataUpdateType::updateAvailable:
        add(CheckForUpdates{});
        add(CheckAndAutoSyncFbo{});
        add(CheckAndAutoSyncRegistry{});
        break;
    case DataUpdateType::downloadComplete: add(LoadInstalledData{}); break;
    case DataUpdateType::checkComplete:
        add(CheckAndAutoSyncFbo{});
        add(CheckAndAutoSyncRegistry{});
        break;
    default: break;
    }
}

} // namespace qm
