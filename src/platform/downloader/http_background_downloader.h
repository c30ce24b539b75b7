#pragma once

#include "core/utils/clock.h"
#include "platform/downloader/background_downloader.h"
#include "platform/downloader/download_task_store.h"

#include <QString>

#include <map>
#include <memory>

class QNetworkAccessManager;

namespace qm {

class TransferAbort;

// The program's background downloader: HTTP transfers through QNetworkAccessManager into a
// ".part" file beside the target, renamed into place when complete; every task and its outcome
// in a DownloadTaskStore. A dropped connection or a 5xx answer is tried again (each task's
// retries, retryDelayMs apart) from the bytes already on disk with a Range request; a 404 ends
// the task as notFound, another error as failed, and both remove the partial file. Tasks run
// while the process does: destroying the downloader stops its transfers and keeps their partial
// files and records as running, so that resume() after a restart carries on where they stopped.
// Notifications are log lines.
class HttpBackgroundDownloader : public BackgroundDownloader {
    Q_OBJECT
public:
    HttpBackgroundDownloader(QString storePath, Clock& clock, qint64 retryDelayMs = 5000, QObject* parent = nullptr);
    ~HttpBackgroundDownloader() override;

    void configure(const DownloaderConfig& config) override;
    QString newTaskId() override;
    bool enqueue(const DownloaderTask& task) override;
    bool resume(const QString& taskId) override;
    QCoro::Task<bool> cancelTaskWithId(QString taskId) override;
    std::vector<DownloaderTask> allTasks() const override;
    std::vector<DownloaderTaskRecord> allTaskRecords() const override;
    void deleteRecord(const QString& taskId) override;

    // The partial file of a task's target.
    static QString partPath(const QString& filePath) { return filePath + QStringLiteral(".part"); }

private:
    struct Run;
    QCoro::Task<void> run(std::shared_ptr<Run> run);
    void setStatus(const QString& taskId, DownloaderTaskStatus status, double progress);
    void notify(const DownloaderTask& task, DownloaderTaskStatus status);

    mutable DownloadTaskStore m_store;
    Clock* m_clock;
    qint64 m_retryDelayMs;
    DownloaderConfig m_config;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::map<QString, std::shared_ptr<Run>> m_runs;
    // Shared with running transfers so that they notice the downloader is gone.
    std::shared_ptr<bool> m_alive;
};

} // namespace qm
