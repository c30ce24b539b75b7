#pragma once

#include "domain/common/enum_names.h"

#include <QDir>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace qm {

// The statuses a background transfer goes through.
enum class DownloaderTaskStatus { enqueued, running, complete, notFound, failed, canceled, waitingToRetry, paused };

template <>
struct EnumNames<DownloaderTaskStatus> {
    static constexpr std::string_view type = "TaskStatus";
    static constexpr std::array<std::string_view, 8> members = {"enqueued", "running", "complete", "notFound",
                                                                "failed", "canceled", "waitingToRetry", "paused"};
};

inline bool isFinalDownloaderStatus(DownloaderTaskStatus s)
{
    return s == DownloaderTaskStatus::complete || s == DownloaderTaskStatus::notFound || s == DownloaderTaskStatus::failed ||
           s == DownloaderTaskStatus::canceled;
}

// One transfer: where from, where to, and what its owner needs to install it after a restart.
struct DownloaderTask {
    QString taskId;
    QString url;
    QString directory; // absolute
    QString filename;  // one plain component inside directory
    QString displayName;
    QString kind;      // the owner's type of download
    std::optional<QJsonObject> metadata;
    QString expectedSha256; // carried for the installer's check; empty when none was given
    std::optional<qint64> expectedSize;
    int retries = 3;

    QString filePath() const { return QDir(directory).filePath(filename); }
    bool operator==(const DownloaderTask& other) const = default;
};

// A task as the store holds it.
struct DownloaderTaskRecord {
    DownloaderTask task;
    DownloaderTaskStatus status = DownloaderTaskStatus::enqueued;
    double progress = 0.0;
};

// Texts of the system notifications; "{displayName}" is replaced by the task's display name.
struct DownloaderNotification {
    QString title;
    QString body;
};

struct DownloaderConfig {
    bool runInForeground = true;
    bool checkAvailableSpace = false;
    DownloaderNotification running;
    DownloaderNotification complete;
    DownloaderNotification error;
    DownloaderNotification paused;
};

// Transfers files in the background; its tasks and their outcomes are kept in a store that
// survives a restart. Updates arrive on the owner's thread as signals.
class BackgroundDownloader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BackgroundDownloader() override = default;

    virtual void configure(const DownloaderConfig& config) = 0;
    // A fresh id for a task about to be enqueued.
    virtual QString newTaskId() = 0;
    // Stores the task and starts it; false when it was refused.
    virtual bool enqueue(const DownloaderTask& task) = 0;
    // Starts again a stored task that had not finished (a restart interrupted it), from the bytes
    // already on disk; false when there is no such task.
    virtual bool resume(const QString& taskId) = 0;
    // Stops the task, removes its partial file and reports it canceled; false for an unknown id.
    virtual QCoro::Task<bool> cancelTaskWithId(QString taskId) = 0;
    // The tasks not yet finished.
    virtual std::vector<DownloaderTask> allTasks() const = 0;
    // Every stored record, finished or not, in the order the tasks were enqueued.
    virtual std::vector<DownloaderTaskRecord> allTaskRecords() const = 0;
    // Forgets a record (its owner has handled it).
    virtual void deleteRecord(const QString& taskId) = 0;

Q_SIGNALS:
    void statusUpdate(const QString& taskId, qm::DownloaderTaskStatus status);
    void progressUpdate(const QString& taskId, double progress);
};

} // namespace qm
