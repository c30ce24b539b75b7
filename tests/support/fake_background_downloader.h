#pragma once

#include "platform/downloader/background_downloader.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace qm::test {

// An in-memory background downloader: tasks are records the test moves through their statuses.
class FakeBackgroundDownloader : public BackgroundDownloader {
public:
    std::vector<DownloaderTaskRecord> records;
    QStringList cancelled;
    QStringList resumed;
    QStringList deleted;
    int configureCount = 0;
    bool refuseEnqueue = false;
    DownloaderConfig config;

    void configure(const DownloaderConfig& c) override
    {
        ++configureCount;
        config = c;
    }
    QString newTaskId() override { return QStringLiteral("task-%1").arg(++m_nextId); }
    bool enqueue(const DownloaderTask& task) override
    {
        if (refuseEnqueue) {
            return false;
        }
        records.push_back(DownloaderTaskRecord{task, DownloaderTaskStatus::enqueued, 0.0});
        return true;
    }
    bool resume(const QString& taskId) override
    {
        resumed.append(taskId);
        return find(taskId) != nullptr;
    }
    QCoro::Task<bool> cancelTaskWithId(QString taskId) override
    {
        cancelled.append(taskId);
        if (find(taskId) != nullptr) {
            setStatus(taskId, DownloaderTaskStatus::canceled);
            co_return true;
        }
        co_return false;
    }
    std::vector<DownloaderTask> allTasks() const override
    {
        std::vector<DownloaderTask> out;
        for (const auto& r : records) {
            if (!isFinalDownloaderStatus(r.status)) {
                out.push_back(r.task);
            }
        }
        return out;
    }
    std::vector<DownloaderTaskRecord> allTaskRecords() const override { return records; }
    void deleteRecord(const QString& taskId) override
    {
        deleted.append(taskId);
        std::erase_if(records, [&](const DownloaderTaskRecord& r) { return r.task.taskId == taskId; });
    }

    // Moves a task on and reports it, as the real downloader would.
    void setStatus(const QString& taskId, DownloaderTaskStatus status)
    {
        if (DownloaderTaskRecord* r = find(taskId)) {
            r->status = status;
            r->progress = status == DownloaderTaskStatus::complete ? 1.0 : r->progress;
        }
        Q_EMIT statusUpdate(taskId, status);
    }
    void setProgress(const QString& taskId, double progress)
    {
        if (DownloaderTaskRecord* r = find(taskId)) {
            r->progress = progress;
        }
        Q_EMIT progressUpdate(taskId, progress);
    }
    DownloaderTaskRecord* find(const QString& taskId)
    {
        const auto it = std::find_if(records.begin(), records.end(), [&](const DownloaderTaskRecord& r) { return r.task.taskId == taskId; });
        return it == records.end() ? nullptr : &*it;
    }

private:
    int m_nextId = 0;
};

} // namespace qm::test
