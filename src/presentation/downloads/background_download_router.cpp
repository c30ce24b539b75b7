#include "presentation/downloads/background_download_router.h"

#include "presentation/downloads/data_install_files.h"

#include <QJsonValue>

namespace qm {

BackgroundDownloadRouter::Action BackgroundDownloadRouter::route(const BackgroundDownloadProgress& report,
                                                                 const std::optional<QString>& activeTaskId, DownloadType currentDownload)
{
    dataLog(QStringLiteral("Background download ") + report.displayName + QStringLiteral(" - ") +
            QString::number(report.progress * 100.0, 'f', 1) + QStringLiteral("% (") + enumName(report.status) + QLatin1Char(')'));
    dataLog(QStringLiteral("Task ID check - current: ") + activeTaskId.value_or(QStringLiteral("null")) + QStringLiteral(", received: ") +
            report.taskId + QStringLiteral(", type: ") + enumToString(report.downloadType));
    const bool running = report.status == BackgroundDownloadStatus::pending || report.status == BackgroundDownloadStatus::downloading ||
                         report.status == BackgroundDownloadStatus::paused;
    const bool ended = report.status == BackgroundDownloadStatus::failed || report.status == BackgroundDownloadStatus::canceled;
    if (activeTaskId && *activeTaskId == report.taskId) {
        if (running) {
            return Action::progress;
        }
        if (ended) {
            dataLog(QStringLiteral("Download ") +
                    (report.status == BackgroundDownloadStatus::failed ? QStringLiteral("failed") : QStringLiteral("canceled")) +
                    QStringLiteral(" - treating as failure"));
            return Action::failed;
        }
        return Action::completed;
    }
    const auto mismatch = [] { dataLog(QStringLiteral("Task ID mismatch, ignoring progress update")); };
    if (activeTaskId) {
        mismatch();
        return Action::ignore;
    }
    if (running) {
        // Only while nothing else runs: the adopted download becomes the current one, so the
        // queue waits for it.
        if (currentDownload != DownloadType::none) {
            mismatch();
            return Action::ignore;
        }
        dataLog(QStringLiteral("Adopting surviving native download ") + report.taskId + QStringLiteral(" (") + report.displayName +
                QLatin1Char(')'));
        return Action::adopt;
    }
    if (ended) {
        mismatch();
        return Action::dismiss;
    }
    dataLog(QStringLiteral("Found untracked completed download: ") + report.displayName);
    return currentDownload != DownloadType::none ? Action::defer : Action::completed;
}

DownloadType BackgroundDownloadRouter::kindOf(const BackgroundDownloadProgress& report)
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

} // namespace qm
