#include "data/sync/logbook_store.h"

#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "core/utils/run_in_worker.h"
#include "data/sync/local_id.h"
#include "data/sync/sync_operation.h"
#include "data/sync/sync_queue_store.h"
#include "data/sync/user_data_database.h"
#include "data/sync/user_data_rows.h"
#include "data/sync/user_data_schema.h"
#include "domain/common/lenient_json.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace qm {
namespace {

// An id JSON writes as it is, between quotes.
bool plainJsonId(const QString& id)
{
    // Every character tested, none skipped after a refused one: a loop the compiler runs several
    // characters a step, for the 430,000 characters of an import's ids.
    const auto* const chars = reinterpret_cast<const char16_t*>(id.constData());
    bool plain = true;
    for (qsizetype i = 0; i < id.size(); ++i) {
        const char16_t u = chars[i];
        // A letter of either case: bit 5 set makes it lower case, and nothing else in a..z.
        const bool letter = static_cast<char16_t>((u | 0x20) - u'a') < 26;
        const bool digit = static_cast<char16_t>(u - u'0') < 10;
        plain &= letter || digit || u == u'_' || u == u'-';
    }
    return plain;
}

// A queued batch's payload, {"ids":[...]}, as QJsonDocument writes it: written directly when
// every id is plain (as an import's are), a QJsonArray of thousands of ids costing more than
// their inserts.
QString batchIdsText(const QStringList& ids)
{
    if (!std::all_of(ids.begin(), ids.end(), plainJsonId)) {
        return user_data_rows::jsonText(QJsonObject{{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}});
    }
    qsizetype size = 10;
    for (const QString& id : ids) {
        size += id.size() + 3;
    }
    QString text;
    text.reserve(size);
    text.append(QLatin1StringView("{\"ids\":["));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        text.append(QLatin1StringView(i == 0 ? "\"" : ",\"")).append(ids[i]).append(QLatin1Char('"'));
    }
    text.append(QLatin1StringView("]}"));
    return text;
}

} // namespace

LogbookStore::LogbookStore(UserDataDatabase& database, Clock& clock) : m_database(database), m_clock(clock) {}

void LogbookStore::insertPendingRow(Database& db, const QString& owner, const LogbookEntry& entry, qint64 now)
{
    const bool local = isLocalId(entry.id);
    // An entry edited after its re-keying keeps the local id it was created under.
    const auto existing = db.queryOne(QStringLiteral("SELECT client_id FROM logbook_cache WHERE id = ?"), {entry.id});
    const SqlValue clientId = local ? SqlValue(entry.id) : (existing ? existing->value(QStringLiteral("client_id")) : SqlValue());
    db.execute(QStringLiteral("INSERT OR REPLACE INTO logbook_cache (%1, owner_id) VALUES (?, ?, ?, ?, 'pending', ?, NULL, ?)").arg(user_data_rows::kLogbookColumns),
               {entry.id, local ? SqlValue() : SqlValue(entry.id), clientId, user_data_rows::jsonText(entry.toJson()), now, owner});
}

QCoro::Task<void> LogbookStore::saveLogbookEntryWithQueuedOp(QJsonObject args, QString entityId, LogbookEntry entry, QString operation)
{
    if (entry.id.isEmpty()) {
        throw std::invalid_argument("UserDataCache: a logbook entry without an id cannot be stored");
    }
    Database* db = co_await m_database.userDatabase();
    const qint64 now = m_clock.nowMs();
    const QString owner = *m_database.currentUser();
    db->transaction([&] {
        insertPendingRow(*db, owner, entry, now);
        SyncQueueStore::insertRow(*db, owner, sync_entity::logbook, entityId, operation, args, now);
    });
    AppLogger::debug(user_data_rows::kLogSource, QStringLiteral("Saved logbook row + queued %1 for %2").arg(operation, entityId));
    m_database.notifyQueueChanged();
}

