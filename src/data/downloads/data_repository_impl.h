#pragma once

#include "core/utils/async_mutex.h"
#include "core/utils/clock.h"
#include "data/aviation/aviation_database_ref.h"
#include "domain/downloads/data_repository.h"

#include <functional>
#include <memory>

namespace qm {

class DataDownloadService;
class DatabaseHelper;
class InstalledDataStore;

// The installed data sets: the record (through InstalledDataStore, whose lock keeps its writers
// apart), the aviation database's download and import, activation of a pending cycle, removal of
// cycles nothing names, and delete-all.
//
// Installing writes the new record first and then imports; when the import fails the previous
// record is put back, and when the record cannot be written nothing is imported, so the record
// always names the database that answers.
class DataRepositoryImpl : public DataRepository {
public:
    DataRepositoryImpl(DataDownloadService& downloads, DatabaseHelper& database, InstalledDataStore& installed, Clock& clock);
    // The same, owning its download service.
    DataRepositoryImpl(std::unique_ptr<DataDownloadService> downloads, DatabaseHelper& database, InstalledDataStore& installed,
                       Clock& clock);
    ~DataRepositoryImpl() override;

    // Asked by deleteAllData before it takes the record's lock and deletes anything, so that the
    // holder can make the map let go of the chart files; none means no chart file is open.
    void setChartReleaseHook(std::function<QCoro::Task<void>()> hook) { m_chartReleaseHook = std::move(hook); }

    QCoro::Task<Result<InstalledData>> getInstalledData() override;
    QCoro::Task<Result<void>> saveInstalledData(InstalledData data) override;
    QCoro::Task<Result<InstalledData>> updateInstalledData(std::function<InstalledData(InstalledData)> change) override;
    QCoro::Task<Result<DataManifest>> getLatestDataManifest() override;
    QCoro::Task<Result<ChartManifest>> getLatestChartsManifest() override;
    QCoro::Task<Result<bool>> isAviationDataUpdateAvailable() override;
    QCoro::Task<Result<bool>> isChartsUpdateAvailable() override;
    QCoro::Task<void> downloadAviationData(DataManifest manifest, std::function<void(double)> onProgress) override;
    QCoro::Task<Result<void>> activatePendingData(QString dataType) override;
    QCoro::Task<Result<QStringList>> cleanupExpiredData() override;
    QCoro::Task<Result<void>> deleteAllData() override;

    // Drops the aviation database downloads running now: their transfer stops at its next piece
    // and nothing of theirs is imported or recorded. Later downloads are not affected.
    void cancelAviationDownload() { m_cancelledAviationRun = m_aviationRun; }

private:
    std::unique_ptr<DataDownloadService> m_ownedDownloads;
    DataDownloadService* m_downloads;
    // A download or a record's write may still be waiting when the app is torn down: the helper
    // is then asked for only to fail with "the aviation database is closed".
    AviationDatabaseRef m_database;
    InstalledDataStore* m_installed;
    Clock* m_clock;
    std::function<QCoro::Task<void>()> m_chartReleaseHook;
    // Two downloads into the one working copy "aviation.db" must not overlap.
    AsyncMutex m_aviationDownload;
    quint64 m_aviationRun = 0;
    quint64 m_cancelledAviationRun = 0;
};

} // namespace qm
