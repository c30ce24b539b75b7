#include "presentation/downloads/data_bloc.h"

#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/fbo/fbo_repository.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "support/fake_network.h"
#include "support/fbo_fixture.h"
#include "support/gzip_fixture.h"
#include "support/log_capture.h"
#include "support/sqlite_fixture.h"
#include "support/terrain_fixture.h"

#include "data_bloc_rig.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace qm {
namespace {

using test::DataBlocRig;

QByteArray dataRigChartsManifest(const QString& version)
{
    return QStringLiteral(R"({"version":"%1","generated":"2025-01-10T06:30:00Z","effective_date":"2025-01-23T09:00:00Z",)"
                          R"("charts":{"vfr_sectionals":{"filename":"vfr_sectionals.mbtiles","size_bytes":4,"sha256":""}}})")
        .arg(version)
        .toUtf8();
}

QByteArray dataRigSqliteBytes(const DataBlocRig& rig, const QString& name, const QString& sql)
{
    const QString path = rig.temp.filePath(name);
    test::buildSqliteFile(path, sql);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST(DataBlocTest, TheQueueRunsOneAtATimeRejectsDuplicatesAndACancelMovesOn)
{
    DataBlocRig rig;
    ASSERT_TRUE(rig.listening);
    DataBloc& bloc = rig.make();
    test::LogCapture log;

    bloc.add(EnqueueDownload{DownloadType::terrainData, std::nullopt});
    ASSERT_TRUE(rig.settle([&] { return bloc.activeTaskId().has_value(); }));
    EXPECT_EQ(bloc.state().currentDownload, DownloadType::terrainData);
    bloc.add(EnqueueDownload{DownloadType::terrainData, std::nullopt});
    bloc.add(EnqueueDownload{DownloadType::fboData, std::nullopt});
    bloc.add(EnqueueDownload{DownloadType::platesState, QStringLiteral("TX")});
    bloc.add(EnqueueDownload{DownloadType::platesState, QStringLiteral("TX")});
    EXPECT_TRUE(log.contains(QStringLiteral("DataBloc: Duplicate enqueue rejected: DownloadType.terrainData ")));
    EXPECT_TRUE(log.contains(QStringLiteral("DataBloc: Duplicate enqueue rejected: DownloadType.platesState TX")));
    ASSERT_EQ(bloc.state().downloadQueue.size(), 2U);
    EXPECT_EQ(bloc.state().downloadQueue[1].displayName(), QStringLiteral("Plates (TX)"));

    // A cancel ends the transfer and the next entry starts.
    const QString terrainTask = *bloc.activeTaskId();
    bloc.add(CancelDownload{});
    EXPECT_TRUE(rig.settle([&] { return rig.downloader.cancelled.contains(terrainTask); }));
    ASSERT_TRUE(rig.settle([&] { return bloc.state().currentDownload == DownloadType::fboData && bloc.activeTaskId(); }));
    EXPECT_EQ(bloc.state().downloadQueue.size(), 1U);

    // Cancelling while idle: success, nothing current, no progress, and the queue is pumped.
    bloc.add(ClearQueue{});
    bloc.add(CancelDownload{});
    EXPECT_EQ(bloc.state().status, DataStatus::success);
    EXPECT_EQ(bloc.state().currentDownload, DownloadType::none);
    EXPECT_EQ(bloc.state().downloadProgress, 0.0);
    bloc.add(CancelDownload{});
    EXPECT_EQ(bloc.state().currentDownload, DownloadType::none);
}

TEST(DataBlocTest, AviationDatabaseProgressShowsDownloadingThenComplete)
{
    DataBlocRig rig;
    const QByteArray db = dataRigSqliteBytes(rig, QStringLiteral("a.db"), QStringLiteral("CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, "
                                                                                   "name TEXT, latitude REAL, longitude REAL);"));
    const QByteArray gz = test::gzipBytes(db);
    rig.server.on("GET", "/quillmarsh-data/aviation-data/LATEST_DATA_VERSION", test::FakeHttpServer::Response::text("2501"));
    rig.server.on("GET", "/quillmarsh-data/aviation-data/data-v2501/data-manifest.json",
                  test::FakeHttpServer::Response::json(
                      QStringLiteral(R"({"version":"2501","generated":"2025-01-10T06:30:00Z","effective_date":"2025-01-20T09:00:00Z",)"
                                     R"("expiration_date":"2025-02-20T09:00:00Z","download_base_url":"%1/files",)"
                                     R"("files":{"aviation_database":{"filename":"a.db.gz","size_bytes":%2,"sha256":"%3"}}})")
                          .arg(rig.server.baseUrl())
                          .arg(gz.size())
                          .arg(test::sha256Hex(gz))
                          .toUtf8()));
    rig.server.on("GET", "/files/a.db.gz", test::FakeHttpServer::Response{200, gz, {}});
    DataBloc& bloc = rig.make();
    bloc.add(CheckForUpdates{});
    ASSERT_TRUE(rig.settle([&] { return bloc.state().status == DataStatus::success && bloc.state().latestDataManifest; }));
    rig.states.clear();
    bloc.add(EnqueueDownload{DownloadType::aviationData, std::nullopt});
    ASSERT_TRUE(rig.settle([&] { return bloc.state().installedData.aviationDataVersion == QStringLiteral("2501"); }));
    bool sawComplete = false;
    for (const DataState& s : rig.states) {
        if (s.currentDownload != DownloadType::aviationData || s.downloadProgress == 0.0) {
            continue;
        }
        if (s.downloadProgress >= 1.0) {
            EXPECT_EQ(s.downloadStatus, QStringLiteral("Complete"));
            sawComplete = true;
        } else {
            EXPECT_EQ(s.downloadStatus, QStringLiteral("Downloading...")) << s.downloadProgress;
        }
    }
    EXPECT_TRUE(sawComplete);
    EXPECT_EQ(bloc.state().currentDownload, DownloadType::none);
    EXPECT_FALSE(bloc.state().aviationDataUpdateAvailable);
}

TEST(DataBlocTest, AFailedTransferEndsWithItsNameAndTheNextDownloadStarts)
{
    DataBlocRig rig;
    DataBloc& bloc = rig.make();
    bloc.add(EnqueueDownload{DownloadType::terrainData, std::nullopt});
    bloc.add(EnqueueDownload{DownloadType::registryData, std::nullopt});
    ASSERT_TRUE(rig.settle([&] { return bloc.activeTaskId().has_value(); }));
    const QString task = *bloc.activeTaskId();
    rig.downloader.setProgress(task, 0.4);
    ASSERT_TRUE(rig.settle([&] { return bloc.state().downloadProgress == 0.4; }));
    EXPECT_EQ(bloc.state().downloadStatus, QStringLiteral("Downloading..."));
    rig.downloader.setStatus(task, DownloaderTaskStatus::failed);
    ASSERT_TRUE(rig.settle([&] { return bloc.state().currentDownload == DownloadType::registryData && bloc.activeTaskId() != task; }));
    const auto failed = std::find_if(rig.states.begin(), rig.states.end(), [](const DataState& s) { return s.status == DataStatus::failure; });
    ASSERT_NE(failed, rig.states.end());
    EXPECT_EQ(failed->errorMessage, QStringLiteral("Download failed: Terrain Data"));
}

TEST(DataBlocTest, TerrainInstallsBesideTheOldFileAndTheNewGridIsRead)
{
    DataBlocRig rig;
    const TerrainGridHeader header{39.0, -105.0, 41.0, -102.0, 2, 3, 3600.0};
    const QString source = rig.temp.filePath(QStringLiteral("grid.db"));
    test::writeTerrainFile(source, header, test::terrainBlob({100, 200, 300, 400, 500, 600}));
    QFile file(source);
    file.open(QIODevice::ReadOnly);
    const QByteArray gz = test::gzipBytes(file.readAll());
    file.close();

    DataBloc& bloc = rig.make();
    bloc.add(EnqueueDownload{DownloadType::terrainData, std::nullopt});
    ASSERT_TRUE(rig.settle([&] { return bloc.activeTaskId().has_value(); }));
    const QString task = *bloc.activeTaskId();
    const QString downloaded = rig.writeTaskFile(task, gz);
    EXPECT_TRUE(downloaded.endsWith(QStringLiteral("terrain/terrain.db.gz")));
    rig.downloader.setStatus(task, DownloaderTaskStatus::complete);
    ASSERT_TRUE(rig.settle([&] { return bloc.state().installedData.activeTerrainData.has_value(); }));

    const QString target = rig.dir.filePath(QStringLiteral("terrain/terrain.db"));
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(downloaded));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".tmp")));
    const InstalledDataVersion& record = *bloc.state().installedData.activeTerrainData;
    EXPECT_EQ(record.version, QStringLiteral("1.0"));
    EXPECT_EQ(record.expirationDate.date(), QDate(2099, 1, 1));
    EXPECT_EQ(record.filePath, target);
    EXPECT_EQ(bloc.state().status, DataStatus::success);
    EXPECT_EQ(bloc.state().currentDownload, DownloadType::none);
    auto provider = test::runTask(rig.terrain.getProvider());
    ASSERT_TRUE(provider);
    EXPECT_TRUE(provider->getElevationAt(LatLng{40.5, -104.5}).has_value());
    EXPECT_TRUE(rig.downloader.records.empty()) << "the handled task's record is dropped";
}

