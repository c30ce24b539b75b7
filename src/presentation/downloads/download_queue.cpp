#include "presentation/downloads/download_queue.h"

#include "presentation/downloads/data_install_files.h"

namespace qm {

QueuedDownload DownloadQueue::entry(const EnqueueDownload& e, const QDateTime& now, std::size_t queued)
{
    return QueuedDownload{QString::number(now.toMSecsSinceEpoch() * 1000 + static_cast<qint64>(queued)), e.type, e.stateCode,
                          now.toLocalTime()};
}

std::optional<DataEvent> DownloadQueue::startEvent(const QueuedDownload& entry)
{
    switch (entry.type) {
    case DownloadType::aviationData: return DownloadAviationData{};
    case DownloadType::preReleaseData: dataLog(QStringLiteral("Pre-release enqueue not supported via queue")); return std::nullopt;
    case DownloadType::vfrCharts: return DownloadVfrCharts{};
    case DownloadType::ifrLowCharts: return DownloadIfrLowCharts{};
    case DownloadType::ifrHighCharts: return DownloadIfrHighCharts{};
    case DownloadType::platesState:
        if (entry.stateCode) {
            return DownloadPlatesState{*entry.stateCode};
        }
        return std::nullopt;
    case DownloadType::terrainData: return DownloadTerrainData{};
    case DownloadType::fboData: return DownloadFboData{};
    case DownloadType::registryData: return DownloadRegistryData{};
    case DownloadType::none: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace qm
