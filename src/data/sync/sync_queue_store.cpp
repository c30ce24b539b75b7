/*
 * Keeps the queue of changes waiting for the backend in the `sync_queue` table. Queuing a change
 * replaces an earlier row of the same kind, record and operation, and the pending rows are read
 * back oldest first for the current user. A sent row is removed by id, while a failed one stays
 * with its error and a higher retry count. When a create gives a record its backend id, the rows
 * still waiting under the local id are rewritten to the new one.
 */
#include "data/sync/sync_queue_store.h"

#include "core/log/app_logger.h"
#include "data/sync/user_data_database.h"
#include "data/sync/user_data_rows.h"
#include "domain/common/lenient_json.h"

namespace qm {

SyncQueueStore::SyncQueueStore(UserDataDatabase& database, Clock& clock) : m_database(database), m_clock(clock) {}

// Works on the database it is given and opens no transaction, so a caller can combine it with
// other writes. The delete and the insert belong together and need a transaction around them.
void SyncQueueStore::insertRow(Database& db, const QString& owner, const QString& entityType, const QString& entityId,
                               const QString& operation, const std::optional<QJsonObject>& data, qint64 createdAt)
{
    // Only the same operation is replaced: a second update of a record supersedes the first, while
    // a waiting create stays in place.
    db.execute(QStringLiteral("DELETE FROM sync_queue WHERE entity_type = ? AND entity_id = ? AND operation = ?"),
               {entityType, entityId, operation});
    // Absent data is stored as NULL, which decodes later to an empty object.
    db.execute(QStringLiteral("INSERT INTO sync_queue (entity_type, entity_id, operation, data_json, created_at, owner_id) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {entityType, entityId, operation, data ? SqlValue(user_data_rows::jsonText(*data)) : SqlValue(), createdAt, owner});
}

void SyncQueueStore::removeQueuedOperations(Database& db, const QString& entityType, const QString& entityId)
{
    // Clears the record's rows whatever their operation, unlike the narrower delete in insertRow.
    db.execute(QStringLiteral("DELETE FROM sync_queue WHERE entity_type = ? AND entity_id = ?"), {entityType, entityId});
}

QCoro::Task<void> SyncQueueStore::queueSync(QString entityType, QString entityId, QString operation, std::optional<QJsonObject> data)
{
    Database* db = co_await m_database.userDatabase();
    const qint64 now = m_clock.nowMs();
    // Read after the wait, and nothing suspends between here and the insert, so the row gets the
    // user who is current when it is written.
    const QString owner = *m_database.currentUser();
    // One transaction, so a failed insert doesn't lose the row it was meant to replace.
    db->transaction([&] { insertRow(*db, owner, entityType, entityId, operation, data, now); });
    AppLogger::debug(user_data_rows::kLogSource, QStringLiteral("Queued %1 for %2:%3").arg(operation, entityType, entityId));
    // Announced after the transaction, so listeners that read the queue find the new row.
    m_database.notifyQueueChanged();
}

QCoro::Task<std::vector<SyncOperation>> SyncQueueStore::getPendingSyncOperations()
{
    Database* db = co_await m_database.userDatabase();
    std::vector<SyncOperation> ops;
    // The id breaks ties within a millisecond: rows 7 and 8, both created at 1000, are returned as
    // 7, then 8.
    for (const Row& row : db->query(QStringLiteral("SELECT %1 FROM sync_queue WHERE owner_id = ? ORDER BY created_at ASC, id ASC")
                                        .arg(user_data_rows::kQueueColumns),
                                    {*m_database.currentUser()})) {
        ops.push_back(SyncOperation::fromMap(row));
    }
    co_return ops;
}

QCoro::Task<std::vector<SyncOperation>> SyncQueueStore::getPendingOperationsForType(QString entityType)
{
    Database* db = co_await m_database.userDatabase();
    std::vector<SyncOperation> ops;
    for (const Row& row : db->query(QStringLiteral("SELECT %1 FROM sync_queue WHERE entity_type = ? AND owner_id = ? "
                                                   "ORDER BY created_at ASC, id ASC")
                                        .arg(user_data_rows::kQueueColumns),
                                    {entityType, *m_database.currentUser()})) {
        ops.push_back(SyncOperation::fromMap(row));
    }
    co_return ops;
}

QCoro::Task<std::optional<SyncOperation>> SyncQueueStore::getSyncOperation(qint64 id)
{
    // Found by its id alone, through database() and with no owner filter, as are the removal and
    // the failure mark below.
    Database* db = co_await m_database.database();
    const auto row = db->queryOne(QStringLiteral("SELECT %1 FROM sync_queue WHERE id = ?").arg(user_data_rows::kQueueColumns), {id});
    co_return row ? std::optional<SyncOperation>(SyncOperation::fromMap(*row)) : std::nullopt;
}

QCoro::Task<void> SyncQueueStore::removeSyncOperation(qint64 id)
{
    Database* db = co_await m_database.database();
    // A row that is already gone changes nothing, so no notification is sent.
    if (db->execute(QStringLiteral("DELETE FROM sync_queue WHERE id = ?"), {id}) > 0) {
        m_database.notifyQueueChanged();
    }
}

QCoro::Task<void> SyncQueueStore::markSyncFailed(qint64 id, QString error)
{
    Database* db = co_await m_database.database();
    // COALESCE matters because NULL + 1 is NULL in SQL: a NULL count becomes 1, and 2 becomes 3.
    // The row stays queued.
    db->execute(QStringLiteral("UPDATE sync_queue SET retry_count = COALESCE(retry_count, 0) + 1, last_error = ? WHERE id = ?"),
                {error, id});
}

QCoro::Task<int> SyncQueueStore::getPendingSyncCount()
{
    Database* db = co_await m_database.userDatabase();
    const auto row = db->queryOne(QStringLiteral("SELECT COUNT(*) AS count FROM sync_queue WHERE owner_id = ?"), {*m_database.currentUser()});
    co_return row ? static_cast<int>(row->optInteger(QStringLiteral("count")).value_or(0)) : 0;
}

// Tells whether other work waits for a record. The caller passes the id of the row to leave out,
// such as the one being processed, which is still in the queue.
bool SyncQueueStore::hasQueuedOperation(Database& db, const QString& entityType, const QString& id, qint64 exceptQueueId,
                                        const std::optional<QString>& operation)
{
    QString sql = QStringLiteral("SELECT 1 FROM sync_queue WHERE entity_type = ? AND entity_id = ? AND id <> ?");
    SqlParams params{entityType, id, exceptQueueId};
    if (operation) {
        sql += QStringLiteral(" AND operation = ?");
        // The parameters are matched by position, so this one has to be added last, like its
        // condition in the SQL.
        params.push_back(*operation);
    }
    return db.queryOne(sql + QStringLiteral(" LIMIT 1"), params).has_value();
}

// Moves a record's waiting rows from its local id to its backend id, skipping the row being
// processed. For example, when "L1" becomes "S9", a waiting aircraft create with {"clientId":
// "L1", "name": "A"} turns into an update of "S9" with {"name": "A"}. It opens no transaction of
// its own.
void SyncQueueStore::retargetQueuedOperations(Database& db, const QString& entityType, const QString& localId, const QString& serverId,
                                              qint64 processingQueueId)
{
    const auto rows = db.query(
        QStringLiteral("SELECT %1 FROM sync_queue WHERE entity_type = ? AND entity_id = ? AND id <> ?").arg(user_data_rows::kQueueColumns),
        {entityType, localId, processingQueueId});
    for (const Row& row : rows) {
        const SyncOperation op = SyncOperation::fromMap(row);
        // Both start as stored, so a row whose data can't be decoded keeps its operation and text
        // and only gets the new entity id.
        QString operation = op.operation;
        std::optional<QString> dataJson = op.dataJson;
        if (op.dataJson) {
            try {
                QJsonObject data = op.data();
                // An id in the data that differs from the local one is left alone here.
                if (lenient_json::asText(data.value(QStringLiteral("id"))) == localId) {
                    data.insert(QStringLiteral("id"), serverId);
                }
                // A weight-and-balance save without an id creates a profile; once the profile
                // exists it must name it, or the backend would hold two.
                if (entityType == sync_entity::weightBalance) {
                    data.insert(QStringLiteral("id"), serverId);
                }
                // A second create saved while the first was on its way: the record exists now, so
                // it becomes an update of it. Weight-and-balance saves are one call for both.
                if (operation == sync_op::create && entityType != sync_entity::weightBalance) {
                    operation = sync_op::update;
                    // The client id belongs to the create call; the update names the record by its
                    // backend id.
                    data.remove(QStringLiteral("clientId"));
                }
                dataJson = user_data_rows::jsonText(data);
            } catch (const JsonFormatError&) {
                // Sent as stored; its failure is recorded on the row.
            }
        } else if (operation == sync_op::create && entityType != sync_entity::weightBalance) {
            // A create without data is turned into an update too, or it would create the record a
            // second time.
            operation = sync_op::update;
        }
        // Only these three columns change; the row keeps its creation time and id, and so its
        // place in the sending order.
        db.execute(QStringLiteral("UPDATE sync_queue SET entity_id = ?, operation = ?, data_json = ? WHERE id = ?"),
                   {serverId, operation, dataJson, op.id});
    }
}

} // namespace qm
