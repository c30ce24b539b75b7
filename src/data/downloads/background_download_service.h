#pragma once

#include "core/utils/async_mutex.h"
#include "core/utils/clock.h"
#include "domain/common/enum_names.h"
#include "platform/downloader/background_downloader.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace qm {

class PreferencesStore;

enum class BackgroundDownloadType { simple, platesBundle };

template <>
struct EnumNames<BackgroundDownloadType> {
    static constexpr std::string_view type = "BackgroundDownloadType";
    static constexpr std::array<std::string_view, 2> members = {"simple", "platesBundle"};
};

enum class BackgroundDownloadStatus { pending, downloading, complete, failed, canceled, paused };

template <>
struct EnumNames<BackgroundDownloadStatus> {
    static constexpr std::string_view type = "BackgroundDownloadStatus";
    static constexpr std::array<std::string_view, 6> members = {"pending", "downloading", "complete", "failed", "canceled", "paused"};
};

// One report of a background download. The expected digest travels with it so that whoever
// installs the file checks it, also after a restart.
struct BackgroundDownloadProgress {
    QString taskId;
    QString displayName;
    double progress = 0.0;
    BackgroundDownloadStatus status = BackgroundDownloadStatus::pending;
    QString filePath;
    BackgroundDownloadType downloadType = BackgroundDownloadType::simple;
    std::optional<QJsonObject> metadata;
    QString expectedSha256;
};

// A plates bundle downloaded but not yet unpacked.
struct PendingExtraction {
    QString taskId;
    QString zipPath;
    QJsonObject metadata;
};

// The program's wrapper around the background downloader, one per process: starts large
// downloads (charts, terrain, FBO, registry, plates bundles), turns the downloader's updates into
// BackgroundDownloadProgress signals, and keeps the plates bundles still to unpack under
// "pending_plate_extractions". Each task's display name, kind, metadata and expected digest are
// kept in the downloader's store, so after a restart `initialize` tracks the unfinished tasks
// again with what they started with and resumes them. A finished task's record stays until its
// owner calls markTaskHandled, and is reported at most once per process.
class BackgroundDownloadService : public QObject {
    Q_OBJECT
public:
    static const QString& pendingExtractionsKey();

    BackgroundDownloadService(BackgroundDownloader& downloader, PreferencesStore& preferences, Clock& clock,
                              QString appDataDirectory, QObject* parent = nullptr);

    // Once per process, at start-up; a second call does nothing.
    QCoro::Task<void> initialize();
    bool isInitialized() const { return m_initialized; }

    struct StartOptions {
        BackgroundDownloadType downloadType = BackgroundDownloadType::simple;
        std::optional<qint64> expectedSizeBytes;
        std::optional<QJsonObject> metadata;
        // The manifest's SHA-256 of the file; the installer checks it.
        QString expectedSha256;
    };
    // The new task's id, or none when no task was started (not initialised, a file name or
    // subfolder that is not one plain component, a refused enqueue). Never throws.
    QCoro::Task<std::optional<QString>> startDownload(QString fileName, QString displayName, QString subfolder, QString url,
                                                      StartOptions options);
    QCoro::Task<std::optional<QString>> startDownload(QString fileName, QString displayName, QString subfolder, QString url)
    {
        return startDownload(std::move(fileName), std::move(displayName), std::move(subfolder), std::move(url), StartOptions{});
    }

    // Sends one report per relevant task record (tracked ones, and complete ones not yet reported).
    QCoro::Task<void> reconcileAfterResume();
    QCoro::Task<std::vector<PendingExtraction>> getPendingExtractions();
    QCoro::Task<void> markExtractionComplete(QString taskId);
    QCoro::Task<void> cancelDownload(QString taskId);
    // The owner has installed (or given up on) a finished task: its record goes.
    void markTaskHandled(const QString& taskId);
    // Only logs: the instance lives for the process.
    void dispose();

    bool isTracked(const QString& taskId) const { return m_tasks.contains(taskId); }
    static BackgroundDownloadStatus mapStatus(DownloaderTaskStatus status);
    // The name of an untracked record: from its file name.
    static QString displayNameForFile(const QString& filename);

Q_SIGNALS:
    void progress(const qm::BackgroundDownloadProgress& report);

private:
    struct DownloadTask {
        QString taskId;
        QString displayName;
        QString savePath;
        BackgroundDownloadType downloadType = BackgroundDownloadType::simple;
        std::optional<QJsonObject> metadata;
        QString expectedSha256;
    };

    void handleStatusUpdate(const QString& taskId, DownloaderTaskStatus status);
    void handleProgressUpdate(const QString& taskId, double fraction);
    void publish(const DownloadTask& task, double progress, BackgroundDownloadStatus status);
    QCoro::Task<void> savePendingExtraction(QString taskId, QString zipPath, QJsonObject metadata);
    QCoro::Task<void> removePendingExtraction(QString taskId);
    static DownloadTask taskFromRecord(const DownloaderTask& task);

    BackgroundDownloader* m_downloader;
    PreferencesStore* m_preferences;
    Clock* m_clock;
    QString m_appDataDirectory;
    bool m_initialized = false;
    bool m_initializing = false;
    std::map<QString, DownloadTask> m_tasks;
    // Tasks whose final report this process has sent: never sent again.
    QSet<QString> m_reportedFinal;
    // "pending_plate_extractions" is read, changed and written by one operation at a time.
    AsyncMutex m_extractions;
};

} // namespace qm