TEST(DataBlocTest, AnFboFileWithTheWrongDigestIsDeletedAndThePreviousFileKeepsWorking)
{
    DataBlocRig rig;
    rig.server.on("GET", "/quillmarsh-data/fbo/fbo-manifest.json",
                  test::FakeHttpServer::Response::json(R"({"version":"2025-01-20","files":{"fbo_database":{"sha256":" ABCDEF00 "}}})"));
    const QString previous = rig.dir.filePath(QStringLiteral("fbo/fbo.db"));
    QDir().mkpath(rig.dir.filePath(QStringLiteral("fbo")));
    test::buildSqliteFile(previous, QStringLiteral("CREATE TABLE fbos (id INTEGER);"));
    DataBloc& bloc = rig.make();
    bloc.add(EnqueueDownload{DownloadType::fboData, std::nullopt});
    ASSERT_TRUE(rig.settle([&] { return bloc.activeTaskId().has_value(); }));
    const QString task = *bloc.activeTaskId();
    EXPECT_TRUE(rig.downloader.find(task)->task.url.endsWith(QStringLiteral("fbo_latest.sqlite.gz?v=2025-01-20")));
    const QString downloaded = rig.writeTaskFile(task, test::gzipBytes("not the published file"));
    rig.downloader.setStatus(task, DownloaderTaskStatus::complete);
    ASSERT_TRUE(rig.settle([&] { return bloc.state().status == DataStatus::failure; }));
    EXPECT_EQ(bloc.state().errorMessage, QStringLiteral("FBO data failed checksum verification (download corrupted or stale) — will retry."));
    EXPECT_FALSE(QFile::exists(downloaded));
    EXPECT_TRUE(QFile::exists(previous));
    EXPECT_FALSE(bloc.state().installedData.activeFboData.has_value());
    EXPECT_EQ(bloc.state().currentDownload, DownloadType::none);
}