QCoro::Task<void> LogbookStore::deleteLogbookEntryLocal(QString id)
{
    Database* db = co_await m_database.userDatabase();
    const qint64 now = m_clock.nowMs();
    const QString owner = *m_database.currentUser();
    db->transaction([&] {
        const auto rows = db->query(QStringLiteral("SELECT id, convex_id FROM logbook_cache WHERE (id = ? OR convex_id = ? OR client_id = ?) "
                                                   "AND owner_id = ?"),
                                    {id, id, id, owner});
        for (const Row& row : rows) {
            const QString rowId = row.text(QStringLiteral("id"));
            if (row.isNull(QStringLiteral("convex_id"))) {
                // The backend never had it.
                db->execute(QStringLiteral("DELETE FROM logbook_cache WHERE id = ?"), {rowId});
            } else {
                db->execute(QStringLiteral("UPDATE logbook_cache SET sync_state = 'pending_delete', updated_at = ? WHERE id = ?"), {now, rowId});
            }
            db->execute(QStringLiteral("DELETE FROM sync_queue WHERE entity_type = ? AND entity_id = ? AND operation <> 'delete'"),
                        {sync_entity::logbook, rowId});
        }
        db->execute(QStringLiteral("DELETE FROM sync_queue WHERE entity_type = ? AND entity_id = ?"), {sync_entity::logbook, id});
        SyncQueueStore::insertRow(*db, owner, sync_entity::logbook, id, sync_op::remove, std::nullopt, now);
    });
    AppLogger::debug(user_data_rows::kLogSource, QStringLiteral("Deleted logbook entry %1 (delete queued)").arg(id));
    m_database.notifyQueueChanged();
}

QCoro::Task<std::optional<LogbookEntry>> LogbookStore::getCachedLogbookEntryById(QString id)
{
    Database* db = co_await m_database.userDatabase();
    const auto row = db->queryOne(QStringLiteral("SELECT data_json FROM logbook_cache WHERE (id = ? OR convex_id = ? OR client_id = ?) "
                                                 "AND sync_state <> 'pending_delete' AND owner_id = ? ORDER BY rowid LIMIT 1"),
                                  {id, id, id, *m_database.currentUser()});
    if (!row) {
        co_return std::nullopt;
    }
    co_return LogbookEntry::fromJson(user_data_rows::parseObject(row->text(QStringLiteral("data_json")), QStringLiteral("logbook_cache row ") + id), m_clock);
}

QCoro::Task<std::vector<LogbookEntry>> LogbookStore::getMergedLogbookEntries()
{
    Database* db = co_await m_database.userDatabase();
    co_return readMergedEntries(*db, *m_database.currentUser(), m_clock);
}

QCoro::Task<std::optional<LogbookSnapshot>> LogbookStore::getMergedLogbookEntriesIfChanged(std::optional<LogbookRevisionMark> since)
{
    Database* db = co_await m_database.userDatabase();
    const QString owner = *m_database.currentUser();
    if (since && *since == LogbookRevisionMark{owner, logbookRevision(*db)}) {
        co_return std::optional<LogbookSnapshot>();
    }
    // Reading and parsing thousands of rows would stall the UI thread: a worker reads them on a
    // connection of its own, the mark and the rows in one read transaction so that no write can
    // slip in between.
    const QString path = m_database.databasePath();
    const qint64 now = m_clock.nowMs();
    auto work = [path, owner, now] {
        std::unique_ptr<Database> reader = Database::open(path, Database::OpenMode::readOnly);
        const ManualClock clock(now);
        return reader->transaction([&] {
            const LogbookRevisionMark mark{owner, logbookRevision(*reader)};
            return LogbookSnapshot{mark, readMergedEntries(*reader, owner, clock)};
        });
    };
    QCoro::Task<LogbookSnapshot> reading = runInWorker(std::move(work));
    LogbookSnapshot snapshot = co_await std::move(reading);
    co_return std::optional<LogbookSnapshot>(std::move(snapshot));
}

qint64 LogbookStore::logbookRevision(Database& db)
{
    const auto row = db.queryOne(QStringLiteral("SELECT value FROM logbook_revision WHERE id = 1"));
    return row ? row->optInteger(QStringLiteral("value")).value_or(0) : 0;
}

