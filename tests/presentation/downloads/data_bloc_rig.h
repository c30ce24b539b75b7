#pragma once

#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "data/aviation/database_helper.h"
#include "data/downloads/background_download_service.h"
#include "data/downloads/data_repository_impl.h"
#include "data/downloads/data_update_service.h"
#include "data/downloads/installed_data_store.h"
#include "data/plates/plates_download_service.h"
#include "data/plates/plates_local_data_source_impl.h"
#include "data/terrain/terrain_service.h"
#include "presentation/downloads/data_bloc.h"
#include "support/fake_background_downloader.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <vector>

namespace qm::test {

// 2025-01-22 01:00 UTC.
inline constexpr qint64 kDataRigNowMs = 1'737'507'600'000;

// A data holder over real services: the data host is a local fake server, the background
// downloader an in-memory one whose tasks the test moves on, files in a temporary folder.
class DataBlocRig {
public:
    DataBlocRig() { runTask(background.initialize()); }
    ~DataBlocRig()
    {
        // Every request answered first: a reply dropped under a waiting handler never resumes it.
        server.waitUntilQuiet();
        if (bloc) {
            bloc->close();
        }
    }

    DataBloc& make()
    {
        DataBlocServices services;
        services.repository = std::make_unique<DataRepositoryImpl>(
            std::make_unique<DataDownloadService>(server.baseUrl(), dir.path(), temp.path(), clock), database, installed, clock);
        services.updateService = std::make_unique<DataUpdateService>(server.baseUrl(), dir.path(), temp.path(), preferences, clock);
        services.platesService = std::make_unique<PlatesDownloadService>(server.baseUrl(), dir.path(),
                                                                         std::make_unique<PlatesLocalDataSourceImpl>(dir.path()), clock);
        services.background = &background;
        services.terrain = &terrain;
        services.fbo = fbo;
        services.isOffline = [this] { return offline; };
        services.dataHost = server.baseUrl();
        services.appDataDirectory = dir.path();
        bloc = std::make_unique<DataBloc>(std::move(services), clock);
        QObject::connect(bloc.get(), &DataBloc::stateChanged, [this] { states.push_back(bloc->state()); });
        return *bloc;
    }

    // Publishes a charts manifest (VFR sectionals, version 12) and lets the holder read it, so
    // that chart downloads can start.
    void publishCharts()
    {
        server.on("GET", "/quillmarsh-data/charts/charts-manifest.json",
                  FakeHttpServer::Response::json(R"({"version":"12","generated":"2025-01-10T06:30:00Z","effective_date":"2025-01-23T09:00:00Z",)"
                                                 R"("charts":{"vfr_sectionals":{"filename":"vfr_sectionals.mbtiles","size_bytes":4,"sha256":""}}})"));
        server.on("GET", "/quillmarsh-data/charts/LATEST_CHARTS_VERSION", FakeHttpServer::Response::text("12"));
        bloc->add(CheckForUpdates{});
        settle([this] { return bloc->state().status == DataStatus::success && bloc->state().latestChartsManifest; });
    }

    // The task the holder started last.
    QString lastTask() const { return downloader.records.empty() ? QString() : downloader.records.back().task.taskId; }
    // Puts the bytes where the downloader would have written the task's file.
    QString writeTaskFile(const QString& taskId, const QByteArray& bytes)
    {
        DownloaderTaskRecord* record = downloader.find(taskId);
        const QString path = record->task.filePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        return path;
    }
    bool settle(const std::function<bool()>& condition) { return waitUntil(condition, 20'000); }

    TempDir dir;
    TempDir temp;
    FakeHttpServer server;
    const bool listening = server.start();
    ManualClock clock{kDataRigNowMs};
    PreferencesStore preferences{dir.filePath(QStringLiteral("preferences.json"))};
    InstalledDataStore installed{preferences};
    DatabaseHelper database{dir.path()};
    FakeBackgroundDownloader downloader;
    BackgroundDownloadService background{downloader, preferences, clock, dir.path()};
    TerrainService terrain{dir.path()};
    bool offline = false;
    // The process's FBO repository, when a test has one.
    FboRepository* fbo = nullptr;
    std::unique_ptr<DataBloc> bloc;
    std::vector<DataState> states;
};

} // namespace qm::test