TEST(DataBlocTest, AFinishedFboTaskLeftInTheStoreIsInstalledOnceByANewHolder)
{
    DataBlocRig rig;
    const QByteArray db = dataRigSqliteBytes(rig, QStringLiteral("fbo_src.db"),
                                      QStringLiteral("CREATE TABLE scrape_metadata (key TEXT, value TEXT);"
                                                     "INSERT INTO scrape_metadata VALUES ('corrections_merged_through', '1737500000000');"));
    const QByteArray gz = test::gzipBytes(db);
    DownloaderTask task;
    task.taskId = QStringLiteral("earlier-run");
    task.url = rig.server.baseUrl() + QStringLiteral("/quillmarsh-data/fbo/fbo_latest.sqlite.gz");
    task.directory = rig.dir.filePath(QStringLiteral("fbo"));
    task.filename = QStringLiteral("fbo_latest.sqlite.gz");
    task.displayName = QStringLiteral("FBO & Fuel Data");
    task.kind = QStringLiteral("simple");
    task.metadata = QJsonObject{{QStringLiteral("kind"), QStringLiteral("fboData")}, {QStringLiteral("version"), QStringLiteral("2025-01-19")}};
    task.expectedSha256 = test::sha256Hex(gz);
    rig.downloader.records.push_back(DownloaderTaskRecord{task, DownloaderTaskStatus::complete, 1.0});
    QDir().mkpath(task.directory);
    QFile file(task.filePath());
    file.open(QIODevice::WriteOnly);
    file.write(gz);
    file.close();

    test::LogCapture log;
    DataBloc& bloc = rig.make();
    bloc.add(ReconcileBackgroundDownloads{});
    ASSERT_TRUE(rig.settle([&] { return bloc.state().installedData.activeFboData.has_value(); }));
    EXPECT_EQ(bloc.state().installedData.activeFboData->version, QStringLiteral("2025-01-19"));
    EXPECT_TRUE(QFile::exists(rig.dir.filePath(QStringLiteral("fbo/fbo.db"))));
    bloc.add(ReconcileBackgroundDownloads{});
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(log.count(QStringLiteral("DataBloc: FBO download complete, decompressing...")), 1);
    EXPECT_EQ(bloc.state().currentDownload, DownloadType::none);
}

