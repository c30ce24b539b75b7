// The logbook operations of UserDataCache.

#include "data/sync/user_data_cache.h"

#include "data/sync/user_data_cache_internal.h"
#include "domain/common/lenient_json.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace qm {

using namespace user_data_internal;

// Writes the entry as a pending row and replaces a row with the same id. It opens no transaction
// itself; the caller runs it inside one, together with the insert of the queue row.
void UserDataCache::insertPendingLogbookRow(Database& db, const QString& owner, const LogbookEntry& entry, qint64 now)
{
    const bool local = isLocalId(entry.id);
    // An entry edited after its re-keying keeps the local id it was created under.
    const auto existing = db.queryOne(QStringLiteral("SELECT client_id FROM logbook_cache WHERE id = ?"), {entry.id});
    // An entry created as "L1" gets client_id "L1". Once re-keyed to "S1" and edited, it reads
    // "L1" back from its old row. A server entry without a row here gets NULL. The lookup has to
    // come before the insert, which replaces the old row.
    const SqlValue clientId = local ? SqlValue(entry.id) : (existing ? existing->value(QStringLiteral("client_id")) : SqlValue());
    // convex_id stays NULL for a local id. deleteLogbookEntryLocal relies on this to tell entries
    // the backend never had from those it must be told about.
    db.execute(QStringLiteral("INSERT OR REPLACE INTO logbook_cache (%1, owner_id) VALUES (?, ?, ?, ?, 'pending', ?, NULL, ?)").arg(kLogbookColumns),
               {entry.id, local ? SqlValue() : SqlValue(entry.id), clientId, jsonText(entry.toJson()), now, owner});
}

// Nothing checks that entityId matches entry.id. They have to agree, because a later delete looks
// for queued operations under the row's id.
QCoro::Task<void> UserDataCache::saveLogbookEntryWithQueuedOp(QJsonObject args, QString entityId, LogbookEntry entry, QString operation)
{
    // Checked before the database is touched. Since this is a coroutine, the exception reaches the
    // caller when the task is awaited.
    if (entry.id.isEmpty()) {
        throw std::invalid_argument("UserDataCache: a logbook entry without an id cannot be stored");
    }
    Database* db = co_await userDatabase();
    const qint64 now = m_clock->nowMs();
    // Read after the co_await, because another pilot may have become current while the coroutine
    // was suspended. Nothing suspends from here to the end of the transaction, so the row and the
    // queue entry get the same owner.
    const QString owner = *m_user;
    db->transaction([&] {
        insertPendingLogbookRow(*db, owner, entry, now);
        insertQueueRow(*db, owner, sync_entity::logbook, entityId, operation, args, now);
    });
    log(QStringLiteral("Saved logbook row + queued %1 for %2").arg(operation, entityId));
    // Sent after the transaction, so that a watcher that recounts finds the new row. If the
    // transaction throws, no signal is sent.
    Q_EMIT queueChanged();
}

// Removes or tombstones the matching rows, drops the saves queued for them and queues one delete
// under the id that was passed in, all in one transaction.
QCoro::Task<void> UserDataCache::deleteLogbookEntryLocal(QString id)
{
    Database* db = co_await userDatabase();
    const qint64 now = m_clock->nowMs();
    const QString owner = *m_user;
    db->transaction([&] {
        // The id may be local or from the server. One entry can also have two rows, a synced "S1"
        // with client_id "L1" and a pending "L1"; a call with "L1" finds both.
        const auto rows = db->query(QStringLiteral("SELECT id, convex_id FROM logbook_cache WHERE (id = ? OR convex_id = ? OR client_id = ?) "
                                                   "AND owner_id = ?"),
                                    {id, id, id, owner});
        for (const Row& row : rows) {
            const QString rowId = row.text(QStringLiteral("id"));
            if (row.isNull(QStringLiteral("convex_id"))) {
                // The backend never had it.
                db->execute(QStringLiteral("DELETE FROM logbook_cache WHERE id = ?"), {rowId});
            } else {
                // The row stays as a tombstone. cacheLogbookEntries reads it to keep a server list
                // from bringing the entry back, and purgeLogbookEntry can remove it later.
                db->execute(QStringLiteral("UPDATE logbook_cache SET sync_state = 'pending_delete', updated_at = ? WHERE id = ?"), {now, rowId});
            }
            // A queued create or update must not be sent after the delete. A delete already queued
            // under the row's own id is kept.
            db->execute(QStringLiteral("DELETE FROM sync_queue WHERE entity_type = ? AND entity_id = ? AND operation <> 'delete'"),
                        {sync_entity::logbook, rowId});
        }
        // Clears older deletes under this id as well, so the insert below does not add a second
        // one.
        db->execute(QStringLiteral("DELETE FROM sync_queue WHERE entity_type = ? AND entity_id = ?"), {sync_entity::logbook, id});
        // Queued whatever the loop found, also when no row matched.
        insertQueueRow(*db, owner, sync_entity::logbook, id, sync_op::remove, std::nullopt, now);
    });
    log(QStringLiteral("Deleted logbook entry %1 (delete queued)").arg(id));
    Q_EMIT queueChanged();
}