std::vector<LogbookEntry> LogbookStore::readMergedEntries(Database& db, const QString& owner, const Clock& clock)
{
    const auto rows = db.query(QStringLiteral("SELECT %1 FROM logbook_cache WHERE owner_id = ? ORDER BY rowid").arg(user_data_rows::kLogbookColumns), {owner});
    QSet<QString> pendingIds;
    for (const Row& row : rows) {
        if (row.optText(QStringLiteral("sync_state")) == user_data_rows::kPending) {
            pendingIds.insert(row.text(QStringLiteral("id")));
        }
    }
    std::vector<LogbookEntry> entries;
    entries.reserve(rows.size());
    for (const Row& row : rows) {
        const QString state = row.optText(QStringLiteral("sync_state")).value_or(user_data_rows::kSynced);
        if (state == user_data_rows::kPendingDelete) {
            continue;
        }
        // The pending local row stands for the same entry.
        const auto clientId = row.optText(QStringLiteral("client_id"));
        if (state == user_data_rows::kSynced && clientId && pendingIds.contains(*clientId)) {
            continue;
        }
        const QString id = row.text(QStringLiteral("id"));
        entries.push_back(LogbookEntry::fromJson(user_data_rows::parseObject(row.text(QStringLiteral("data_json")), QStringLiteral("logbook_cache row ") + id), clock));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const LogbookEntry& a, const LogbookEntry& b) {
        if (a.date != b.date) {
            return a.date > b.date;
        }
        return a.createdAt > b.createdAt;
    });
    return entries;
}

QCoro::Task<void> LogbookStore::cacheLogbookEntries(std::vector<QJsonObject> entries)
{
    // Opens (or upgrades) the file here first, so that the worker finds the schema in place.
    co_await m_database.userDatabase();
    const QString path = m_database.databasePath();
    const qint64 now = m_clock.nowMs();
    const QString owner = *m_database.currentUser();
    const std::size_t count = entries.size();
    // The backend's whole list arrives every few seconds: comparing thousands of rows on the UI
    // thread would stall it each time, so a worker does it on a connection of its own.
    auto work = [path, owner, now, entries = std::move(entries)] {
        std::unique_ptr<Database> db = Database::open(path);
        return storeBackendEntries(*db, owner, entries, now);
    };
    QCoro::Task<int> storing = runInWorker(std::move(work));
    const int written = co_await std::move(storing);
    AppLogger::debug(user_data_rows::kLogSource, QStringLiteral("Cached %1 logbook entries").arg(count));
    if (written > 0) {
        AppLogger::debug(user_data_rows::kLogSource, QStringLiteral("Logbook refresh wrote %1 row(s)").arg(written));
    }
}