// A finished FBO task of an earlier run, as the downloader keeps it, holding `gz`.
void storeFinishedFboTask(DataBlocRig& rig, const QString& taskId, const QByteArray& gz)
{
    DownloaderTask task;
    task.taskId = taskId;
    task.url = rig.server.baseUrl() + QStringLiteral("/quillmarsh-data/fbo/fbo_latest.sqlite.gz");
    task.directory = rig.dir.filePath(QStringLiteral("fbo"));
    task.filename = QStringLiteral("fbo_latest.sqlite.gz");
    task.displayName = QStringLiteral("FBO & Fuel Data");
    task.kind = QStringLiteral("simple");
    task.metadata = QJsonObject{{QStringLiteral("kind"), QStringLiteral("fboData")}, {QStringLiteral("version"), taskId}};
    rig.downloader.records.push_back(DownloaderTaskRecord{task, DownloaderTaskStatus::complete, 1.0});
    QDir().mkpath(task.directory);
    QFile file(task.filePath());
    file.open(QIODevice::WriteOnly);
    file.write(gz);
    file.close();
}

// A new directory without a corrections watermark still replaces what the app-wide repository
// reads: its held connection to the old file is let go.
TEST(DataBlocTest, AnFboUpdateWithoutAWatermarkIsReadAtOnceByTheSharedRepository)
{
    DataBlocRig rig;
    ConnectivityService connectivity{QStringLiteral("probe.invalid"), std::make_unique<test::FakeMonitor>(),
                                     std::make_unique<test::FakeResolver>(), rig.clock};
    ConvexClientProvider convex{QStringLiteral("http://127.0.0.1:9"), rig.clock};
    UserDataCache cache{rig.dir.path(), rig.clock};
    SyncService sync{cache, connectivity, convex, rig.clock};
    FboRepository repository{std::make_unique<FboLocalDataSourceImpl>(rig.dir.path()), cache, sync, FuelCorrectionsRemoteDataSource(convex),
                             rig.preferences, rig.clock};
    rig.fbo = &repository;
    const auto namesAtKsea = [&] {
        QStringList names;
        for (const Fbo& fbo : test::runTask(repository.getFbosForAirport(QStringLiteral("KSEA")))) {
            names << fbo.name;
        }
        return names;
    };
    test::FboFixture previous(test::FboFixture::pathIn(rig.dir.path()), false);
    previous.addFbo(1, QStringLiteral("KSEA"), QStringLiteral("Old Aero"));
    previous.close();
    ASSERT_EQ(namesAtKsea(), QStringList{QStringLiteral("Old Aero")});

    const QString fresh = rig.temp.filePath(QStringLiteral("fresh/fbo.db"));
    {
        test::FboFixture next(fresh, false);
        next.addFbo(1, QStringLiteral("KSEA"), QStringLiteral("New Aero"));
        next.close();
    }
    QFile file(fresh);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    storeFinishedFboTask(rig, QStringLiteral("2025-01-21"), test::gzipBytes(file.readAll()));
    test::LogCapture log;
    DataBloc& bloc = rig.make();
    bloc.add(ReconcileBackgroundDownloads{});
    ASSERT_TRUE(rig.settle([&] { return bloc.state().installedData.activeFboData.has_value(); }));
    EXPECT_EQ(bloc.state().status, DataStatus::success);
    EXPECT_FALSE(log.contains(QStringLiteral("DataBloc: corrections watermark -> ")));
    EXPECT_EQ(namesAtKsea(), QStringList{QStringLiteral("New Aero")});
}