QCoro::Task<std::optional<LogbookEntry>> UserDataCache::getCachedLogbookEntryById(QString id)
{
    Database* db = co_await userDatabase();
    // client_id is not searched: an entry re-keyed from "L1" to "S1" is found as "S1" only.
    // Tombstones are left out, and the lowest rowid wins if two rows match.
    const auto row = db->queryOne(QStringLiteral("SELECT data_json FROM logbook_cache WHERE (id = ? OR convex_id = ?) "
                                                 "AND sync_state <> 'pending_delete' AND owner_id = ? ORDER BY rowid LIMIT 1"),
                                  {id, id, *m_user});
    if (!row) {
        co_return std::nullopt;
    }
    co_return LogbookEntry::fromJson(parseObject(row->text(QStringLiteral("data_json")), QStringLiteral("logbook_cache row ") + id), *m_clock);
}

QCoro::Task<std::vector<LogbookEntry>> UserDataCache::getMergedLogbookEntries()
{
    Database* db = co_await userDatabase();
    const auto rows = db->query(QStringLiteral("SELECT %1 FROM logbook_cache WHERE owner_id = ? ORDER BY rowid").arg(kLogbookColumns), {*m_user});
    // Collected in a pass of its own, because a pending row may come after the synced row it
    // hides.
    QSet<QString> pendingIds;
    for (const Row& row : rows) {
        if (row.optText(QStringLiteral("sync_state")) == kPending) {
            pendingIds.insert(row.text(QStringLiteral("id")));
        }
    }
    std::vector<LogbookEntry> entries;
    for (const Row& row : rows) {
        // A row without a state counts as synced.
        const QString state = row.optText(QStringLiteral("sync_state")).value_or(kSynced);
        if (state == kPendingDelete) {
            continue;
        }
        // The pending local row stands for the same entry.
        const auto clientId = row.optText(QStringLiteral("client_id"));
        // With a synced "S1" whose client_id is "L1" and a pending "L1", only "L1" is listed.
        // Without the pending row, "S1" is shown.
        if (state == kSynced && clientId && pendingIds.contains(*clientId)) {
            continue;
        }
        const QString id = row.text(QStringLiteral("id"));
        entries.push_back(LogbookEntry::fromJson(parseObject(row.text(QStringLiteral("data_json")), QStringLiteral("logbook_cache row ") + id), *m_clock));
    }
    // Descending by date, then by createdAt. The stable sort leaves entries equal in both in rowid
    // order.
    std::stable_sort(entries.begin(), entries.end(), [](const LogbookEntry& a, const LogbookEntry& b) {
        if (a.date != b.date) {
            return a.date > b.date;
        }
        return a.createdAt > b.createdAt;
    });
    co_return entries;
}

