#include "data/sync/client_record_store.h"

#include "data/sync/sync_operation.h"
#include "data/sync/sync_queue_store.h"
#include "data/sync/user_data_database.h"
#include "data/sync/user_data_rows.h"
#include "domain/common/lenient_json.h"

#include <QSet>

#include <map>

namespace qm {

ClientRecordStore::Kind ClientRecordStore::scratchpads() { return {QStringLiteral("scratchpads_cache"), sync_entity::scratchpads, false}; }

ClientRecordStore::Kind ClientRecordStore::userWaypoints()
{
    return {QStringLiteral("user_waypoints_cache"), sync_entity::userWaypoints, true};
}

ClientRecordStore::ClientRecordStore(UserDataDatabase& database, Clock& clock, Kind kind)
    : m_database(database), m_clock(clock), m_kind(std::move(kind))
{
}

QCoro::Task<void> ClientRecordStore::saveWithQueuedUpsert(QString id, QString dataJson)
{
    Database* db = co_await m_database.userDatabase();
    const qint64 now = m_clock.nowMs();
    const QString owner = *m_database.currentUser();
    const QString& table = m_kind.table;
    db->transaction([&] {
        const auto row = db->queryOne(QStringLiteral("SELECT convex_id FROM %1 WHERE id = ?").arg(table), {id});
        const SqlValue convexId = row ? row->value(QStringLiteral("convex_id")) : SqlValue();
        db->execute(QStringLiteral("INSERT OR REPLACE INTO %1 (id, convex_id, data_json, sync_state, updated_at, synced_at, owner_id) "
                                   "VALUES (?, ?, ?, 'pending', ?, NULL, ?)")
                        .arg(table),
                    {id, convexId, dataJson, now, owner});
        SyncQueueStore::insertRow(*db, owner, m_kind.entityType, id, sync_op::upsert, std::nullopt, now);
    });
    m_database.notifyQueueChanged();
}

QCoro::Task<void> ClientRecordStore::tombstone(QString id)
{
    Database* db = co_await m_database.userDatabase();
    const qint64 now = m_clock.nowMs();
    const QString owner = *m_database.currentUser();
    db->transaction([&] {
        db->execute(QStringLiteral("UPDATE %1 SET sync_state = 'pending_delete', updated_at = ? WHERE id = ? AND owner_id = ?").arg(m_kind.table),
                    {now, id, owner});
        db->execute(QStringLiteral("DELETE FROM sync_queue WHERE entity_type = ? AND entity_id = ?"), {m_kind.entityType, id});
        SyncQueueStore::insertRow(*db, owner, m_kind.entityType, id, sync_op::remove, std::nullopt, now);
    });
    m_database.notifyQueueChanged();
}

QCoro::Task<std::optional<Row>> ClientRecordStore::ownedRow(QString id)
{
    Database* db = co_await m_database.userDatabase();
    co_return db->queryOne(QStringLiteral("SELECT %1 FROM %2 WHERE id = ? AND owner_id = ?").arg(user_data_rows::kRecordColumns, m_kind.table),
                           {id, *m_database.currentUser()});
}

QCoro::Task<std::optional<Row>> ClientRecordStore::rowForSync(QString id)
{
    Database* db = co_await m_database.database();
    co_return db->queryOne(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(user_data_rows::kRecordColumns, m_kind.table), {id});
}

QCoro::Task<std::vector<Row>> ClientRecordStore::visibleRows()
{
    Database* db = co_await m_database.userDatabase();
    co_return db->query(QStringLiteral("SELECT %1 FROM %2 WHERE sync_state <> 'pending_delete' AND owner_id = ? ORDER BY updated_at DESC")
                            .arg(user_data_rows::kRecordColumns, m_kind.table),
                        {*m_database.currentUser()});
}

QCoro::Task<std::vector<Row>> ClientRecordStore::visibleRowsNamed(QString upperName)
{
    Database* db = co_await m_database.userDatabase();
    // A damaged data_json must not fail the query: it simply matches nothing.
    co_return db->query(QStringLiteral("SELECT %1 FROM %2 WHERE sync_state <> 'pending_delete' AND owner_id = ? AND "
                                       "CASE WHEN json_valid(data_json) THEN upper(trim(json_extract(data_json, '$.name'))) END = ? "
                                       "ORDER BY updated_at DESC")
                            .arg(user_data_rows::kRecordColumns, m_kind.table),
                        {*m_database.currentUser(), upperName});
}

QCoro::Task<void> ClientRecordStore::markSynced(QString serverId, QString localId, std::optional<qint64> sentUpdatedAt,
                                                std::optional<qint64> processingQueueId)
{
    Database* db = co_await m_database.database();
    const qint64 now = m_clock.nowMs();
    const QString& table = m_kind.table;
    db->transaction([&] {
        const auto row = db->queryOne(QStringLiteral("SELECT sync_state, updated_at FROM %1 WHERE id = ?").arg(table), {localId});
        if (!row || row->optText(QStringLiteral("sync_state")) == user_data_rows::kPendingDelete) {
            return;
        }
        // Saved again while the upload was on its way: the backend has not got that content, so
        // the row stays pending (its new upsert is queued) and only learns the server id.
        const bool changedSince = (sentUpdatedAt && row->optInteger(QStringLiteral("updated_at")) != sentUpdatedAt)
            || (processingQueueId && SyncQueueStore::hasQueuedOperation(*db, m_kind.entityType, localId, *processingQueueId, sync_op::upsert));
        if (changedSince) {
            db->execute(QStringLiteral("UPDATE %1 SET convex_id = ? WHERE id = ?").arg(table), {serverId, localId});
        } else {
            db->execute(QStringLiteral("UPDATE %1 SET convex_id = ?, sync_state = 'synced', synced_at = ? WHERE id = ?").arg(table),
                        {serverId, now, localId});
        }
    });
}

QCoro::Task<void> ClientRecordStore::purgeTombstone(QString id)
{
    Database* db = co_await m_database.database();
    db->execute(QStringLiteral("DELETE FROM %1 WHERE id = ? AND sync_state = 'pending_delete'").arg(m_kind.table), {id});
}

QCoro::Task<void> ClientRecordStore::mergeFromServer(std::vector<QJsonObject> records)
{
    Database* db = co_await m_database.userDatabase();
    const qint64 now = m_clock.nowMs();
    const QString owner = *m_database.currentUser();
    const QString& table = m_kind.table;
    const bool withDeletions = m_kind.listsDeletions;
    db->transaction([&] {
        struct Local {
            QString syncState;
            qint64 updatedAt = 0;
        };
        std::map<QString, Local> locals;
        for (const Row& row : db->query(QStringLiteral("SELECT id, sync_state, updated_at FROM %1 WHERE owner_id = ?").arg(table), {owner})) {
            locals[row.text(QStringLiteral("id"))] = {row.optText(QStringLiteral("sync_state")).value_or(user_data_rows::kSynced),
                                                      row.optInteger(QStringLiteral("updated_at")).value_or(0)};
        }
        QSet<QString> seen;
        for (const QJsonObject& record : records) {
            const QString serverId = lenient_json::asText(record.value(QStringLiteral("_id"))).value_or(QString());
            QString key = lenient_json::asText(record.value(QStringLiteral("clientId"))).value_or(QString());
            if (key.isEmpty()) {
                key = serverId;
            }
            if (key.isEmpty()) {
                continue;
            }
            seen.insert(key);
            const auto local = locals.find(key);
            const bool localChange = local != locals.end()
                && (local->second.syncState == user_data_rows::kPending || local->second.syncState == user_data_rows::kPendingDelete);
            const QJsonValue deletedAt = record.value(QStringLiteral("deletedAt"));
            if (withDeletions && !deletedAt.isUndefined() && !deletedAt.isNull()) {
                if (local == locals.end()) {
                    continue;
                }
                const auto updated = lenient_json::readEpochMs(record.value(QStringLiteral("updatedAt"))).ms;
                const qint64 stamp = updated ? *updated : lenient_json::readEpochMs(deletedAt).ms.value_or(0);
                // A local change made after the deletion is kept.
                if (!localChange || stamp >= local->second.updatedAt) {
                    db->execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {key});
                }
                continue;
            }
            if (localChange) {
                continue;
            }
            const qint64 updatedAt = lenient_json::readEpochMs(record.value(QStringLiteral("updatedAt"))).ms.value_or(now);
            db->execute(QStringLiteral("INSERT OR REPLACE INTO %1 (id, convex_id, data_json, sync_state, updated_at, synced_at, owner_id) "
                                       "VALUES (?, ?, ?, 'synced', ?, ?, ?)")
                            .arg(table),
                        {key, serverId, user_data_rows::jsonText(record), updatedAt, now, owner});
        }
        for (const auto& [id, local] : locals) {
            if (!seen.contains(id) && local.syncState == user_data_rows::kSynced) {
                db->execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {id});
            }
        }
    });
}

} // namespace qm
