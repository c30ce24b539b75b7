// The data holder's side of what arrives in the background: the plates bundles per state, the
// routing of the background downloader's reports to the task waited for, the installs of
// finished databases and charts, and deleting everything. The handlers of the queue, the update
// checks and the foreground downloads are in data_bloc.cpp.
#include "presentation/downloads/data_bloc.h"

#include "data/downloads/data_download_service.h"
#include "data/downloads/data_repository_impl.h"
#include "data/downloads/data_update_service.h"
#include "data/plates/plates_download_service.h"
#include "presentation/downloads/background_download_router.h"
#include "presentation/downloads/chart_installer.h"
#include "presentation/downloads/data_install_files.h"
#include "presentation/downloads/database_installer.h"
#include "presentation/downloads/plates_bundle_installer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonValue>

namespace qm {

// ---- Plates ----

QCoro::Task<void> DataBloc::onLoadPlatesData()
{
    auto self = guard();
    auto loading = m_plates->load();
    std::optional<PlatesCatalogue> catalogue = co_await std::move(loading);
    if (!self || isClosed() || !catalogue) {
        co_return;
    }
    update([&](DataState& s) {
        if (catalogue->manifest) {
            s.latestPlatesManifest = catalogue->manifest;
        }
        s.platesManifestChecked = true;
        s.downloadedPlateBundles = catalogue->bundles;
    });
}

QCoro::Task<void> DataBloc::onDownloadPlatesState(DownloadPlatesState e)
{
    auto self = guard();
    auto planning = m_plates->planDownload(e.state, state().latestPlatesManifest);
    std::optional<PlatesDownloadStart> start = co_await std::move(planning);
    if (!self || isClosed() || !start) {
        co_return;
    }
    if (start->fetchedManifest) {
        update([&](DataState& s) { s.latestPlatesManifest = start->fetchedManifest; });
    }
    if (!start->plan) {
        showError(start->message);
        pumpQueue();
        co_return;
    }
    update([&](DataState& s) {
        s.status = DataStatus::downloading;
        s.currentDownload = DownloadType::platesState;
        s.currentDownloadState = e.state;
        s.downloadProgress = 0.0;
        s.downloadStatus = start->plan->startingStatus;
    });
    dataLog(QStringLiteral("Starting plates download for ") + e.state);
    dataLog(QStringLiteral("URL: ") + start->plan->url);
    dataLog(QStringLiteral("Filename: ") + start->plan->fileName);
    auto starting = startBackground(std::move(*start->plan), true);
    co_await std::move(starting);
}

QCoro::Task<void> DataBloc::onExtractPlatesBundle(ExtractPlatesBundle e)
{
    auto self = guard();
    PlatesBundleInstaller::Progress progress;
    progress.started = [this, state = e.state] {
        update([&](DataState& s) {
            s.status = DataStatus::downloading;
            s.currentDownload = DownloadType::platesState;
            s.currentDownloadState = state;
            s.downloadProgress = 0.6;
            s.downloadStatus = QStringLiteral("Extracting plates...");
        });
    };
    progress.step = [this](const PlateDownloadProgress& p) {
        update([&](DataState& s) {
            s.downloadProgress = p.progress;
            s.downloadStatus = p.status.value_or(QStringLiteral("Extracting..."));
        });
    };
    auto extracting = m_plates->extract(std::move(e), state().latestPlatesManifest, std::move(progress));
    PlatesExtractOutcome outcome = co_await std::move(extracting);
    if (!self || isClosed()) {
        co_return;
    }
    switch (outcome.kind) {
    case PlatesExtractOutcome::Kind::dropped:
    case PlatesExtractOutcome::Kind::unfinished: co_return;
    case PlatesExtractOutcome::Kind::failed: failDownload(outcome.message, true); co_return;
    case PlatesExtractOutcome::Kind::extracted: break;
    }
    const std::vector<PlateStateBundle> bundles = outcome.bundles.value_or(state().downloadedPlateBundles);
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
    auto deleting = m_plates->deleteState(e.state);
    auto answer = co_await std::move(deleting);
    if (!self || isClosed() || !answer) {
        co_return;
    }
    if (const QString* error = std::get_if<QString>(&*answer)) {
        showError(*error);
        co_return;
    }
    update([&](DataState& s) {
        s.status = DataStatus::success;
        s.downloadedPlateBundles = std::get<std::vector<PlateStateBundle>>(*answer);
        s.errorMessage.reset();
    });
}

QCoro::Task<void> DataBloc::onProcessPendingExtractions()
{
    auto self = guard();
    auto finding = m_plates->pendingExtractions();
    std::vector<ExtractPlatesBundle> jobs = co_await std::move(finding);
    if (!self || isClosed()) {
        co_return;
    }
    for (ExtractPlatesBundle& job : jobs) {
        add(std::move(job));
    }
}

QCoro::Task<void> DataBloc::onReconcile()
{
    dataLog(QStringLiteral("Reconciling background downloads after app resume"));
    auto reconciling = m_services.background->reconcileAfterResume();
    co_await std::move(reconciling);
}

// ---- Background routing and installs ----

void DataBloc::route(const BackgroundDownloadProgress& report)
{
    if (isClosed()) {
        return;
    }
    switch (BackgroundDownloadRouter::route(report, m_activeTaskId, state().currentDownload)) {
    case BackgroundDownloadRouter::Action::progress: add(BackgroundDownloadProgressUpdate{report}); return;
    case BackgroundDownloadRouter::Action::failed: add(BackgroundDownloadFailed{report}); return;
    case BackgroundDownloadRouter::Action::completed: add(BackgroundDownloadCompleted{report}); return;
    case BackgroundDownloadRouter::Action::ignore: return;
    case BackgroundDownloadRouter::Action::dismiss: handled(report.taskId); return;
    case BackgroundDownloadRouter::Action::defer: m_deferredCompletions.push_back(report); return;
    case BackgroundDownloadRouter::Action::adopt: break;
    }
    m_activeTaskId = report.taskId;
    const DownloadType kind = BackgroundDownloadRouter::kindOf(report);
    update([&](DataState& s) {
        s.status = DataStatus::downloading;
        s.currentDownload = kind;
        if (kind == DownloadType::platesState && report.metadata) {
            s.currentDownloadState = report.metadata->value(QStringLiteral("state")).toString();
        }
    });
    add(BackgroundDownloadProgressUpdate{report});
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
    const DownloadType kind = BackgroundDownloadRouter::kindOf(report);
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
    if (DatabaseInstaller::installs(kind)) {
        auto installing = installDatabase(report, kind);
        co_await std::move(installing);
        co_return;
    }
    if (ChartInstaller::installs(kind)) {
        auto installing = installChart(report, kind);
        co_await std::move(installing);
        co_return;
    }
    failDownload(QStringLiteral("Download completed but its kind is unknown: ") + report.displayName);
}

QCoro::Task<void> DataBloc::installDatabase(BackgroundDownloadProgress report, DownloadType kind)
{
    auto self = guard();
    update([&](DataState& s) {
        s.downloadProgress = 0.85;
        s.downloadStatus = DatabaseInstaller::progressText(kind);
    });
    auto installing = m_databases->install(std::move(report), kind);
    DatabaseInstallOutcome outcome = co_await std::move(installing);
    if (!self || isClosed() || outcome.kind == DatabaseInstallOutcome::Kind::abandoned) {
        co_return;
    }
    if (outcome.kind == DatabaseInstallOutcome::Kind::failed) {
        failDownload(outcome.message);
        co_return;
    }
    update([&](DataState& s) {
        s.status = DataStatus::success;
        s.currentDownload = DownloadType::none;
        s.downloadProgress = 0.0;
        s.installedData = outcome.installed;
        s.errorMessage.reset();
    });
    pumpQueue();
}

QCoro::Task<void> DataBloc::installChart(BackgroundDownloadProgress report, DownloadType kind)
{
    auto self = guard();
    auto installing = m_charts->install(report.filePath, kind);
    ChartInstallOutcome outcome = co_await std::move(installing);
    if (!self || isClosed()) {
        co_return;
    }
    switch (outcome.kind) {
    case ChartInstallOutcome::Kind::dropped: co_return;
    case ChartInstallOutcome::Kind::cancelledInstalled:
        update([&](DataState& s) {
            s.installedData = *outcome.installed;
            s.chartUpdatePending = false;
        });
        co_return;
    case ChartInstallOutcome::Kind::cancelledFailed: update([](DataState& s) { s.chartUpdatePending = false; }); co_return;
    case ChartInstallOutcome::Kind::installed:
        update([&](DataState& s) {
            s.status = DataStatus::success;
            s.currentDownload = DownloadType::none;
            s.downloadProgress = 0.0;
            s.installedData = *outcome.installed;
            s.chartUpdatePending = false;
            s.errorMessage.reset();
        });
        break;
    case ChartInstallOutcome::Kind::failed:
        update([&](DataState& s) {
            s.status = DataStatus::failure;
            s.currentDownload = DownloadType::none;
            s.downloadProgress = 0.0;
            s.chartUpdatePending = false;
            s.errorMessage = outcome.message;
        });
        break;
    }
    pumpQueue();
}

void DataBloc::onChartProvidersReleased()
{
    if (m_charts->providersReleased() == ChartInstaller::Answer::unexpected) {
        update([](DataState& s) { s.chartUpdatePending = false; });
    }
}

// ---- Delete all ----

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
        s.platesManifestChecked = false;
        s.aviationDataUpdateAvailable = false;
        s.chartsUpdateAvailable = false;
        s.downloadedPlateBundles.clear();
        s.chartUpdatePending = false;
        s.errorMessage.reset();
    });
}

} // namespace qm