// Replaces the pilot's synced rows with the server's list, so an entry missing from the list
// disappears and an empty list removes all synced rows. Pending rows and tombstones stay.
QCoro::Task<void> UserDataCache::cacheLogbookEntries(std::vector<QJsonObject> entries)
{
    Database* db = co_await userDatabase();
    const qint64 now = m_clock->nowMs();
    const QString owner = *m_user;
    db->transaction([&] {
        // All three ids of a tombstone are kept, since the server may name the deleted entry by
        // its own id or by clientId.
        QSet<QString> tombstoneKeys;
        for (const Row& row : db->query(QStringLiteral("SELECT id, convex_id, client_id FROM logbook_cache WHERE sync_state = 'pending_delete' "
                                                       "AND owner_id = ?"),
                                        {owner})) {
            for (const QString column : {QStringLiteral("id"), QStringLiteral("convex_id"), QStringLiteral("client_id")}) {
                if (const auto key = row.optText(column)) {
                    tombstoneKeys.insert(*key);
                }
            }
        }
        db->execute(QStringLiteral("DELETE FROM logbook_cache WHERE sync_state = 'synced' AND owner_id = ?"), {owner});
        for (const QJsonObject& object : entries) {
            const LogbookEntry entry = LogbookEntry::fromJson(object, *m_clock);
            const auto clientId = lenient_json::asText(object.value(QStringLiteral("clientId")));
            // An entry without an id is skipped and does not fail the whole list, unlike in
            // saveLogbookEntryWithQueuedOp.
            if (entry.id.isEmpty() || tombstoneKeys.contains(entry.id) || (clientId && tombstoneKeys.contains(*clientId))) {
                continue;
            }
            // A pending local version of the entry wins.
            db->execute(QStringLiteral("INSERT OR IGNORE INTO logbook_cache (%1, owner_id) VALUES (?, ?, ?, ?, 'synced', ?, ?, ?)").arg(kLogbookColumns),
                        {entry.id, entry.id, clientId, jsonText(entry.toJson()), now, now, owner});
        }
    });
    // Counts the entries received, including those skipped above.
    log(QStringLiteral("Cached %1 logbook entries").arg(entries.size()));
}

QCoro::Task<void> UserDataCache::importLogbookEntriesWithQueuedOps(std::vector<QJsonObject> entries)
{
    Database* db = co_await userDatabase();
    const qint64 now = m_clock->nowMs();
    const QString owner = *m_user;
    db->transaction([&] {
        QStringList ids;
        for (const QJsonObject& object : entries) {
            const QString id = lenient_json::asText(object.value(QStringLiteral("id"))).value_or(QString());
            // The exception leaves the transaction, so one entry without an id stops the whole
            // import and no part of it is kept.
            if (id.isEmpty()) {
                throw std::invalid_argument("UserDataCache: an imported logbook entry has no id");
            }
            // The id is stored as client_id too, and convex_id is NULL, as for any entry the
            // backend has not confirmed. The JSON is stored as it came, without a pass through
            // LogbookEntry.
            db->execute(QStringLiteral("INSERT OR REPLACE INTO logbook_cache (%1, owner_id) VALUES (?, NULL, ?, ?, 'pending', ?, NULL, ?)").arg(kLogbookColumns),
                        {id, id, jsonText(object), now, owner});
            ids.append(id);
        }
        // With 5 ids and a batch size of 2, the starts would be 0, 2 and 4 and the last batch
        // would hold one id, as mid() stops at the end of the list. The start is part of the
        // entity id, which keeps the batches of one import apart.
        for (qsizetype start = 0; start < ids.size(); start += kLogbookBatchSize) {
            const QStringList batch = ids.mid(start, kLogbookBatchSize);
            // The payload lists ids only; the entries themselves stay in their logbook_cache rows.
            const QJsonObject data{{QStringLiteral("ids"), QJsonArray::fromStringList(batch)}};
            // Plain inserts: two imports in the same millisecond keep both sets of batches.
            db->execute(QStringLiteral("INSERT INTO sync_queue (entity_type, entity_id, operation, data_json, created_at, owner_id) "
                                       "VALUES (?, ?, ?, ?, ?, ?)"),
                        {sync_entity::logbookBatch, QStringLiteral("batch_%1_%2").arg(now).arg(start), sync_op::import, jsonText(data), now, owner});
        }
    });
    log(QStringLiteral("Imported %1 logbook entries (queued in batches of %2)").arg(entries.size()).arg(kLogbookBatchSize));
    Q_EMIT queueChanged();
}

QCoro::Task<std::vector<Row>> UserDataCache::getLogbookRowsBySyncStates(QStringList states)
{
    Database* db = co_await userDatabase();
    if (states.isEmpty()) {
        co_return std::vector<Row>{};
    }
    SqlParams params;
    for (const QString& state : states) {
        params.push_back(state);
    }
    // The owner comes last because its placeholder follows the IN list: two states give "IN (?, ?)
    // AND owner_id = ?" and three parameters.
    params.push_back(*m_user);
    co_return db->query(QStringLiteral("SELECT %1 FROM logbook_cache WHERE sync_state IN (%2) AND owner_id = ? ORDER BY rowid")
                            .arg(kLogbookColumns, placeholders(static_cast<int>(states.size()))),
                        params);
}