TEST(DataBlocTest, ASecondChartWaitsForTheMapOrTenSeconds)
{
    DataBlocRig rig;
    rig.server.on("GET", "/quillmarsh-data/charts/charts-manifest.json", test::FakeHttpServer::Response::json(dataRigChartsManifest(QStringLiteral("12"))));
    rig.server.on("GET", "/quillmarsh-data/charts/LATEST_CHARTS_VERSION", test::FakeHttpServer::Response::text("12"));
    DataBloc& bloc = rig.make();
    bloc.add(CheckForUpdates{});
    ASSERT_TRUE(rig.settle([&] { return bloc.state().status == DataStatus::success && bloc.state().latestChartsManifest; }));

    const auto downloadOnce = [&]() {
        bloc.add(EnqueueDownload{DownloadType::vfrCharts, std::nullopt});
        EXPECT_TRUE(rig.settle([&] { return bloc.activeTaskId().has_value(); }));
        const QString task = *bloc.activeTaskId();
        rig.writeTaskFile(task, "tile");
        rig.downloader.setStatus(task, DownloaderTaskStatus::complete);
    };
    downloadOnce();
    ASSERT_TRUE(rig.settle([&] { return bloc.state().installedData.vfrChartsVersion.has_value(); }));
    EXPECT_EQ(bloc.state().installedData.vfrChartsVersion, QStringLiteral("12"));
    EXPECT_TRUE(QFile::exists(rig.dir.filePath(QStringLiteral("charts/vfr_sectionals.mbtiles"))));

    for (const bool mapAnswers : {true, false}) {
        SCOPED_TRACE(mapAnswers);
        rig.states.clear();
        downloadOnce();
        ASSERT_TRUE(rig.settle([&] { return bloc.state().chartUpdatePending; }));
        EXPECT_EQ(bloc.state().currentDownload, DownloadType::vfrCharts);
        EXPECT_TRUE(QFile::exists(rig.dir.filePath(QStringLiteral("charts_download/vfr_sectionals.mbtiles"))));
        if (mapAnswers) {
            bloc.add(ChartProvidersReleased{});
        } else {
            rig.clock.advance(DataBloc::kChartReleaseTimeoutMs);
        }
        ASSERT_TRUE(rig.settle([&] { return !bloc.state().chartUpdatePending; }));
        EXPECT_EQ(bloc.state().status, DataStatus::success);
        EXPECT_EQ(bloc.state().currentDownload, DownloadType::none);
        EXPECT_FALSE(QFile::exists(rig.dir.filePath(QStringLiteral("charts_download/vfr_sectionals.mbtiles"))));
    }
}

