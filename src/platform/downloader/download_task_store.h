#pragma once

#include "platform/downloader/background_downloader.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class Database;

// The background downloader's task records in a small SQLite file of our own, so that tasks,
// their names, kinds, metadata and expected digests outlive the process. A path of ":memory:"
// keeps them in memory only. Throws DatabaseError when the file cannot be opened or written.
class DownloadTaskStore {
public:
    explicit DownloadTaskStore(QString path);
    ~DownloadTaskStore();
    DownloadTaskStore(const DownloadTaskStore&) = delete;
    DownloadTaskStore& operator=(const DownloadTaskStore&) = delete;

    void insert(const DownloaderTaskRecord& record);
    void updateStatus(const QString& taskId, DownloaderTaskStatus status, double progress);
    std::optional<DownloaderTaskRecord> find(const QString& taskId);
    std::vector<DownloaderTaskRecord> all();
    void remove(const QString& taskId);

private:
    Database& db();

    QString m_path;
    std::unique_ptr<Database> m_db;
};

} // namespace qm