int LogbookStore::storeBackendEntries(Database& db, const QString& owner, const std::vector<QJsonObject>& entries, qint64 now)
{
    // Missing times in the backend's rows read as the moment the refresh began.
    const ManualClock clock(now);
    int written = 0;
    // Immediate: no local save can slip in between reading the stored rows and writing over them.
    db.transaction([&] {
        QSet<QString> tombstoneKeys;
        // The stored synced rows by id: their client id and JSON, to leave equal rows untouched.
        QHash<QString, std::pair<std::optional<QString>, QString>> synced;
        for (const Row& row : db.query(QStringLiteral("SELECT id, convex_id, client_id, data_json, sync_state FROM logbook_cache WHERE owner_id = ? "
                                                       "AND sync_state IN ('pending_delete', 'synced')"),
                                        {owner})) {
            if (row.optText(QStringLiteral("sync_state")) == user_data_rows::kSynced) {
                synced.insert(row.text(QStringLiteral("id")), {row.optText(QStringLiteral("client_id")), row.text(QStringLiteral("data_json"))});
                continue;
            }
            for (const QString& column : {QStringLiteral("id"), QStringLiteral("convex_id"), QStringLiteral("client_id")}) {
                if (const auto key = row.optText(column)) {
                    tombstoneKeys.insert(*key);
                }
            }
        }
        QSet<QString> kept;
        std::vector<std::pair<QString, std::pair<std::optional<QString>, QString>>> toStore;
        for (const QJsonObject& object : entries) {
            const LogbookEntry entry = LogbookEntry::fromJson(object, clock);
            const auto clientId = lenient_json::asText(object.value(QStringLiteral("clientId")));
            if (entry.id.isEmpty() || tombstoneKeys.contains(entry.id) || (clientId && tombstoneKeys.contains(*clientId))) {
                continue;
            }
            // The first of an id the backend lists twice stands.
            if (kept.contains(entry.id)) {
                continue;
            }
            kept.insert(entry.id);
            QJsonObject row = entry.toJson();
            // The list leaves tracks out and only says which entries have one: the mark is kept
            // with the row, so the track can still be found (and fetched) after a restart.
            if (entry.hasTrack && !entry.trackJson) {
                row.insert(QStringLiteral("hasTrack"), true);
            }
            QString json = user_data_rows::jsonText(row);
            const auto stored = synced.constFind(entry.id);
            if (stored != synced.constEnd() && stored->first == clientId && stored->second == json) {
                continue;
            }
            toStore.push_back({entry.id, {clientId, std::move(json)}});
        }
        for (auto it = synced.constBegin(); it != synced.constEnd(); ++it) {
            if (!kept.contains(it.key())) {
                db.execute(QStringLiteral("DELETE FROM logbook_cache WHERE id = ? AND sync_state = 'synced' AND owner_id = ?"), {it.key(), owner});
                ++written;
            }
        }
        for (const auto& [id, row] : toStore) {
            if (synced.contains(id)) {
                db.execute(QStringLiteral("UPDATE logbook_cache SET client_id = ?, data_json = ?, updated_at = ?, synced_at = ? WHERE id = ?"),
                            {row.first ? SqlValue(*row.first) : SqlValue(), row.second, now, now, id});
            } else {
                // A pending local version of the entry wins.
                db.execute(QStringLiteral("INSERT OR IGNORE INTO logbook_cache (%1, owner_id) VALUES (?, ?, ?, ?, 'synced', ?, ?, ?)").arg(user_data_rows::kLogbookColumns),
                            {id, id, row.first ? SqlValue(*row.first) : SqlValue(), row.second, now, now, owner});
            }
            ++written;
        }
    }, Database::TransactionKind::immediate);
    return written;
}

QCoro::Task<void> LogbookStore::importLogbookEntriesWithQueuedOps(std::vector<QJsonObject> entries)
{
    Database* db = co_await m_database.userDatabase();
    insertImportedRows(*db, *m_database.currentUser(), entries, m_clock.nowMs());
    m_database.notifyQueueChanged();
}

void LogbookStore::insertImportedRows(Database& db, const QString& owner, const std::vector<QJsonObject>& entries, qint64 now)
{
    std::vector<ImportedRow> rows;
    rows.reserve(entries.size());
    for (const QJsonObject& object : entries) {
        QString id = lenient_json::asText(object.value(QStringLiteral("id"))).value_or(QString());
        if (id.isEmpty()) {
            throw std::invalid_argument("UserDataCache: an imported logbook entry has no id");
        }
        rows.push_back({std::move(id), user_data_rows::jsonText(object).toUtf8()});
    }
    insertImportedRows(db, owner, rows, now);
}

void LogbookStore::insertImportedRows(Database& db, const QString& owner, const std::vector<ImportedRow>& rows, qint64 now)
{
    insertImportedRows(db, owner, rows, now, ImportedIds::mayBeStored);
}

