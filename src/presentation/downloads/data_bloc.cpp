#include "presentation/downloads/data_bloc.h"

#include "core/database/database.h"
#include "core/database/downloaded_database.h"
#include "core/database/row.h"
#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "data/downloads/data_download_service.h"
#include "data/downloads/data_repository_impl.h"
#include "data/downloads/data_update_service.h"
#include "data/fbo/fbo_repository.h"
#include "data/plates/plates_download_service.h"
#include "data/terrain/terrain_service.h"
#include "platform/downloader/gunzip_file.h"
#include "presentation/downloads/chart_release_hand_off.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <filesystem>
#include <stdexcept>

namespace qm {
namespace {

void dataLog(const QString& message) { AppLogger::debug(QStringLiteral("DataBloc"), message); }

QString dataErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

bool isChartKind(DownloadType kind)
{
    return kind == DownloadType::vfrCharts || kind == DownloadType::ifrLowCharts || kind == DownloadType::ifrHighCharts;
}

class DataInstallError : public std::runtime_error {
public:
    explicit DataInstallError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Per-kind facts of the databases that replace a file in use.
struct DatabaseInstallKind {
    const char* label;          // "FBO", "Registry", "Terrain"
    const char* progressText;
    const char* checksumMessage;
    const char* folder;
    const char* file;
    const char* decompressedLog;
    const char* failureLog;
    const char* failureMessage;
};

const DatabaseInstallKind& databaseKind(DownloadType kind)
{
    static const DatabaseInstallKind terrain{"Terrain", "Decompressing terrain data...",
                                             "Terrain data failed checksum verification (download corrupted or stale) — will retry.",
                                             "terrain", "terrain.db", "Terrain decompressed: ", "Terrain decompression failed: ",
                                             "Failed to decompress terrain data: "};
    static const DatabaseInstallKind fbo{"FBO", "Decompressing FBO data...",
                                         "FBO data failed checksum verification (download corrupted or stale) — will retry.", "fbo",
                                         "fbo.db", "FBO data decompressed: ", "FBO decompression failed: ", "Failed to decompress FBO data: "};
    static const DatabaseInstallKind registry{"Registry", "Decompressing aircraft registry...",
                                              "Aircraft registry failed checksum verification (download corrupted or stale) — will retry.",
                                              "registry", "registry.db", "Registry data decompressed: ",
                                              "Registry decompression failed: ", "Failed to decompress aircraft registry: "};
    switch (kind) {
    case DownloadType::terrainData: return terrain;
    case DownloadType::fboData: return fbo;
    default: return registry;
    }
}

QString sha256Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw DataInstallError(QStringLiteral("cannot read ") + QFileInfo(path).fileName());
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

// Checks the unpacked file as every downloaded database is checked, so a file that is not a
// database (or holds triggers) never replaces a good one; its tables are its reader's to check.
void requireSqliteFile(const QString& path)
{
    DownloadedDatabase::check(path, QStringLiteral("The downloaded file ") + QFileInfo(path).fileName(), {});
}

// "corrections_merged_through" of a new FBO directory, or none.
std::optional<qint64> readCorrectionsWatermark(const QString& path, QString* error)
{
    try {
        auto db = Database::open(path, Database::OpenMode::readOnly);
        const auto row = db->queryOne(QStringLiteral("SELECT value FROM scrape_metadata WHERE key = 'corrections_merged_through'"));
        if (!row) {
            return std::nullopt;
        }
        QString text;
        try {
            text = row->optText(QStringLiteral("value")).value_or(QString());
        } catch (const std::exception&) {
            text = QString::number(row->integer(QStringLiteral("value")));
        }
        bool ok = false;
        const qint64 value = text.trimmed().toLongLong(&ok);
        if (!ok || value <= 0) {
            return std::nullopt;
        }
        return value;
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

void renameOver(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), ec);
    if (ec) {
        throw DataInstallError(QStringLiteral("cannot move the new file into place: ") + QString::fromStdString(ec.message()));
    }
}

QJsonObject kindMetadata(DownloadType kind, const std::optional<QString>& version = std::nullopt)
{
    QJsonObject metadata{{QStringLiteral("kind"), enumName(kind)}};
    if (version && !version->isEmpty()) {
        metadata.insert(QStringLiteral("version"), *version);
    }
    return metadata;
}

} // namespace

DataBloc::DataBloc(DataBlocServices services, Clock& clock, QObject* parent)
    : Bloc(DataState{}, clock, parent), m_services(std::move(services)), m_downloads(&m_services.updateService->downloadService()),
      m_chartRelease(new ChartReleaseHandOff(clock, kChartReleaseTimeoutMs, this))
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
    m_services.repository->setChartReleaseHook([this]() { return releaseChartsForDelete(); });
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
    m_chartRelease->abandon();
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

void DataBloc::handled(const QString& taskId)
{
    if (!taskId.isEmpty()) {
        m_services.background->markTaskHandled(taskId);
    }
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
    QueuedDownload entry{QString::number(now.toMSecsSinceEpoch() * 1000 + static_cast<qint64>(state().downloadQueue.size())), e.type,
                         e.stateCode, now.toLocalTime()};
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
    switch (next.type) {
    case DownloadType::aviationData: add(DownloadAviationData{}); return;
    case DownloadType::preReleaseData:
        dataLog(QStringLiteral("Pre-release enqueue not supported via queue"));
        pumpQueue();
        return;
    case DownloadType::vfrCharts: add(DownloadVfrCharts{}); return;
    case DownloadType::ifrLowCharts: add(DownloadIfrLowCharts{}); return;
    case DownloadType::ifrHighCharts: add(DownloadIfrHighCharts{}); return;
    case DownloadType::platesState:
        if (next.stateCode) {
            add(DownloadPlatesState{*next.stateCode});
        } else {
            pumpQueue();
        }
        return;
    case DownloadType::terrainData: add(DownloadTerrainData{}); return;
    case DownloadType::fboData: add(DownloadFboData{}); return;
    case DownloadType::registryData: add(DownloadRegistryData{}); return;
    case DownloadType::none: pumpQueue(); return;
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
    m_cancelledForegroundRun = m_foregroundRun;
    m_services.repository->cancelAviationDownload();
    // A chart install waiting for the map is dropped, so a late answer moves nothing; one whose
    // file is already moving finishes its record but leaves the download state to the next one.
    bool droppedWait = false;
    if (m_pendingChart) {
        if (m_pendingChart->moving) {
            m_pendingChart->cancelled = true;
        } else {
            dataLog(QStringLiteral("Chart install cancelled while waiting for the map"));
            m_pendingChart.reset();
            droppedWait = true;
        }
    }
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
        update([&](DataState& s) {
            s.status = DataStatus::failure;
            s.errorMessage = result.failure().message();
        });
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
    DataRepositoryImpl& repo = *m_services.repository;
    auto gettingData = repo.getLatestDataManifest();
    Result<DataManifest> dataManifest = co_await std::move(gettingData);
    if (!self || isClosed()) {
        co_return;
    }
    auto gettingCharts = repo.getLatestChartsManifest();
    Result<ChartManifest> chartsManifest = co_await std::move(gettingCharts);
    if (!self || isClosed()) {
        co_return;
    }
    auto askingAviation = repo.isAviationDataUpdateAvailable();
    Result<bool> aviationUpdate = co_await std::move(askingAviation);
    if (!self || isClosed()) {
        co_return;
    }
    auto askingCharts = repo.isChartsUpdateAvailable();
    Result<bool> chartsUpdate = co_await std::move(askingCharts);
    if (!self || isClosed()) {
        co_return;
    }
    std::optional<PlatesManifest> platesManifest;
    std::optional<std::vector<PlateStateBundle>> bundles;
    try {
        auto fetching = m_services.platesService->fetchManifest();
        platesManifest = co_await std::move(fetching);
        if (!self || isClosed()) {
            co_return;
        }
        auto reading = m_services.platesService->getDownloadedBundles();
        bundles = co_await std::move(reading);
    } catch (const std::exception& e) {
        dataLog(QStringLiteral("plates currency refresh failed: ") + dataErrorText(e));
        bundles.reset();
    }
    if (!self || isClosed()) {
        co_return;
    }
    auto fetchingVersions = m_services.updateService->fetchAvailableVersions();
    std::optional<AvailableVersionsInfo> versions = co_await std::move(fetchingVersions);
    if (!self || isClosed()) {
        co_return;
    }
    const std::optional<AvailableVersionsInfo> working = versions ? versions : state().availableVersions;
    const std::optional<QString> pending =
        state().installedData.pendingAviationData ? std::optional<QString>(state().installedData.pendingAviationData->version) : std::nullopt;
    bool preRelease = false;
    if (working) {
        for (const VersionSummary& v : working->prereleaseVersions(clock().now())) {
            if (!pending || v.version != *pending) {
                preRelease = true;
                break;
            }
        }
    }
    update([&](DataState& s) {
        s.status = DataStatus::success;
        if (dataManifest.isSuccess()) {
            s.latestDataManifest = dataManifest.value();
        }
        if (chartsManifest.isSuccess()) {
            s.latestChartsManifest = chartsManifest.value();
        }
        if (versions) {
            s.availableVersions = versions;
        }
        s.hasPreReleaseAvailable = preRelease;
        s.aviationDataUpdateAvailable = aviationUpdate.isSuccess() && aviationUpdate.value();
        s.chartsUpdateAvailable = chartsUpdate.isSuccess() && chartsUpdate.value();
        if (platesManifest) {
            s.latestPlatesManifest = platesManifest;
        }
        if (bundles) {
            s.downloadedPlateBundles = *bundles;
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
    try {
        auto activating = m_services.repository->activatePendingData(QStringLiteral("aviation"));
        Result<void> result = co_await std::move(activating);
        if (!self || isClosed()) {
            co_return;
        }
        if (!result.isSuccess()) {
            update([&](DataState& s) {
                s.status = DataStatus::failure;
                s.errorMessage = result.failure().message();
            });
            co_return;
        }
    } catch (const std::exception& ex) {
        if (self && !isClosed()) {
            update([&](DataState& s) {
                s.status = DataStatus::failure;
                s.errorMessage = QStringLiteral("Failed to activate pending data: ") + dataErrorText(ex);
            });
        }
        co_return;
    }
    auto reading = installedRecord();
    InstalledData record = co_await std::move(reading);
    if (!self || isClosed()) {
        co_return;
    }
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
        update([](DataState& s) {
            s.status = DataStatus::failure;
            s.errorMessage = QStringLiteral("No manifest available. Please check for updates first.");
        });
        pumpQueue();
        co_return;
    }
    const quint64 run = ++m_foregroundRun;
    const auto dropped = [this, run] { return run <= m_cancelledForegroundRun; };
    update([](DataState& s) {
        s.status = DataStatus::downloading;
        s.currentDownload = DownloadType::aviationData;
        s.downloadProgress = 0.0;
        s.downloadStatus = QStringLiteral("Starting download...");
    });
    bool failed = false;
    QPointer<BlocBase> watch = self;
    auto downloading = m_services.repository->downloadAviationData(*state().latestDataManifest, [this, watch, dropped, &failed](double v) {
        if (!watch || isClosed() || dropped() || failed) {
            return;
        }
        if (v < 0) {
            failed = true;
            return;
        }
        update([v](DataState& s) {
            s.downloadProgress = v;
            s.downloadStatus = v >= 1.0 ? QStringLiteral("Complete") : QStringLiteral("Downloading...");
        });
    });
    co_await std::move(downloading);
    if (!self || isClosed() || dropped()) {
        co_return;
    }
    if (failed) {
        failDownload(QStringLiteral("Download failed"));
        co_return;
    }
    dataLog(QStringLiteral("Download complete, reloading installed data"));
    auto reading = installedRecord();
    InstalledData record = co_await std::move(reading);
    if (!self || isClosed()) {
        co_return;
    }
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
        update([&](DataState& s) {
            s.status = DataStatus::failure;
            s.errorMessage = QStringLiteral("Could not load manifest for pre-release ") + e.version;
        });
        co_return;
    }
    add(DownloadPreRelease{*manifest, e.dataType});
}

QCoro::Task<void> DataBloc::onDownloadPreRelease(DownloadPreRelease e)
{
    auto self = guard();
    // One download at a time: a pre-release started beside another would take over its mark.
    if (state().currentDownload != DownloadType::none) {
        update([](DataState& s) {
            s.status = DataStatus::failure;
            s.errorMessage = QStringLiteral("Another download is in progress. Download the pre-release data when it has finished.");
        });
        co_return;
    }
    const quint64 run = ++m_foregroundRun;
    const auto dropped = [this, run] { return run <= m_cancelledForegroundRun; };
    update([](DataState& s) {
        s.status = DataStatus::downloading;
        s.currentDownload = DownloadType::preReleaseData;
        s.downloadProgress = 0.0;
        s.downloadStatus = QStringLiteral("Downloading pre-release data...");
    });
    std::optional<DownloadProgress> failure;
    std::optional<DownloadProgress> complete;
    QPointer<BlocBase> watch = self;
    DownloadProgressSink sink = [this, watch, dropped, &failure, &complete](const DownloadProgress& r) {
        if (!watch || isClosed() || dropped()) {
            return false;
        }
        if (r.progress < 0 || r.error) {
            failure = r;
            return false;
        }
        update([&](DataState& s) {
            s.downloadProgress = r.progress;
            s.downloadStatus = r.status.value_or(QStringLiteral("Downloading..."));
        });
        if (r.isComplete) {
            complete = r;
        }
        return true;
    };
    auto downloading = m_services.updateService->downloadPreRelease(e.manifest, sink);
    co_await std::move(downloading);
    if (!self || isClosed() || dropped()) {
        co_return;
    }
    if (failure || !complete) {
        failDownload(failure && failure->error ? *failure->error : QStringLiteral("Download failed"));
        co_return;
    }
    const QDateTime now = clock().now();
    InstalledDataVersion pendingVersion;
    pendingVersion.version = e.manifest.version;
    pendingVersion.cycleId = e.manifest.cycleId.value_or(QString());
    pendingVersion.effectiveDate = e.manifest.effectiveDate;
    pendingVersion.expirationDate = e.manifest.expirationDate;
    pendingVersion.downloadedAt = now.toLocalTime();
    pendingVersion.status = DataVersionStatus::downloaded;
    pendingVersion.filePath = complete->filePath.value_or(QString());
    auto saving = m_services.repository->updateInstalledData([pendingVersion](InstalledData record) {
        InstalledData::Changes changes;
        changes.pendingAviationData = pendingVersion;
        return record.copyWith(changes);
    });
    Result<InstalledData> saved = co_await std::move(saving);
    if (!self || isClosed()) {
        co_return;
    }
    // The pending cycle exists only through the record: an unsaved one would never activate.
    if (!saved.isSuccess()) {
        failDownload(QStringLiteral("Could not save the pre-release data: ") + saved.failure().message());
        co_return;
    }
    update([&](DataState& s) {
        s.status = DataStatus::success;
        s.installedData = saved.value();
        s.currentDownload = DownloadType::none;
        s.downloadProgress = 0.0;
        s.errorMessage.reset();
    });
    pumpQueue();
}

// ---- Background starters ----

QCoro::Task<void> DataBloc::onDownloadCharts(DownloadType kind)
{
    auto self = guard();
    if (!state().latestChartsManifest) {
        update([](DataState& s) {
            s.status = DataStatus::failure;
            s.errorMessage = QStringLiteral("No charts manifest available. Please check for updates first.");
        });
        pumpQueue();
        co_return;
    }
    std::optional<DataFile> entry;
    QString missing;
    QString logPrefix;
    switch (kind) {
    case DownloadType::vfrCharts:
        entry = state().latestChartsManifest->vfrSectionals();
        missing = QStringLiteral("VFR charts not available in manifest.");
        logPrefix = QStringLiteral("Started background download for VFR charts: ");
        break;
    case DownloadType::ifrLowCharts:
        entry = state().latestChartsManifest->ifrLow();
        missing = QStringLiteral("IFR Low charts not available in manifest.");
        logPrefix = QStringLiteral("Started background download for IFR Low charts: ");
        break;
    default:
        entry = state().latestChartsManifest->ifrHigh();
        missing = QStringLiteral("IFR High charts not available in manifest.");
        logPrefix = QStringLiteral("Started background download for IFR High charts: ");
        break;
    }
    if (!entry) {
        update([&](DataState& s) {
            s.status = DataStatus::failure;
            s.errorMessage = missing;
        });
        pumpQueue();
        co_return;
    }
    update([&](DataState& s) {
        s.status = DataStatus::downloading;
        s.currentDownload = kind;
        s.downloadProgress = 0.0;
        s.downloadStatus = QStringLiteral("Starting background download...");
    });
    BackgroundDownloadService::StartOptions options;
    options.expectedSizeBytes = entry->sizeBytes;
    options.metadata = kindMetadata(kind, state().latestChartsManifest->version);
    options.expectedSha256 = entry->sha256;
    auto starting = m_services.background->startDownload(entry->filename, downloadTypeDisplayName(kind), QStringLiteral("charts_download"),
                                                         m_services.dataHost + QStringLiteral("/quillmarsh-data/charts/") + entry->filename,
                                                         options);
    std::optional<QString> taskId = co_await std::move(starting);
    if (!self || isClosed()) {
        co_return;
    }
    if (!taskId) {
        failDownload(QStringLiteral("Failed to start download"));
        co_return;
    }
    m_activeTaskId = taskId;
    dataLog(logPrefix + *taskId);
}

QCoro::Task<void> DataBloc::onDownloadSimple(DownloadType kind)
{
    auto self = guard();
    struct Facts {
        const char* starting;
        const char* failure;
        const char* folder;
        const char* file;
        const char* path;
        const char* log;
    };
    const Facts facts = kind == DownloadType::terrainData
                            ? Facts{"Starting terrain download...", "Failed to start terrain download", "terrain", "terrain.db.gz",
                                    "/quillmarsh-data/terrain/terrain.db.gz", "Started background download for terrain data: "}
                        : kind == DownloadType::fboData
                            ? Facts{"Starting FBO data download...", "Failed to start FBO data download", "fbo", "fbo_latest.sqlite.gz",
                                    "/quillmarsh-data/fbo/fbo_latest.sqlite.gz", "Started background download for FBO data: "}
                            : Facts{"Starting aircraft registry download...", "Failed to start aircraft registry download", "registry",
                                    "registry_latest.sqlite.gz", "/quillmarsh-data/aircraft-registry/registry_latest.sqlite.gz",
                                    "Started background download for registry data: "};
    update([&](DataState& s) {
        s.status = DataStatus::downloading;
        s.currentDownload = kind;
        s.downloadProgress = 0.0;
        s.downloadStatus = QString::fromUtf8(facts.starting);
    });
    QString url = m_services.dataHost + QString::fromUtf8(facts.path);
    QString sha;
    std::optional<QString> version;
    if (kind != DownloadType::terrainData) {
        auto fetching = kind == DownloadType::fboData ? m_downloads->fetchFboManifest() : m_downloads->fetchRegistryManifest();
        std::optional<QJsonObject> manifest = co_await std::move(fetching);
        if (!self || isClosed()) {
            co_return;
        }
        if (manifest) {
            const QString entryKey = kind == DownloadType::fboData ? QStringLiteral("fbo_database") : QStringLiteral("registry");
            const QJsonValue digest = manifest->value(QStringLiteral("files")).toObject().value(entryKey).toObject().value(QStringLiteral("sha256"));
            if (digest.isString()) {
                sha = digest.toString().trimmed();
            }
            const QJsonValue v = manifest->value(QStringLiteral("version"));
            if (v.isString()) {
                version = v.toString();
            }
        }
        if (version && !version->isEmpty()) {
            url += QStringLiteral("?v=") + QString::fromUtf8(QUrl::toPercentEncoding(*version));
        }
    }
    BackgroundDownloadService::StartOptions options;
    options.metadata = kindMetadata(kind, version);
    options.expectedSha256 = sha;
    auto starting = m_services.background->startDownload(QString::fromUtf8(facts.file), downloadTypeDisplayName(kind),
                                                         QString::fromUtf8(facts.folder), url, options);
    std::optional<QString> taskId = co_await std::move(starting);
    if (!self || isClosed()) {
        co_return;
    }
    if (!taskId) {
        failDownload(QString::fromUtf8(facts.failure));
        co_return;
    }
    m_activeTaskId = taskId;
    dataLog(QString::fromUtf8(facts.log) + *taskId);
}

// ---- Plates ----

QCoro::Task<void> DataBloc::onLoadPlatesData()
{
    auto self = guard();
    auto fetching = m_services.platesService->fetchManifest();
    std::optional<PlatesManifest> manifest = co_await std::move(fetching);
    if (!self || isClosed()) {
        co_return;
    }
    std::vector<PlateStateBundle> bundles;
    try {
        auto reading = m_services.platesService->getDownloadedBundles();
        bundles = co_await std::move(reading);
    } catch (const std::exception& e) {
        dataLog(QStringLiteral("Could not load plate bundles: ") + dataErrorText(e));
    }
    if (!self || isClosed()) {
        co_return;
    }
    update([&](DataState& s) {
        if (manifest) {
            s.latestPlatesManifest = manifest;
        }
        s.downloadedPlateBundles = bundles;
    });
}

QCoro::Task<void> DataBloc::onDownloadPlatesState(DownloadPlatesState e)
{
    auto self = guard();
    std::optional<PlatesManifest> manifest = state().latestPlatesManifest;
    if (!manifest) {
        auto fetching = m_services.platesService->fetchManifest();
        manifest = co_await std::move(fetching);
        if (!self || isClosed()) {
            co_return;
        }
        if (!manifest) {
            update([](DataState& s) {
                s.status = DataStatus::failure;
                s.errorMessage = QStringLiteral("No plates manifest available. Please check your connection.");
            });
            pumpQueue();
            co_return;
        }
        update([&](DataState& s) { s.latestPlatesManifest = manifest; });
    }
    const PlatesBundleInfo* bundle = manifest->bundle(e.state);
    if (!bundle) {
        update([&](DataState& s) {
            s.status = DataStatus::failure;
            s.errorMessage = QStringLiteral("No bundle available for state: ") + e.state;
        });
        pumpQueue();
        co_return;
    }
    update([&](DataState& s) {
        s.status = DataStatus::downloading;
        s.currentDownload = DownloadType::platesState;
        s.currentDownloadState = e.state;
        s.downloadProgress = 0.0;
        s.downloadStatus = QStringLiteral("Starting background download...");
    });
    const QString url = m_services.platesService->getDownloadUrl(*manifest, e.state);
    const QString filename = PlatesDownloadService::getFilename(*manifest, e.state);
    dataLog(QStringLiteral("Starting plates download for ") + e.state);
    dataLog(QStringLiteral("URL: ") + url);
    dataLog(QStringLiteral("Filename: ") + filename);
    BackgroundDownloadService::StartOptions options;
    options.downloadType = BackgroundDownloadType::platesBundle;
    options.expectedSizeBytes = bundle->sizeBytes;
    QJsonObject metadata = kindMetadata(DownloadType::platesState);
    metadata.insert(QStringLiteral("state"), e.state);
    metadata.insert(QStringLiteral("manifestVersion"), manifest->version);
    options.metadata = metadata;
    auto starting = m_services.background->startDownload(filename, e.state + QStringLiteral(" Plates"), QStringLiteral("plates_downloads"),
                                                         url, options);
    std::optional<QString> taskId = co_await std::move(starting);
    if (!self || isClosed()) {
        co_return;
    }
    if (!taskId) {
        failDownload(QStringLiteral("Failed to start download"), true);
        co_return;
    }
    m_activeTaskId = taskId;
    dataLog(QStringLiteral("Started background download for plates: ") + *taskId);
}

QCoro::Task<void> DataBloc::onExtractPlatesBundle(ExtractPlatesBundle e)
{
    auto self = guard();
    dataLog(QStringLiteral("Extracting plates bundle for ") + e.state);
    dataLog(QStringLiteral("ZIP path: ") + e.zipPath);
    if (m_extracting.contains(e.state)) {
        dataLog(QStringLiteral("Extraction already running for ") + e.state);
        co_return;
    }
    m_extracting.insert(e.state);
    update([&](DataState& s) {
        s.status = DataStatus::downloading;
        s.currentDownload = DownloadType::platesState;
        s.currentDownloadState = e.state;
        s.downloadProgress = 0.6;
        s.downloadStatus = QStringLiteral("Extracting plates...");
    });
    auto markComplete = [this, taskId = e.taskId]() {
        QCoro::Task<void> marking = m_services.background->markExtractionComplete(taskId);
        Q_UNUSED(marking);
    };
    std::optional<PlatesManifest> manifest = state().latestPlatesManifest;
    if (!manifest) {
        auto fetching = m_services.platesService->fetchManifest();
        manifest = co_await std::move(fetching);
        if (!self || isClosed()) {
            co_return;
        }
    }
    if (!manifest) {
        m_extracting.remove(e.state);
        dataLog(QStringLiteral("ERROR - No manifest available for extraction"));
        markComplete();
        failDownload(QStringLiteral("Failed to extract plates: manifest not available"), true);
        co_return;
    }
    std::optional<PlateDownloadProgress> last;
    QPointer<BlocBase> watch = self;
    PlateProgressSink sink = [this, watch, &last](const PlateDownloadProgress& p) {
        if (!watch || isClosed()) {
            return false;
        }
        last = p;
        if (p.error) {
            return false;
        }
        update([&](DataState& s) {
            s.downloadProgress = p.progress;
            s.downloadStatus = p.status.value_or(QStringLiteral("Extracting..."));
        });
        return true;
    };
    bool streamFailed = false;
    QString streamError;
    try {
        auto extracting = m_services.platesService->extractZipBundle(*manifest, e.state, e.zipPath, sink);
        co_await std::move(extracting);
    } catch (const std::exception& ex) {
        streamFailed = true;
        streamError = dataErrorText(ex);
    }
    if (!self || isClosed()) {
        co_return;
    }
    m_extracting.remove(e.state);
    if (streamFailed || (last && last->error)) {
        const QString error = streamFailed ? streamError : *last->error;
        dataLog(QStringLiteral("Extraction failed: ") + error);
        markComplete();
        failDownload(QStringLiteral("Failed to extract plates: ") + error, true);
        co_return;
    }
    if (!last || !last->isComplete) {
        co_return;
    }
    dataLog(QStringLiteral("Extraction complete for ") + e.state);
    markComplete();
    std::vector<PlateStateBundle> bundles;
    try {
        auto reading = m_services.platesService->getDownloadedBundles();
        bundles = co_await std::move(reading);
    } catch (const std::exception& ex) {
        dataLog(QStringLiteral("Could not load plate bundles: ") + dataErrorText(ex));
        bundles = state().downloadedPlateBundles;
    }
    if (!self || isClosed()) {
        co_return;
    }
    update([&](DataState& s) {
        s.status = DataStatus::success;
        s.currentDownload = DownloadType::none;
        s.currentDownloadState.reset();
        s.downloadProgress = 0.0;
        s.downloadedPlateBundles = bundles;
        s.errorMessage.reset();
    });
    pumpQueue();
}

QCoro::Task<void> DataBloc::onDeletePlatesState(DeletePlatesState e)
{
    auto self = guard();
    update([](DataState& s) { s.status = DataStatus::loading; });
    try {
        auto deleting = m_services.platesService->deleteStateBundle(e.state);
        co_await std::move(deleting);
        if (!self || isClosed()) {
            co_return;
        }
        auto reading = m_services.platesService->getDownloadedBundles();
        std::vector<PlateStateBundle> bundles = co_await std::move(reading);
        if (!self || isClosed()) {
            co_return;
        }
        update([&](DataState& s) {
            s.status = DataStatus::success;
            s.downloadedPlateBundles = bundles;
            s.errorMessage.reset();
        });
    } catch (const std::exception& ex) {
        if (self && !isClosed()) {
            update([&](DataState& s) {
                s.status = DataStatus::failure;
                s.errorMessage = QStringLiteral("Failed to delete plates: ") + dataErrorText(ex);
            });
        }
    }
}

QCoro::Task<void> DataBloc::onProcessPendingExtractions()
{
    auto self = guard();
    dataLog(QStringLiteral("Processing pending extractions"));
    auto reading = m_services.background->getPendingExtractions();
    std::vector<PendingExtraction> pending = co_await std::move(reading);
    if (!self || isClosed()) {
        co_return;
    }
    if (pending.empty()) {
        dataLog(QStringLiteral("No pending extractions found"));
        co_return;
    }
    dataLog(QStringLiteral("Found %1 pending extractions").arg(pending.size()));
    for (const PendingExtraction& p : pending) {
        const QJsonValue code = p.metadata.value(QStringLiteral("state"));
        if (!code.isString()) {
            dataLog(QStringLiteral("Skipping extraction ") + p.taskId + QStringLiteral(" - missing state name"));
            QCoro::Task<void> marking = m_services.background->markExtractionComplete(p.taskId);
            Q_UNUSED(marking);
            continue;
        }
        // A bundle whose download is still running is unpacked when it completes.
        if (m_services.background->isTracked(p.taskId)) {
            continue;
        }
        if (QFileInfo::exists(p.zipPath)) {
            dataLog(QStringLiteral("Triggering extraction for ") + code.toString() + QStringLiteral(" (") + p.taskId + QLatin1Char(')'));
            add(ExtractPlatesBundle{p.taskId, p.zipPath, code.toString()});
        } else {
            dataLog(QStringLiteral("Skipping extraction ") + p.taskId + QStringLiteral(" - ZIP file not found"));
            QCoro::Task<void> marking = m_services.background->markExtractionComplete(p.taskId);
            Q_UNUSED(marking);
        }
    }
}

QCoro::Task<void> DataBloc::onReconcile()
{
    dataLog(QStringLiteral("Reconciling background downloads after app resume"));
    auto reconciling = m_services.background->reconcileAfterResume();
    co_await std::move(reconciling);
}

// ---- Automatic syncs, schedule, banner ----

QCoro::Task<void> DataBloc::onAutoSync(DownloadType kind)
{
    auto self = guard();
    const QString label = kind == DownloadType::fboData ? QStringLiteral("FBO") : QStringLiteral("Registry");
    try {
        auto fetching = kind == DownloadType::fboData ? m_downloads->getLatestFboVersion() : m_downloads->getLatestRegistryVersion();
        std::optional<QString> server = co_await std::move(fetching);
        if (!self || isClosed()) {
            co_return;
        }
        if (!server) {
            dataLog(label + QStringLiteral(" auto-sync — could not fetch server version"));
            co_return;
        }
        const auto& active = kind == DownloadType::fboData ? state().installedData.activeFboData : state().installedData.activeRegistryData;
        const std::optional<QString> installed = active ? std::optional<QString>(active->version) : std::nullopt;
        dataLog(label + QStringLiteral(" auto-sync — server: ") + *server + QStringLiteral(", installed: ") +
                installed.value_or(QStringLiteral("none")));
        if (installed && *installed == *server) {
            co_return;
        }
        if (!state().isTypeQueued(kind)) {
            dataLog(label + QStringLiteral(" auto-sync — enqueuing download"));
            add(EnqueueDownload{kind, std::nullopt});
        }
    } catch (const std::exception& e) {
        dataLog(label + QStringLiteral(" auto-sync error: ") + dataErrorText(e));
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

// ---- Background routing and installs ----

DownloadType DataBloc::kindOf(const BackgroundDownloadProgress& report)
{
    if (report.metadata) {
        const QJsonValue kind = report.metadata->value(QStringLiteral("kind"));
        if (kind.isString()) {
            if (const auto parsed = enumFromStored<DownloadType>(kind.toString())) {
                return *parsed;
            }
        }
    }
    // Tasks of builds that did not store their kind.
    if (report.downloadType == BackgroundDownloadType::platesBundle) {
        return DownloadType::platesState;
    }
    const QString& name = report.displayName;
    if (name.contains(QStringLiteral("Terrain"))) {
        return DownloadType::terrainData;
    }
    if (name.contains(QStringLiteral("FBO"))) {
        return DownloadType::fboData;
    }
    if (name.contains(QStringLiteral("Registry"))) {
        return DownloadType::registryData;
    }
    if (name.contains(QStringLiteral("VFR"))) {
        return DownloadType::vfrCharts;
    }
    if (name.contains(QStringLiteral("IFR Low"))) {
        return DownloadType::ifrLowCharts;
    }
    if (name.contains(QStringLiteral("IFR High"))) {
        return DownloadType::ifrHighCharts;
    }
    return DownloadType::none;
}

void DataBloc::route(const BackgroundDownloadProgress& report)
{
    if (isClosed()) {
        return;
    }
    dataLog(QStringLiteral("Background download ") + report.displayName + QStringLiteral(" - ") +
            QString::number(report.progress * 100.0, 'f', 1) + QStringLiteral("% (") + enumName(report.status) + QLatin1Char(')'));
    dataLog(QStringLiteral("Task ID check - current: ") + m_activeTaskId.value_or(QStringLiteral("null")) + QStringLiteral(", received: ") +
            report.taskId + QStringLiteral(", type: ") + enumToString(report.downloadType));
    const bool running = report.status == BackgroundDownloadStatus::pending || report.status == BackgroundDownloadStatus::downloading ||
                         report.status == BackgroundDownloadStatus::paused;
    const bool ended = report.status == BackgroundDownloadStatus::failed || report.status == BackgroundDownloadStatus::canceled;
    if (m_activeTaskId && *m_activeTaskId == report.taskId) {
        if (running) {
            add(BackgroundDownloadProgressUpdate{report});
        } else if (ended) {
            dataLog(QStringLiteral("Download ") + (report.status == BackgroundDownloadStatus::failed ? QStringLiteral("failed") : QStringLiteral("canceled")) +
                    QStringLiteral(" - treating as failure"));
            add(BackgroundDownloadFailed{report});
        } else {
            add(BackgroundDownloadCompleted{report});
        }
        return;
    }
    if (m_activeTaskId) {
        dataLog(QStringLiteral("Task ID mismatch, ignoring progress update"));
        return;
    }
    if (running) {
        // Only while nothing else runs: the adopted download becomes the current one, so the
        // queue waits for it.
        if (state().currentDownload != DownloadType::none) {
            dataLog(QStringLiteral("Task ID mismatch, ignoring progress update"));
            return;
        }
        dataLog(QStringLiteral("Adopting surviving native download ") + report.taskId + QStringLiteral(" (") + report.displayName + QLatin1Char(')'));
        m_activeTaskId = report.taskId;
        const DownloadType kind = kindOf(report);
        update([&](DataState& s) {
            s.status = DataStatus::downloading;
            s.currentDownload = kind == DownloadType::none ? DownloadType::none : kind;
            if (kind == DownloadType::platesState && report.metadata) {
                s.currentDownloadState = report.metadata->value(QStringLiteral("state")).toString();
            }
        });
        add(BackgroundDownloadProgressUpdate{report});
        return;
    }
    if (ended) {
        dataLog(QStringLiteral("Task ID mismatch, ignoring progress update"));
        handled(report.taskId);
        return;
    }
    dataLog(QStringLiteral("Found untracked completed download: ") + report.displayName);
    // Installed when nothing else runs, so it never takes over another download's state.
    if (state().currentDownload != DownloadType::none) {
        m_deferredCompletions.push_back(report);
        return;
    }
    add(BackgroundDownloadCompleted{report});
}

void DataBloc::onProgressUpdate(const BackgroundDownloadProgressUpdate& e)
{
    update([&](DataState& s) {
        s.downloadProgress = e.report.progress;
        s.downloadStatus = QStringLiteral("Downloading...");
    });
}

void DataBloc::onFailed(const BackgroundDownloadFailed& e)
{
    dataLog(QStringLiteral("Background download failed: ") + e.report.displayName);
    m_activeTaskId.reset();
    handled(e.report.taskId);
    failDownload(QStringLiteral("Download failed: ") + e.report.displayName, true);
}

QCoro::Task<void> DataBloc::onCompleted(BackgroundDownloadCompleted e)
{
    auto self = guard();
    const BackgroundDownloadProgress& report = e.report;
    dataLog(QStringLiteral("Background download complete: ") + report.displayName);
    dataLog(QStringLiteral("Downloaded file path: ") + report.filePath);
    dataLog(QStringLiteral("Download type: ") + enumToString(report.downloadType));
    if (m_activeTaskId == report.taskId) {
        m_activeTaskId.reset();
    }
    handled(report.taskId);
    const DownloadType kind = kindOf(report);
    // A finished task that is not the running download takes over the mark while it installs.
    if (state().currentDownload == DownloadType::none && kind != DownloadType::none) {
        update([&](DataState& s) {
            s.status = DataStatus::downloading;
            s.currentDownload = kind;
        });
    }
    if (!QFileInfo::exists(report.filePath)) {
        dataLog(QStringLiteral("ERROR - Downloaded file does not exist at ") + report.filePath);
        failDownload(QStringLiteral("Download completed but file not found"), kind == DownloadType::platesState);
        co_return;
    }
    dataLog(QStringLiteral("Downloaded file size: ") + QString::number(QFileInfo(report.filePath).size() / (1024.0 * 1024.0), 'f', 2) +
            QStringLiteral(" MB"));
    if (!self || isClosed()) {
        co_return;
    }
    if (kind == DownloadType::platesState) {
        const QJsonValue code = report.metadata ? report.metadata->value(QStringLiteral("state")) : QJsonValue();
        if (!code.isString()) {
            dataLog(QStringLiteral("ERROR - Plates download missing state metadata"));
            failDownload(QStringLiteral("Download completed but missing state information"), true);
            co_return;
        }
        dataLog(QStringLiteral("Plates download complete, starting extraction for ") + code.toString());
        add(ExtractPlatesBundle{report.taskId, report.filePath, code.toString()});
        co_return;
    }
    if (kind == DownloadType::terrainData || kind == DownloadType::fboData || kind == DownloadType::registryData) {
        auto installing = installDatabase(report, kind);
        co_await std::move(installing);
        co_return;
    }
    if (isChartKind(kind)) {
        auto installing = installChart(report, kind);
        co_await std::move(installing);
        co_return;
    }
    failDownload(QStringLiteral("Download completed but its kind is unknown: ") + report.displayName);
}

QCoro::Task<void> DataBloc::installDatabase(BackgroundDownloadProgress report, DownloadType kind)
{
    auto self = guard();
    const DatabaseInstallKind& facts = databaseKind(kind);
    dataLog(QString::fromUtf8(facts.label) + QStringLiteral(" download complete, decompressing..."));
    update([&](DataState& s) {
        s.downloadProgress = 0.85;
        s.downloadStatus = QString::fromUtf8(facts.progressText);
    });
    const QString folder = QDir(m_services.appDataDirectory).filePath(QString::fromUtf8(facts.folder));
    const QString target = QDir(folder).filePath(QString::fromUtf8(facts.file));
    const QString staging = target + QStringLiteral(".tmp");
    const QString source = report.filePath;
    const QString expected = report.expectedSha256.trimmed().toLower();
    try {
        if (!expected.isEmpty()) {
            auto hashing = runInWorker([source] { return sha256Hex(source); });
            const QString actual = co_await std::move(hashing);
            if (!self || isClosed()) {
                co_return;
            }
            if (actual != expected) {
                auto removing = runInWorker([source] { QFile::remove(source); });
                co_await std::move(removing);
                if (!self || isClosed()) {
                    co_return;
                }
                failDownload(QString::fromUtf8(facts.checksumMessage));
                co_return;
            }
        }
        // Unpacked beside the target and opened as SQLite before it replaces anything.
        auto unpacking = runInWorker([source, staging, folder] {
            QDir().mkpath(folder);
            const qint64 bytes = gunzipFile(source, staging);
            try {
                requireSqliteFile(staging);
            } catch (...) {
                QFile::remove(staging);
                throw DataInstallError(QStringLiteral("the unpacked file is not a readable database"));
            }
            return bytes;
        });
        const qint64 bytes = co_await std::move(unpacking);
        if (!self || isClosed()) {
            co_return;
        }
        // Readers of the old file let go before it is replaced.
        if (kind == DownloadType::terrainData && m_services.terrain) {
            m_services.terrain->invalidate();
        }
        if (kind == DownloadType::fboData && m_services.fbo) {
            m_services.fbo->directory().release();
        }
        if (kind == DownloadType::registryData && m_services.releaseRegistry) {
            auto releasing = m_services.releaseRegistry();
            co_await std::move(releasing);
            if (!self || isClosed()) {
                co_return;
            }
        }
        auto placing = runInWorker([staging, target, source] {
            renameOver(staging, target);
            QFile::remove(source);
        });
        co_await std::move(placing);
        if (!self || isClosed()) {
            co_return;
        }
        // And again once it is: a read during the move may have opened the old file.
        if (kind == DownloadType::terrainData && m_services.terrain) {
            m_services.terrain->invalidate();
        }
        if (kind == DownloadType::fboData && m_services.fbo) {
            m_services.fbo->directory().release();
        }
        dataLog(QString::fromUtf8(facts.decompressedLog) + QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB"));

        std::optional<QString> version;
        if (kind == DownloadType::terrainData) {
            version = QStringLiteral("1.0");
        } else {
            const QJsonValue kept = report.metadata ? report.metadata->value(QStringLiteral("version")) : QJsonValue();
            if (kept.isString() && !kept.toString().isEmpty()) {
                version = kept.toString();
            } else {
                auto asking = kind == DownloadType::fboData ? m_downloads->getLatestFboVersion() : m_downloads->getLatestRegistryVersion();
                version = co_await std::move(asking);
                if (!self || isClosed()) {
                    co_return;
                }
            }
            if (!version) {
                version = clock().now().toLocalTime().date().toString(Qt::ISODate);
            }
        }
        const QDateTime now = clock().now().toLocalTime();
        InstalledDataVersion record;
        record.version = *version;
        record.cycleId = QString();
        record.effectiveDate = now;
        record.expirationDate = QDateTime(QDate(2099, 1, 1), QTime(0, 0));
        record.downloadedAt = now;
        record.status = DataVersionStatus::active;
        record.filePath = target;
        auto saving = m_services.repository->updateInstalledData([kind, record](InstalledData data) {
            InstalledData::Changes changes;
            if (kind == DownloadType::terrainData) {
                changes.activeTerrainData = record;
            } else if (kind == DownloadType::fboData) {
                changes.activeFboData = record;
            } else {
                changes.activeRegistryData = record;
            }
            return data.copyWith(changes);
        });
        Result<InstalledData> saved = co_await std::move(saving);
        if (!self || isClosed()) {
            co_return;
        }
        if (kind == DownloadType::fboData) {
            auto reading = runInWorker([target] {
                QString error;
                std::optional<qint64> watermark = readCorrectionsWatermark(target, &error);
                return std::pair{watermark, error};
            });
            const auto [watermark, error] = co_await std::move(reading);
            if (!self || isClosed()) {
                co_return;
            }
            if (!error.isEmpty()) {
                dataLog(QStringLiteral("corrections watermark read failed: ") + error);
            } else if (watermark && m_services.fbo) {
                auto moving = m_services.fbo->onArtifactInstalled(*watermark);
                co_await std::move(moving);
                if (!self || isClosed()) {
                    co_return;
                }
                dataLog(QStringLiteral("corrections watermark -> ") + QString::number(*watermark));
            }
        }
        if (!saved.isSuccess()) {
            failDownload(QStringLiteral("The data was installed but could not be recorded: ") + saved.failure().message());
            co_return;
        }
        update([&](DataState& s) {
            s.status = DataStatus::success;
            s.currentDownload = DownloadType::none;
            s.downloadProgress = 0.0;
            s.installedData = saved.value();
            s.errorMessage.reset();
        });
        pumpQueue();
    } catch (const std::exception& ex) {
        if (!self || isClosed()) {
            co_return;
        }
        QFile::remove(staging);
        dataLog(QString::fromUtf8(facts.failureLog) + dataErrorText(ex));
        failDownload(QString::fromUtf8(facts.failureMessage) + dataErrorText(ex));
    }
}

QCoro::Task<bool> DataBloc::moveChartIntoPlace(QString source, QString target)
{
    auto moving = runInWorker([source, target] {
        // Checked first: the chart in place is never touched for a file that is gone.
        if (!QFileInfo::exists(source)) {
            throw DataInstallError(QStringLiteral("the downloaded file ") + QFileInfo(source).fileName() + QStringLiteral(" is gone"));
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        std::error_code ec;
        std::filesystem::rename(std::filesystem::path(source.toStdU16String()), std::filesystem::path(target.toStdU16String()), ec);
        if (!ec) {
            return;
        }
        // Another volume: a whole copy beside the target replaces it, so a failed copy leaves the
        // chart in place.
        const QString staging = target + QStringLiteral(".part");
        QFile::remove(staging);
        if (!QFile::copy(source, staging)) {
            QFile::remove(staging);
            throw DataInstallError(QStringLiteral("cannot move ") + QFileInfo(source).fileName() + QStringLiteral(" into the charts folder"));
        }
        try {
            renameOver(staging, target);
        } catch (...) {
            QFile::remove(staging);
            throw;
        }
        QFile::remove(source);
    });
    co_await std::move(moving);
    co_return true;
}

QCoro::Task<std::optional<InstalledData>> DataBloc::recordChart(DownloadType kind)
{
    const std::optional<QString> version =
        state().latestChartsManifest ? std::optional<QString>(state().latestChartsManifest->version) : std::nullopt;
    const QDateTime now = clock().now().toLocalTime();
    switch (kind) {
    case DownloadType::vfrCharts: dataLog(QStringLiteral("Marking VFR charts as installed")); break;
    case DownloadType::ifrLowCharts: dataLog(QStringLiteral("Marking IFR Low charts as installed")); break;
    default: dataLog(QStringLiteral("Marking IFR High charts as installed")); break;
    }
    auto saving = m_services.repository->updateInstalledData([kind, version, now](InstalledData data) {
        InstalledData::Changes changes;
        if (kind == DownloadType::vfrCharts) {
            changes.vfrChartsVersion = version;
            changes.vfrChartsInstalled = now;
        } else if (kind == DownloadType::ifrLowCharts) {
            changes.ifrLowChartsVersion = version;
            changes.ifrLowChartsInstalled = now;
        } else {
            changes.ifrHighChartsVersion = version;
            changes.ifrHighChartsInstalled = now;
        }
        return data.copyWith(changes);
    });
    Result<InstalledData> saved = co_await std::move(saving);
    if (!saved.isSuccess()) {
        throw DataInstallError(QStringLiteral("the installed-data record could not be saved: ") + saved.failure().message());
    }
    std::optional<InstalledData> record = saved.value();
    co_return record;
}

QCoro::Task<void> DataBloc::installChart(BackgroundDownloadProgress report, DownloadType kind)
{
    auto self = guard();
    const QString chartsDir = QDir(m_services.appDataDirectory).filePath(QStringLiteral("charts"));
    const QString target = QDir(chartsDir).filePath(QFileInfo(report.filePath).fileName());
    const quint64 run = ++m_chartRun;
    m_pendingChart = PendingChartInstall{report.filePath, target, kind, run};
    if (!QFileInfo::exists(target)) {
        dataLog(QStringLiteral("First-time chart download, moving directly"));
        auto placing = placeChart(run, false);
        co_await std::move(placing);
        co_return;
    }
    dataLog(QStringLiteral("Chart file exists, requesting provider release before move"));
    auto waiting = m_chartRelease->wait([this] { update([](DataState& s) { s.chartUpdatePending = true; }); });
    const ChartReleaseHandOff::Outcome outcome = co_await std::move(waiting);
    if (!self || isClosed() || outcome == ChartReleaseHandOff::Outcome::abandoned) {
        co_return;
    }
    if (outcome == ChartReleaseHandOff::Outcome::timedOut) {
        dataLog(QStringLiteral("Chart install timeout — forcing move attempt"));
    }
    if (!m_pendingChart || m_pendingChart->run != run) {
        // Cancelled while it waited.
        co_return;
    }
    dataLog(QStringLiteral("Providers released, moving chart file into place"));
    auto placing = placeChart(run, true);
    co_await std::move(placing);
}

QCoro::Task<void> DataBloc::placeChart(quint64 run, bool afterRelease)
{
    auto self = guard();
    m_pendingChart->moving = true;
    const PendingChartInstall pending = *m_pendingChart;
    // Whether a cancel came while the file moved: then the next download owns the state.
    const auto cancelledMeanwhile = [this, run] { return !m_pendingChart || m_pendingChart->run != run || m_pendingChart->cancelled; };
    try {
        auto moving = moveChartIntoPlace(pending.source, pending.target);
        co_await std::move(moving);
        if (!self || isClosed()) {
            co_return;
        }
        if (afterRelease) {
            dataLog(QStringLiteral("Chart file moved successfully to ") + pending.target);
        }
        auto recording = recordChart(pending.kind);
        std::optional<InstalledData> record = co_await std::move(recording);
        if (!self || isClosed()) {
            co_return;
        }
        const bool cancelled = cancelledMeanwhile();
        m_pendingChart.reset();
        if (cancelled) {
            update([&](DataState& s) {
                s.installedData = *record;
                s.chartUpdatePending = false;
            });
            co_return;
        }
        if (!afterRelease) {
            dataLog(QStringLiteral("Saved installed data, emitting success state"));
        }
        update([&](DataState& s) {
            s.status = DataStatus::success;
            s.currentDownload = DownloadType::none;
            s.downloadProgress = 0.0;
            s.installedData = *record;
            s.chartUpdatePending = false;
            s.errorMessage.reset();
        });
    } catch (const std::exception& ex) {
        if (!self || isClosed()) {
            co_return;
        }
        const bool cancelled = cancelledMeanwhile();
        m_pendingChart.reset();
        dataLog(QStringLiteral("Failed to move chart file: ") + dataErrorText(ex));
        if (cancelled) {
            update([](DataState& s) { s.chartUpdatePending = false; });
            co_return;
        }
        update([&](DataState& s) {
            s.status = DataStatus::failure;
            s.currentDownload = DownloadType::none;
            s.downloadProgress = 0.0;
            s.chartUpdatePending = false;
            s.errorMessage = QStringLiteral("Failed to install chart: ") + dataErrorText(ex);
        });
    }
    pumpQueue();
}

void DataBloc::onChartProvidersReleased()
{
    if (m_chartRelease->answer()) {
        return;
    }
    if (m_pendingChart) {
        // A second answer while the file moves: the move under way finishes the install.
        dataLog(QStringLiteral("ChartProvidersReleased while the chart file moves, ignored"));
        return;
    }
    dataLog(QStringLiteral("ChartProvidersReleased but no pending chart install"));
    update([](DataState& s) { s.chartUpdatePending = false; });
}

// ---- Delete all ----

QCoro::Task<void> DataBloc::releaseChartsForDelete()
{
    if (isClosed()) {
        co_return;
    }
    auto waiting = m_chartRelease->wait([this] { update([](DataState& s) { s.chartUpdatePending = true; }); });
    co_await std::move(waiting);
}

QCoro::Task<void> DataBloc::onDeleteAllData()
{
    auto self = guard();
    update([](DataState& s) { s.status = DataStatus::loading; });
    auto deleting = m_services.repository->deleteAllData();
    Result<void> result = co_await std::move(deleting);
    if (!self || isClosed()) {
        co_return;
    }
    if (!result.isSuccess()) {
        update([&](DataState& s) {
            s.status = DataStatus::failure;
            s.errorMessage = result.failure().message();
            s.chartUpdatePending = false;
        });
        co_return;
    }
    auto reading = installedRecord();
    InstalledData record = co_await std::move(reading);
    if (!self || isClosed()) {
        co_return;
    }
    update([&](DataState& s) {
        s.status = DataStatus::success;
        // Terrain, FBO and registry files stay, and so do their records.
        s.installedData = record;
        s.latestDataManifest.reset();
        s.latestChartsManifest.reset();
        s.latestPlatesManifest.reset();
        s.aviationDataUpdateAvailable = false;
        s.chartsUpdateAvailable = false;
        s.downloadedPlateBundles.clear();
        s.chartUpdatePending = false;
        s.errorMessage.reset();
    });
}

} // namespace qm
