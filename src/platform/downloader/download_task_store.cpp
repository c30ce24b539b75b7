/*
 * Stores download tasks with their status and progress in a single SQLite table, one row per task
 * id. The database is opened by the first call that needs it, through db(), which the other
 * methods use for their statements. Records go in through insert() and come back through
 * taskRecordFromRow(), so a new field has to be added to the table, the insert and the row reader
 * together.
 */
#include "platform/downloader/download_task_store.h"

#include "core/database/database.h"
#include "core/database/open_versioned.h"
#include "core/database/row.h"

#include <QJsonDocument>

namespace qm {

namespace {

const VersionedSchema& downloadTaskSchema()
{
    static const VersionedSchema schema{
        1,
        [](Database& db) {
            // `seq` grows with each insert and gives all() its order. The UNIQUE on task_id is
            // what makes the "OR REPLACE" of insert() act on an existing task.
            db.executeScript(QStringLiteral(
                "CREATE TABLE download_tasks ("
                " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                " task_id TEXT NOT NULL UNIQUE,"
                " url TEXT NOT NULL,"
                " directory TEXT NOT NULL,"
                " filename TEXT NOT NULL,"
                " display_name TEXT NOT NULL,"
                " kind TEXT NOT NULL,"
                " metadata TEXT,"
                " expected_sha256 TEXT NOT NULL,"
                " expected_size INTEGER,"
                " retries INTEGER NOT NULL,"
                " status TEXT NOT NULL,"
                " progress REAL NOT NULL)"));
        },
        {},
        {}};
    return schema;
}

DownloaderTaskRecord taskRecordFromRow(const Row& row)
{
    DownloaderTaskRecord r;
    r.task.taskId = row.text(QStringLiteral("task_id"));
    r.task.url = row.text(QStringLiteral("url"));
    r.task.directory = row.text(QStringLiteral("directory"));
    r.task.filename = row.text(QStringLiteral("filename"));
    r.task.displayName = row.text(QStringLiteral("display_name"));
    r.task.kind = row.text(QStringLiteral("kind"));
    if (const auto metadata = row.optText(QStringLiteral("metadata"))) {
        const QJsonDocument doc = QJsonDocument::fromJson(metadata->toUtf8());
        // Text that is not a JSON object leaves the metadata unset, as if none had been stored.
        if (doc.isObject()) {
            r.task.metadata = doc.object();
        }
    }
    r.task.expectedSha256 = row.text(QStringLiteral("expected_sha256"));
    r.task.expectedSize = row.optInteger(QStringLiteral("expected_size"));
    r.task.retries = static_cast<int>(row.integer(QStringLiteral("retries")));
    // A status text this program does not know is read as failed, which is a final status, so the
    // task does not count as still in progress.
    r.status = enumFromStored<DownloaderTaskStatus>(row.text(QStringLiteral("status"))).value_or(DownloaderTaskStatus::failed);
    r.progress = row.real(QStringLiteral("progress"));
    return r;
}

} // namespace

DownloadTaskStore::DownloadTaskStore(QString path) : m_path(std::move(path)) {}

DownloadTaskStore::~DownloadTaskStore() = default;

Database& DownloadTaskStore::db()
{
    if (!m_db) {
        // An in-memory database does not go through openVersioned(), so its table is created by
        // hand just below.
        m_db = m_path == QStringLiteral(":memory:") ? Database::openInMemory() : openVersioned(m_path, downloadTaskSchema());
        if (m_path == QStringLiteral(":memory:")) {
            downloadTaskSchema().create(*m_db);
        }
    }
    return *m_db;
}

void DownloadTaskStore::insert(const DownloaderTaskRecord& r)
{
    const DownloaderTask& t = r.task;
    // Replacing deletes the old row and adds a new one with a fresh `seq`, so a task inserted
    // again moves to the end of all(). Use updateStatus() to change a task in place.
    db().execute(QStringLiteral("INSERT OR REPLACE INTO download_tasks (task_id, url, directory, filename, display_name, kind,"
                                " metadata, expected_sha256, expected_size, retries, status, progress)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {t.taskId, t.url, t.directory, t.filename, t.displayName, t.kind,
                  t.metadata ? SqlValue(QString::fromUtf8(QJsonDocument(*t.metadata).toJson(QJsonDocument::Compact))) : SqlValue(),
                  t.expectedSha256, t.expectedSize ? SqlValue(*t.expectedSize) : SqlValue(), static_cast<qint64>(t.retries),
                  storedText(r.status), r.progress});
}

void DownloadTaskStore::updateStatus(const QString& taskId, DownloaderTaskStatus status, double progress)
{
    // Touches only these two columns, so the task keeps its place in the order. An unknown id
    // matches no row and changes nothing.
    db().execute(QStringLiteral("UPDATE download_tasks SET status = ?, progress = ? WHERE task_id = ?"),
                 {storedText(status), progress, taskId});
}

std::optional<DownloaderTaskRecord> DownloadTaskStore::find(const QString& taskId)
{
    // task_id is unique, so there is at most one row to find.
    const std::optional<Row> row = db().queryOne(QStringLiteral("SELECT * FROM download_tasks WHERE task_id = ?"), {taskId});
    return row ? std::optional(taskRecordFromRow(*row)) : std::nullopt;
}

std::vector<DownloaderTaskRecord> DownloadTaskStore::all()
{
    std::vector<DownloaderTaskRecord> out;
    // Sorted by insertion, not by id or status; finished tasks are included.
    for (const Row& row : db().query(QStringLiteral("SELECT * FROM download_tasks ORDER BY seq"))) {
        out.push_back(taskRecordFromRow(row));
    }
    return out;
}

void DownloadTaskStore::remove(const QString& taskId)
{
    // Deletes the record alone; files on disk are not touched here. An unknown id deletes nothing.
    db().execute(QStringLiteral("DELETE FROM download_tasks WHERE task_id = ?"), {taskId});
}

} // namespace qm
