#pragma once

#include "core/database/database.h"
#include "core/utils/clock.h"
#include "domain/logbook/logbook_entry.h"

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace qm {

class UserDataDatabase;

// Whose logbook rows a read saw and the revision of logbook_cache at the time (bumped by every
// write to its rows).
struct LogbookRevisionMark {
    QString owner;
    qint64 revision = 0;
    bool operator==(const LogbookRevisionMark&) const = default;
};

struct LogbookSnapshot {
    LogbookRevisionMark mark;
    std::vector<LogbookEntry> entries;
};

// The pilot's logbook entries (`logbook_cache`; rows: id, convex_id, client_id, data_json,
// sync_state, updated_at, synced_at). An entry made here keeps the local id it was created under
// as client_id after the backend answers with its own; a deleted entry the backend has stays as a
// tombstone until its delete is sent.
class LogbookStore {
public:
    // Imported entries are queued in batches of this many.
    static constexpr int kBatchSize = 400;

    LogbookStore(UserDataDatabase& database, Clock& clock);

    QCoro::Task<void> saveLogbookEntryWithQueuedOp(QJsonObject args, QString entityId, LogbookEntry entry, QString operation);
    QCoro::Task<void> deleteLogbookEntryLocal(QString id);
    // By its id, its backend id or the local id it was created under (an editor opened before the
    // entry synced still finds it).
    QCoro::Task<std::optional<LogbookEntry>> getCachedLogbookEntryById(QString id);
    QCoro::Task<std::vector<LogbookEntry>> getMergedLogbookEntries();
    // The merged list with the mark it was read at, or none when the mark is still `since` (the
    // same pilot, no write since): the poll's one-row check instead of a read of every entry.
    QCoro::Task<std::optional<LogbookSnapshot>> getMergedLogbookEntriesIfChanged(std::optional<LogbookRevisionMark> since);
    // The backend's list replaces the synced rows; rows equal to what is stored are left as they
    // are, so a refresh that brings nothing new writes nothing (and leaves the revision).
    QCoro::Task<void> cacheLogbookEntries(std::vector<QJsonObject> entries);
    QCoro::Task<void> importLogbookEntriesWithQueuedOps(std::vector<QJsonObject> entries);
    QCoro::Task<std::vector<Row>> getLogbookRowsBySyncStates(QStringList states);
    // Whoever is signed in now.
    QCoro::Task<std::vector<Row>> getLogbookRowsByIds(QStringList ids);

    // Written back by the sync handlers, on the row of the given id whoever is signed in now.
    QCoro::Task<void> markLogbookEntrySynced(QString localId, QString serverId, std::optional<qint64> processingQueueId);
    QCoro::Task<void> markLogbookEntriesSynced(std::vector<std::pair<QString, QString>> answered, std::optional<qint64> processingQueueId);
    QCoro::Task<void> purgeLogbookEntry(QString id);

    // The rows and their batch operations in one transaction on the given connection, so that an
    // import can be stored by a worker thread on a connection of its own.
    static void insertImportedRows(Database& db, const QString& owner, const std::vector<QJsonObject>& entries, qint64 now);
    // An imported row with its stored text already written, in UTF-8.
    struct ImportedRow {
        QString id;
        QByteArray dataJson;
    };
    static void insertImportedRows(Database& db, const QString& owner, const std::vector<ImportedRow>& rows, qint64 now);
    // Whether an imported row's id may already be stored (it then replaces that row), or is
    // fresh (a stored one fails the insert).
    enum class ImportedIds { mayBeStored, fresh };
    static void insertImportedRows(Database& db, const QString& owner, const std::vector<ImportedRow>& rows, qint64 now, ImportedIds ids);
    // The backend's list stored over the synced rows in one transaction on the given connection;
    // answers how many rows it wrote.
    static int storeBackendEntries(Database& db, const QString& owner, const std::vector<QJsonObject>& entries, qint64 now);

private:
    static std::vector<LogbookEntry> readMergedEntries(Database& db, const QString& owner, const Clock& clock);
    static qint64 logbookRevision(Database& db);
    static void insertPendingRow(Database& db, const QString& owner, const LogbookEntry& entry, qint64 now);

    UserDataDatabase& m_database;
    Clock& m_clock;
};

} // namespace qm