void LogbookStore::insertImportedRows(Database& db, const QString& owner, const std::vector<ImportedRow>& rows, qint64 now, ImportedIds ids)
{
    for (const ImportedRow& row : rows) {
        if (row.id.isEmpty()) {
            throw std::invalid_argument("UserDataCache: an imported logbook entry has no id");
        }
    }
    // A fresh id is never stored yet: a plain insert then, which also costs less than one that
    // first looks for a row to replace, and would fail the import rather than overwrite a flight.
    // OR FAIL rather than the default ABORT: a failed row fails the whole transaction all the
    // same (it is rolled back), and SQLite then keeps no statement journal, which for each
    // statement of many rows copies out the pages it changes, to undo only that statement:
    // twice the bytes of the rows themselves, written to a temporary file.
    // Many rows a statement: thousands of single-row statements cost more than their inserts.
    // ?1 is the time and ?2 the owner; each row then binds its id and its text. The text's UTF-8
    // bytes are bound as they are, as a blob that the statement stores as the text they spell
    // (in a file of UTF-8 texts, as this system makes them; in any other the text is bound).
    const bool utf8File = db.queryOne(QStringLiteral("PRAGMA encoding"))->text(QStringLiteral("encoding")) == QLatin1StringView("UTF-8");
    const auto insertSql = [ids](qsizetype count) {
        QString sql = QStringLiteral("%1 INTO logbook_cache (%2, owner_id) VALUES ")
                          .arg(ids == ImportedIds::fresh ? QStringLiteral("INSERT OR FAIL") : QStringLiteral("INSERT OR REPLACE"),
                               user_data_rows::kLogbookColumns);
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype id = 3 + 2 * i;
            sql += QStringLiteral("%1(?%2, NULL, ?%2, CAST(?%3 AS TEXT), 'pending', ?1, NULL, ?2)")
                       .arg(i == 0 ? QString() : QStringLiteral(", "))
                       .arg(id)
                       .arg(id + 1);
        }
        return sql;
    };
    constexpr qsizetype kRowsPerInsert = 100;
    db.transaction([&] {
        UserDataSchema::writeLogbookAsOneChange(db, [&] {
            const qsizetype count = static_cast<qsizetype>(rows.size());
            const QString manyRows = count >= kRowsPerInsert ? insertSql(kRowsPerInsert) : QString();
            const QString oneRow = insertSql(1);
            SqlParams params;
            params.reserve(2 + 2 * kRowsPerInsert);
            for (qsizetype start = 0; start < count;) {
                const qsizetype take = count - start >= kRowsPerInsert ? kRowsPerInsert : 1;
                params.clear();
                params.push_back(now);
                params.push_back(owner);
                for (qsizetype i = start; i < start + take; ++i) {
                    params.push_back(rows[static_cast<std::size_t>(i)].id);
                    const QByteArray& text = rows[static_cast<std::size_t>(i)].dataJson;
                    params.push_back(utf8File ? SqlValue(text) : SqlValue(QString::fromUtf8(text)));
                }
                db.execute(take == kRowsPerInsert ? manyRows : oneRow, params);
                start += take;
            }
        });
        QStringList stored;
        stored.reserve(static_cast<qsizetype>(rows.size()));
        for (const ImportedRow& row : rows) {
            stored.append(row.id);
        }
        for (qsizetype start = 0; start < stored.size(); start += kBatchSize) {
            // Plain inserts: two imports in the same millisecond keep both sets of batches.
            db.execute(QStringLiteral("INSERT INTO sync_queue (entity_type, entity_id, operation, data_json, created_at, owner_id) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {sync_entity::logbookBatch, QStringLiteral("batch_%1_%2").arg(now).arg(start), sync_op::import,
                        batchIdsText(stored.mid(start, kBatchSize)), now, owner});
        }
    });
    AppLogger::debug(user_data_rows::kLogSource, QStringLiteral("Imported %1 logbook entries (queued in batches of %2)").arg(rows.size()).arg(kBatchSize));
}

QCoro::Task<std::vector<Row>> LogbookStore::getLogbookRowsBySyncStates(QStringList states)
{
    Database* db = co_await m_database.userDatabase();
    if (states.isEmpty()) {
        co_return std::vector<Row>{};
    }
    SqlParams params;
    for (const QString& state : states) {
        params.push_back(state);
    }
    params.push_back(*m_database.currentUser());
    co_return db->query(QStringLiteral("SELECT %1 FROM logbook_cache WHERE sync_state IN (%2) AND owner_id = ? ORDER BY rowid")
                            .arg(user_data_rows::kLogbookColumns, user_data_rows::placeholders(static_cast<int>(states.size()))),
                        params);
}

