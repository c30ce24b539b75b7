#include "data/downloads/data_repository_impl.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "data/aviation/database_helper.h"
#include "data/downloads/data_download_service.h"
#include "data/downloads/installed_data_store.h"

#include <QDir>

#include <exception>

namespace qm {

namespace {

const QString& repositoryLog()
{
    static const QString source = QStringLiteral("DataRepository");
    return source;
}

QString repositoryError(const std::exception& e) { return QString::fromUtf8(e.what()); }

qint64 chartVersionNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

QCoro::Task<void> removeFolderOnWorker(QString path)
{
    auto removal = [path] {
        if (QDir(path).exists() && !QDir(path).removeRecursively()) {
            throw DataDownloadException(QStringLiteral("Could not delete ") + path);
        }
    };
    auto removing = runInWorker(std::move(removal));
    co_await std::move(removing);
}

} // namespace

DataRepositoryImpl::DataRepositoryImpl(DataDownloadService& downloads, DatabaseHelper& database, InstalledDataStore& installed,
                                       Clock& clock)
    : m_downloads(&downloads), m_database(database), m_installed(&installed), m_clock(&clock)
{
}

DataRepositoryImpl::DataRepositoryImpl(std::unique_ptr<DataDownloadService> downloads, DatabaseHelper& database,
                                       InstalledDataStore& installed, Clock& clock)
    : DataRepositoryImpl(*downloads, database, installed, clock)
{
    m_ownedDownloads = std::move(downloads);
}

DataRepositoryImpl::~DataRepositoryImpl() = default;

QCoro::Task<Result<InstalledData>> DataRepositoryImpl::getInstalledData() { co_return m_installed->read(); }

QCoro::Task<Result<void>> DataRepositoryImpl::saveInstalledData(InstalledData data)
{
    auto locking = m_installed->lock();
    auto lock = co_await locking;
    try {
        auto writing = m_installed->writeOffThread(std::move(data));
        co_await std::move(writing);
    } catch (const std::exception& e) {
        co_return CacheFailure(repositoryError(e));
    }
    co_return Result<void>::success();
}

QCoro::Task<Result<InstalledData>> DataRepositoryImpl::updateInstalledData(std::function<InstalledData(InstalledData)> change)
{
    auto locking = m_installed->lock();
    auto lock = co_await locking;
    try {
        const InstalledData updated = change(m_installed->readOrEmpty());
        auto writing = m_installed->writeOffThread(updated);
        co_await std::move(writing);
        co_return updated;
    } catch (const std::exception& e) {
        co_return CacheFailure(repositoryError(e));
    }
}

QCoro::Task<Result<DataManifest>> DataRepositoryImpl::getLatestDataManifest()
{
    AppLogger::debug(repositoryLog(), QStringLiteral("Fetching latest data manifest..."));
    try {
        auto fetching = m_downloads->fetchLatestDataManifest();
        const std::optional<DataManifest> manifest = co_await std::move(fetching);
        if (!manifest) {
            AppLogger::debug(repositoryLog(), QStringLiteral("Manifest fetch returned null"));
            co_return NetworkFailure(QStringLiteral("Failed to fetch data manifest"));
        }
        AppLogger::debug(repositoryLog(), QStringLiteral("Got manifest for version ") + manifest->version);
        co_return *manifest;
    } catch (const std::exception& e) {
        AppLogger::warning(repositoryLog(), QStringLiteral("Exception fetching manifest: ") + repositoryError(e));
        co_return NetworkFailure(repositoryError(e));
    }
}

QCoro::Task<Result<ChartManifest>> DataRepositoryImpl::getLatestChartsManifest()
{
    try {
        auto versionFetch = m_downloads->getLatestChartsVersion();
        const std::optional<QString> version = co_await std::move(versionFetch);
        if (!version) {
            co_return NetworkFailure(QStringLiteral("Failed to get latest charts version"));
        }
        auto manifestFetch = m_downloads->fetchChartsManifest();
        const std::optional<ChartManifest> manifest = co_await std::move(manifestFetch);
        if (!manifest) {
            co_return NetworkFailure(QStringLiteral("Failed to fetch charts manifest"));
        }
        co_return *manifest;
    } catch (const std::exception& e) {
        co_return NetworkFailure(repositoryError(e));
    }
}

QCoro::Task<Result<bool>> DataRepositoryImpl::isAviationDataUpdateAvailable()
{
    try {
        auto fetching = getLatestDataManifest();
        const Result<DataManifest> manifest = co_await std::move(fetching);
        const InstalledData installed = m_installed->readOrEmpty();
        if (manifest.isFailure()) {
            AppLogger::debug(repositoryLog(), QStringLiteral("Failed to get manifest: ") + manifest.failure().message());
            co_return manifest.failure();
        }
        const QString latest = manifest.value().version;
        AppLogger::debug(repositoryLog(), QStringLiteral("Installed version: ") + installed.aviationDataVersion.value_or(QStringLiteral("null")));
        AppLogger::debug(repositoryLog(), QStringLiteral("Latest version: ") + latest);
        if (!installed.hasAviationData()) {
            AppLogger::debug(repositoryLog(), QStringLiteral("No data installed, update available"));
            co_return true;
        }
        // Plain text order, as the versions have always been compared: "9" sorts after "10".
        const QString current = installed.aviationDataVersion.value_or(QStringLiteral("0"));
        const bool available = latest > current;
        AppLogger::debug(repositoryLog(), QStringLiteral("currentVersion=") + current + QStringLiteral(", latestVersion=") + latest +
                                              QStringLiteral(", updateAvailable=") + (available ? QStringLiteral("true") : QStringLiteral("false")));
        co_return available;
    } catch (const std::exception& e) {
        AppLogger::warning(repositoryLog(), QStringLiteral("Exception checking for updates: ") + repositoryError(e));
        co_return NetworkFailure(repositoryError(e));
    }
}

QCoro::Task<Result<bool>> DataRepositoryImpl::isChartsUpdateAvailable()
{
    try {
        auto fetching = getLatestChartsManifest();
        const Result<ChartManifest> manifest = co_await std::move(fetching);
        const InstalledData installed = m_installed->readOrEmpty();
        if (manifest.isFailure()) {
            co_return manifest.failure();
        }
        const qint64 latest = chartVersionNumber(manifest.value().version);
        const std::pair<const std::optional<QString>*, const std::optional<InstalledDataVersion>*> kinds[] = {
            {&installed.vfrChartsVersion, &installed.activeVfrCharts},
            {&installed.ifrLowChartsVersion, &installed.activeIfrLowCharts},
            {&installed.ifrHighChartsVersion, &installed.activeIfrHighCharts},
        };
        for (const auto& [version, active] : kinds) {
            if (!version->has_value() && !active->has_value()) {
                continue;
            }
            const QString text = active->has_value() ? (*active)->version : **version;
            if (chartVersionNumber(text) < latest) {
                co_return true;
            }
        }
        co_return false;
    } catch (const std::exception& e) {
        co_return NetworkFailure(repositoryError(e));
    }
}

QCoro::Task<void> DataRepositoryImpl::downloadAviationData(DataManifest manifest, std::function<void(double)> onProgress)
{
    const std::optional<DataFile> entry = manifest.aviationDatabase();
    if (!entry) {
        onProgress(-1.0);
        co_return;
    }
    const quint64 run = ++m_aviationRun;
    const auto cancelled = [this, run] { return run <= m_cancelledAviationRun; };
    auto downloadLocking = m_aviationDownload.lock();
    auto downloadLock = co_await downloadLocking;
    if (cancelled()) {
        co_return;
    }
    std::optional<QString> installedPath;
    bool failed = false;
    try {
        const QString target = QDir(m_downloads->getDataDirectory()).filePath(QStringLiteral("aviation.db"));
        DownloadProgressSink sink = [&](const DownloadProgress& p) {
            if (cancelled()) {
                return false;
            }
            if (p.progress < 0) {
                failed = true;
            }
            onProgress(p.progress);
            if (p.isComplete && p.filePath) {
                installedPath = p.filePath;
            }
            return true;
        };
        auto downloading = m_downloads->downloadAndDecompressDatabase(target, entry->sha256, manifest.getDownloadUrl(entry->filename), sink);
        co_await std::move(downloading);
    } catch (const std::exception& e) {
        AppLogger::warning(repositoryLog(), QStringLiteral("Error downloading aviation data: ") + repositoryError(e));
        if (!failed && !cancelled()) {
            onProgress(-1.0);
        }
        co_return;
    }
    if (cancelled()) {
        AppLogger::debug(repositoryLog(), QStringLiteral("Aviation data download cancelled; nothing imported"));
        co_return;
    }
    if (failed || !installedPath) {
        if (!failed) {
            onProgress(-1.0);
        }
        co_return;
    }

    auto locking = m_installed->lock();
    auto lock = co_await locking;
    const std::optional<QString> previous = m_installed->rawText();
    try {
        AppLogger::debug(repositoryLog(), QStringLiteral("Download complete, importing database from ") + *installedPath);
        const InstalledData record = m_installed->readOrEmpty();
        AppLogger::debug(repositoryLog(), QStringLiteral("Current installed version: ") + record.aviationDataVersion.value_or(QStringLiteral("null")));
        InstalledData::Changes changes;
        changes.aviationDataVersion = manifest.version;
        changes.aviationDataInstalled = m_clock->now().toLocalTime();
        // The record is written first: when it cannot be, nothing is imported.
        auto writing = m_installed->writeOffThread(record.copyWith(changes));
        co_await std::move(writing);
        std::exception_ptr importFailure;
        try {
            auto importing = m_database.helper().importDatabase(*installedPath);
            co_await std::move(importing);
        } catch (...) {
            importFailure = std::current_exception();
        }
        if (importFailure) {
            auto restoring = m_installed->restoreOffThread(previous);
            co_await std::move(restoring);
            std::rethrow_exception(importFailure);
        }
        AppLogger::debug(repositoryLog(), QStringLiteral("Database imported successfully"));
        AppLogger::debug(repositoryLog(), QStringLiteral("Saved new installed version: ") + manifest.version);
    } catch (const std::exception& e) {
        AppLogger::warning(repositoryLog(), QStringLiteral("Error importing database: ") + repositoryError(e));
        onProgress(-1.0);
    }
}

QCoro::Task<Result<void>> DataRepositoryImpl::activatePendingData(QString dataType)
{
    AppLogger::debug(repositoryLog(), QStringLiteral("Activating pending ") + dataType + QStringLiteral(" data"));
    auto locking = m_installed->lock();
    auto lock = co_await locking;
    const std::optional<QString> previous = m_installed->rawText();
    const InstalledData record = m_installed->readOrEmpty();
    if (!record.pendingAviationData) {
        co_return CacheFailure(QStringLiteral("No pending aviation data"));
    }
    const InstalledDataVersion pending = *record.pendingAviationData;
    const QDateTime now = m_clock->now().toLocalTime();
    if (!pending.isEffective(now)) {
        co_return CacheFailure(QStringLiteral("Pending data not yet effective (%1 days)").arg(pending.daysUntilEffective(now)));
    }
    try {
        InstalledData::Changes changes;
        changes.aviationDataVersion = pending.version;
        changes.aviationDataInstalled = now;
        changes.activeAviationData = pending.copyWith(DataVersionStatus::active);
        changes.clearPendingAviationData = true;
        auto writing = m_installed->writeOffThread(record.copyWith(changes));
        co_await std::move(writing);
        std::exception_ptr importFailure;
        try {
            auto importing = m_database.helper().importDatabase(pending.filePath);
            co_await std::move(importing);
        } catch (...) {
            importFailure = std::current_exception();
        }
        if (importFailure) {
            auto restoring = m_installed->restoreOffThread(previous);
            co_await std::move(restoring);
            std::rethrow_exception(importFailure);
        }
        AppLogger::debug(repositoryLog(), QStringLiteral("Activated aviation data version ") + pending.version);
        co_return Result<void>::success();
    } catch (const std::exception& e) {
        AppLogger::warning(repositoryLog(), QStringLiteral("Error activating pending data: ") + repositoryError(e));
        co_return CacheFailure(repositoryError(e));
    }
}

QCoro::Task<Result<QStringList>> DataRepositoryImpl::cleanupExpiredData()
{
    AppLogger::debug(repositoryLog(), QStringLiteral("Cleaning up expired data"));
    auto locking = m_installed->lock();
    auto lock = co_await locking;
    QStringList deleted;
    try {
        const QStringList versions = m_downloads->listInstalledVersions();
        const InstalledData record = m_installed->readOrEmpty();
        QStringList keep;
        if (record.activeAviationData) {
            keep.append(record.activeAviationData->version);
        }
        if (record.pendingAviationData) {
            keep.append(record.pendingAviationData->version);
        }
        if (record.aviationDataVersion) {
            keep.append(*record.aviationDataVersion);
        }
        for (const QString& version : versions) {
            if (keep.contains(version)) {
                continue;
            }
            auto deleting = m_downloads->deleteVersionedData(version);
            co_await std::move(deleting);
            deleted.append(version);
            AppLogger::debug(repositoryLog(), QStringLiteral("Deleted expired version ") + version);
        }
        co_return deleted;
    } catch (const std::exception& e) {
        AppLogger::warning(repositoryLog(), QStringLiteral("Error cleaning up expired data: ") + repositoryError(e));
        co_return CacheFailure(repositoryError(e));
    }
}

QCoro::Task<Result<void>> DataRepositoryImpl::deleteAllData()
{
    // Before the record's lock: the map's answer may take its time, and every other writer of
    // the record would wait behind it.
    if (m_chartReleaseHook) {
        auto releasing = m_chartReleaseHook();
        co_await std::move(releasing);
    }
    auto locking = m_installed->lock();
    auto lock = co_await locking;
    try {
        auto clearing = m_database.helper().clearAllData();
        co_await std::move(clearing);
        auto chartsRemoval = removeFolderOnWorker(m_downloads->getChartsDirectory());
        co_await std::move(chartsRemoval);
        auto dataRemoval = removeFolderOnWorker(m_downloads->getDataDirectory());
        co_await std::move(dataRemoval);
        // Terrain, FBO and registry files are not deleted, so their records stay true and stay.
        const InstalledData record = m_installed->readOrEmpty();
        InstalledData kept;
        kept.activeTerrainData = record.activeTerrainData;
        kept.pendingTerrainData = record.pendingTerrainData;
        kept.activeFboData = record.activeFboData;
        kept.pendingFboData = record.pendingFboData;
        kept.activeRegistryData = record.activeRegistryData;
        kept.pendingRegistryData = record.pendingRegistryData;
        if (kept == InstalledData{}) {
            auto removing = m_installed->restoreOffThread(std::nullopt);
            co_await std::move(removing);
        } else {
            auto writing = m_installed->writeOffThread(kept);
            co_await std::move(writing);
        }
        co_return Result<void>::success();
    } catch (const std::exception& e) {
        co_return CacheFailure(repositoryError(e));
    }
}

} // namespace qm