QCoro::Task<std::vector<Row>> UserDataCache::getLogbookRowsByIds(QStringList ids)
{
    std::vector<Row> rows;
    if (ids.isEmpty()) {
        co_return rows;
    }
    // database() and not userDatabase(), and no owner in the query: a sync handler must find its
    // rows whoever is signed in.
    Database* db = co_await database();
    // In slices well below SQLite's limit on bound parameters.
    constexpr qsizetype kSlice = 500;
    // 1200 ids are read as 500, 500 and 200. Rows are in rowid order within a slice, not in the
    // order of the ids, and an id without a row is simply absent.
    for (qsizetype start = 0; start < ids.size(); start += kSlice) {
        const QStringList slice = ids.mid(start, kSlice);
        SqlParams params(slice.begin(), slice.end());
        for (Row& row : db->query(QStringLiteral("SELECT %1 FROM logbook_cache WHERE id IN (%2) ORDER BY rowid")
                                      .arg(kLogbookColumns, placeholders(static_cast<int>(slice.size()))),
                                  params)) {
            rows.push_back(std::move(row));
        }
    }
    co_return rows;
}

QCoro::Task<void> UserDataCache::markLogbookEntrySynced(QString localId, QString serverId, std::optional<qint64> processingQueueId)
{
    std::vector<std::pair<QString, QString>> answered{{std::move(localId), std::move(serverId)}};
    // Runs as a batch of one pair, so single answers and import answers follow the same rules.
    co_await markLogbookEntriesSynced(std::move(answered), processingQueueId);
}

QCoro::Task<void> UserDataCache::markLogbookEntriesSynced(std::vector<std::pair<QString, QString>> answered,
                                                          std::optional<qint64> processingQueueId)
{
    Database* db = co_await database();
    const qint64 now = m_clock->nowMs();
    // 0 stands in when no queue row is being answered.
    const qint64 processing = processingQueueId.value_or(0);
    QStringList marked;
    db->transaction([&] {
        for (const auto& [localId, serverId] : answered) {
            // Done before the row is looked up, so queued operations move to the server id even if
            // the row is gone or tombstoned. A delete queued under "L1" then names "S1".
            if (localId != serverId) {
                retargetQueuedOperations(*db, sync_entity::logbook, localId, serverId, processing);
            }
            const auto row = db->queryOne(QStringLiteral("SELECT client_id, data_json, sync_state, owner_id FROM logbook_cache WHERE id = ?"), {localId});
            // The entry was removed while the answer was on its way; writing it back would revive
            // it. The loop goes on with the next pair.
            if (!row || row->optText(QStringLiteral("sync_state")) == kPendingDelete) {
                continue;
            }
            QJsonObject data = parseObject(row->text(QStringLiteral("data_json")), QStringLiteral("logbook_cache row ") + localId);
            // Keeps the id inside the JSON equal to the row's new key, since readers build the
            // entry from the JSON.
            data.insert(QStringLiteral("id"), serverId);
            const SqlValue clientId = isLocalId(localId) ? SqlValue(localId) : row->value(QStringLiteral("client_id"));
            // Saved again while this answer was on its way: the newer change is still queued.
            const bool stillQueued = hasQueuedOperation(*db, sync_entity::logbook, serverId, processing);
            // The insert replaces a row with the server id only, so without this delete the entry
            // would remain under both "L1" and "S1".
            db->execute(QStringLiteral("DELETE FROM logbook_cache WHERE id = ?"), {localId});
            // Replaces a row already cached under the server id. The owner comes from the old row
            // and not from the current user, who may have changed. synced_at stays NULL while a
            // newer change is queued.
            db->execute(QStringLiteral("INSERT OR REPLACE INTO logbook_cache (%1, owner_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)").arg(kLogbookColumns),
                        {serverId, serverId, clientId, jsonText(data), stillQueued ? kPending : kSynced, now,
                         stillQueued ? SqlValue() : SqlValue(now), row->value(QStringLiteral("owner_id"))});
            marked.append(QStringLiteral("Logbook entry %1 synced as %2").arg(localId, serverId));
        }
    });
    // Logged after the transaction, so nothing is reported as synced if it throws.
    for (const QString& line : marked) {
        log(line);
    }
}

// Deletes the row under whichever of its ids is given, regardless of owner or state. Queued
// operations are not touched.
QCoro::Task<void> UserDataCache::purgeLogbookEntry(QString id)
{
    Database* db = co_await database();
    db->execute(QStringLiteral("DELETE FROM logbook_cache WHERE id = ? OR convex_id = ? OR client_id = ?"), {id, id, id});
}

} // namespace qm