QCoro::Task<std::vector<Row>> LogbookStore::getLogbookRowsByIds(QStringList ids)
{
    std::vector<Row> rows;
    if (ids.isEmpty()) {
        co_return rows;
    }
    Database* db = co_await m_database.database();
    // In slices well below SQLite's limit on bound parameters.
    constexpr qsizetype kSlice = 500;
    for (qsizetype start = 0; start < ids.size(); start += kSlice) {
        const QStringList slice = ids.mid(start, kSlice);
        SqlParams params(slice.begin(), slice.end());
        for (Row& row : db->query(QStringLiteral("SELECT %1 FROM logbook_cache WHERE id IN (%2) ORDER BY rowid")
                                      .arg(user_data_rows::kLogbookColumns, user_data_rows::placeholders(static_cast<int>(slice.size()))),
                                  params)) {
            rows.push_back(std::move(row));
        }
    }
    co_return rows;
}

QCoro::Task<void> LogbookStore::markLogbookEntrySynced(QString localId, QString serverId, std::optional<qint64> processingQueueId)
{
    std::vector<std::pair<QString, QString>> answered{{std::move(localId), std::move(serverId)}};
    co_await markLogbookEntriesSynced(std::move(answered), processingQueueId);
}

QCoro::Task<void> LogbookStore::markLogbookEntriesSynced(std::vector<std::pair<QString, QString>> answered,
                                                          std::optional<qint64> processingQueueId)
{
    Database* db = co_await m_database.database();
    const qint64 now = m_clock.nowMs();
    const qint64 processing = processingQueueId.value_or(0);
    QStringList marked;
    db->transaction([&] {
        for (const auto& [localId, serverId] : answered) {
            if (localId != serverId) {
                SyncQueueStore::retargetQueuedOperations(*db, sync_entity::logbook, localId, serverId, processing);
            }
            const auto row = db->queryOne(QStringLiteral("SELECT client_id, data_json, sync_state, owner_id FROM logbook_cache WHERE id = ?"), {localId});
            if (!row || row->optText(QStringLiteral("sync_state")) == user_data_rows::kPendingDelete) {
                continue;
            }
            QJsonObject data = user_data_rows::parseObject(row->text(QStringLiteral("data_json")), QStringLiteral("logbook_cache row ") + localId);
            data.insert(QStringLiteral("id"), serverId);
            const SqlValue clientId = isLocalId(localId) ? SqlValue(localId) : row->value(QStringLiteral("client_id"));
            // Saved again while this answer was on its way: the newer change is still queued.
            const bool stillQueued = SyncQueueStore::hasQueuedOperation(*db, sync_entity::logbook, serverId, processing);
            db->execute(QStringLiteral("DELETE FROM logbook_cache WHERE id = ?"), {localId});
            db->execute(QStringLiteral("INSERT OR REPLACE INTO logbook_cache (%1, owner_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)").arg(user_data_rows::kLogbookColumns),
                        {serverId, serverId, clientId, user_data_rows::jsonText(data), stillQueued ? user_data_rows::kPending : user_data_rows::kSynced, now,
                         stillQueued ? SqlValue() : SqlValue(now), row->value(QStringLiteral("owner_id"))});
            marked.append(QStringLiteral("Logbook entry %1 synced as %2").arg(localId, serverId));
        }
    });
    for (const QString& line : marked) {
        AppLogger::debug(user_data_rows::kLogSource, line);
    }
}

QCoro::Task<void> LogbookStore::purgeLogbookEntry(QString id)
{
    Database* db = co_await m_database.database();
    db->execute(QStringLiteral("DELETE FROM logbook_cache WHERE id = ? OR convex_id = ? OR client_id = ?"), {id, id, id});
}

} // namespace qm