TEST(DataBlocTest, UpdateChecksOfflineAndWithTheHostDown)
{
    DataBlocRig rig;
    rig.server.on("GET", "/quillmarsh-data/charts/charts-manifest.json", test::FakeHttpServer::Response::json(dataRigChartsManifest(QStringLiteral("12"))));
    rig.server.on("GET", "/quillmarsh-data/charts/LATEST_CHARTS_VERSION", test::FakeHttpServer::Response::text("12"));
    DataBloc& bloc = rig.make();
    bloc.add(CheckForUpdates{});
    ASSERT_TRUE(rig.settle([&] { return bloc.state().status == DataStatus::success && bloc.state().latestChartsManifest; }));
    const DataState before = bloc.state();

    rig.offline = true;
    rig.states.clear();
    bloc.add(CheckForUpdates{});
    ASSERT_EQ(rig.states.size(), 0U) << "already success: an offline check changes nothing";
    bloc.add(DeletePlatesState{QStringLiteral("..")});
    ASSERT_TRUE(rig.settle([&] { return bloc.state().status == DataStatus::failure; }));
    rig.states.clear();
    bloc.add(CheckForUpdates{});
    ASSERT_EQ(rig.states.size(), 1U);
    EXPECT_EQ(rig.states[0].status, DataStatus::success);

    rig.offline = false;
    rig.server.clearRoutes();
    bloc.add(CheckForUpdates{});
    ASSERT_TRUE(rig.settle([&] { return bloc.state().status == DataStatus::success && rig.states.size() > 2; }));
    EXPECT_EQ(bloc.state().latestChartsManifest, before.latestChartsManifest);
    EXPECT_FALSE(bloc.state().aviationDataUpdateAvailable);
    EXPECT_FALSE(bloc.state().chartsUpdateAvailable);
}

TEST(DataBlocTest, AHostWithoutPlatesIsKnownToHaveNone)
{
    DataBlocRig rig;
    DataBloc& bloc = rig.make();
    EXPECT_FALSE(bloc.state().platesManifestChecked);
    bloc.add(LoadPlatesData{});
    ASSERT_TRUE(rig.settle([&] { return bloc.state().platesManifestChecked; })) << "a host that serves no manifest still answers";
    EXPECT_FALSE(bloc.state().latestPlatesManifest);
}

TEST(DataBlocTest, AnExpiredPendingCycleIsNotActivatedAtStart)
{
    DataBlocRig rig;
    InstalledDataVersion pending;
    pending.version = QStringLiteral("2413");
    pending.effectiveDate = QDateTime::fromMSecsSinceEpoch(test::kDataRigNowMs - 40LL * 86'400'000, Qt::UTC);
    pending.expirationDate = QDateTime::fromMSecsSinceEpoch(test::kDataRigNowMs - 12LL * 86'400'000, Qt::UTC);
    pending.status = DataVersionStatus::downloaded;
    pending.cycleId = QStringLiteral("2413");
    pending.downloadedAt = pending.effectiveDate.addDays(-5);
    pending.filePath = rig.dir.filePath(QStringLiteral("aviation_data/v2413/aviation.db"));
    InstalledData record;
    record.pendingAviationData = pending;
    rig.installed.write(record);
    test::LogCapture log;
    DataBloc& bloc = rig.make();
    bloc.add(LoadInstalledData{});
    ASSERT_TRUE(rig.settle([&] { return bloc.state().status != DataStatus::initial && bloc.state().status != DataStatus::loading; }));
    ASSERT_TRUE(bloc.state().installedData.pendingAviationData.has_value()) << bloc.state().errorMessage.value_or(QString()).toStdString();
    bloc.add(CheckAndActivatePending{});
    ASSERT_TRUE(rig.settle([&] { return log.contains(QStringLiteral("DataBloc: Cleaning up expired data")); }));
    EXPECT_FALSE(log.contains(QStringLiteral("DataBloc: Activating pending aviation data")));
    EXPECT_TRUE(bloc.state().installedData.pendingAviationData.has_value());
}

} // namespace
} // namespace qm
