/*
 * Keeps JSON copies of flight plans, aircraft and weight-and-balance profiles in one table per
 * entity type, with a state of pending or synced on each row. The typed methods convert to and
 * from JSON and mostly delegate to a few generic coroutines, which look up the table by entity
 * type and write the row. Local saves and deletes can add a queue row in the same transaction as
 * the cache change, then announce the queue change afterwards. Server copies are written as
 * synced, and most of those paths first check the queue so that unsent local work survives. When
 * the backend answers a create, rekeyEntity moves the row, its queued operations and the
 * references to it over to the new id.
 */
#include "data/sync/typed_record_store.h"

#include "core/log/app_logger.h"
#include "data/sync/local_id.h"
#include "data/sync/sync_operation.h"
#include "data/sync/sync_queue_store.h"
#include "data/sync/user_data_database.h"
#include "data/sync/user_data_rows.h"
#include "domain/common/lenient_json.h"

#include <stdexcept>

namespace qm {
namespace {

void typedRecordLog(const QString& line) { AppLogger::debug(user_data_rows::kLogSource, line); }

template <typename T>
std::vector<QJsonObject> typedRecordJsonList(const std::vector<T>& records)
{
    std::vector<QJsonObject> list;
    list.reserve(records.size());
    for (const T& record : records) {
        list.push_back(record.toJson());
    }
    return list;
}

// A missing id and an empty one both end in the exception. Callers run this before they open the
// database, so a record without an id leaves neither a row nor a queued operation.
QString typedRecordIdOf(const QJsonObject& record)
{
    const QString id = lenient_json::recordId(record).value_or(QString());
    if (id.isEmpty()) {
        throw std::invalid_argument("UserDataCache: a record without an id cannot be stored");
    }
    return id;
}

// Where a record's id appears in other records: the stored JSON of a table under a key, and the
// queued arguments of an entity type under a key.
struct TypedRecordReference {
    QString table;
    // Empty when the table's records have no queued arguments to rewrite, in which case
    // rewriteReferences changes the table alone.
    QString entityType;
    QString key;
};

// Returns references to function statics, so a caller may keep the result. Types without an entry,
// such as weight-and-balance profiles, get the empty list and rewriteReferences does nothing for
// them. A new kind of record that stores one of these ids needs a line here, or it keeps the local
// id after the re-key.
const std::vector<TypedRecordReference>& typedRecordReferencesTo(const QString& entityType)
{
    static const std::vector<TypedRecordReference> aircraft = {
        {QStringLiteral("flight_plans_cache"), sync_entity::flightPlan, QStringLiteral("aircraftId")},
        {QStringLiteral("weight_balance_cache"), sync_entity::weightBalance, QStringLiteral("aircraftId")},
        {QStringLiteral("logbook_cache"), sync_entity::logbook, QStringLiteral("aircraftId")},
        {QStringLiteral("current_route_cache"), QString(), QStringLiteral("aircraftId")},
    };
    static const std::vector<TypedRecordReference> flightPlan = {
        {QStringLiteral("logbook_cache"), sync_entity::logbook, QStringLiteral("flightPlanId")},
        {QStringLiteral("current_route_cache"), QString(), QStringLiteral("existingId")},
    };
    static const std::vector<TypedRecordReference> none;
    if (entityType == sync_entity::aircraft) {
        return aircraft;
    }
    if (entityType == sync_entity::flightPlan) {
        return flightPlan;
    }
    return none;
}

// Rewrites `key` from one id to another in the JSON column of the matching rows. The key comes
// from the fixed list above, never from outside.
void rewriteTypedRecordJsonKey(Database& db, const QString& selectSql, const QString& updateSql, SqlParams params, const QString& key,
                               const QString& from, const QString& to)
{
    // The order must match the placeholders in selectSql: the caller's own parameters first, then
    // the JSON path, then the old id. For the queue and the key aircraftId, the bound values are
    // the entity type, "$.aircraftId" and the old id.
    params.push_back(QStringLiteral("$.") + key);
    params.push_back(from);
    for (const Row& row : db.query(selectSql, params)) {
        QJsonObject data = user_data_rows::parseObject(row.text(QStringLiteral("data_json")), QStringLiteral("a record referring to ") + from);
        // Replaces the value under this one key and leaves the other fields of the stored object
        // as they were.
        data.insert(key, to);
        // row_key is the rowid alias both select statements provide, so the update reaches exactly
        // the row that was read.
        db.execute(updateSql, {user_data_rows::jsonText(data), row.value(QStringLiteral("row_key"))});
    }
}

} // namespace

TypedRecordStore::TypedRecordStore(UserDataDatabase& database, Clock& clock) : m_database(database), m_clock(clock) {}

// Finds the table by a linear search of a fixed list. The result points into a static vector, so
// callers can hold it across a co_await. SQL cannot bind a table name as a parameter, so the
// callers paste it in with arg(); the name comes from this list, not from the entity type passed
// in.
const TypedRecordStore::Table& TypedRecordStore::tableOf(const QString& entityType)
{
    static const std::vector<Table> tables = {
        {sync_entity::flightPlan, QStringLiteral("flight_plans_cache"), QStringLiteral("flight plans")},
        {sync_entity::aircraft, QStringLiteral("aircraft_cache"), QStringLiteral("aircraft")},
        {sync_entity::weightBalance, QStringLiteral("weight_balance_cache"), QStringLiteral("W&B profiles")},
    };
    for (const Table& table : tables) {
        if (table.entityType == entityType) {
            return table;
        }
    }
    throw std::invalid_argument("UserDataCache: no record cache for entity type " + entityType.toStdString());
}

// Makes the cache match a list from the server: the user's synced rows go first, so records
// missing from the list disappear, then the listed ones are written. Pending rows are not part of
// that delete. An empty list therefore clears the synced rows and leaves the pending ones.
QCoro::Task<void> TypedRecordStore::cacheList(QString entityType, std::vector<QJsonObject> records)
{
    const Table& table = tableOf(entityType);
    Database* db = co_await m_database.userDatabase();
    const qint64 now = m_clock.nowMs();
    // The result is dereferenced, so a user must be set once userDatabase() has resumed. The other
    // methods that read the owner this way rely on the same.
    const QString owner = *m_database.currentUser();
    // The delete and the inserts share a transaction, so a failure halfway does not leave the
    // cache emptied or partly filled.
    db->transaction([&] {
        db->execute(QStringLiteral("DELETE FROM %1 WHERE sync_state = 'synced' AND owner_id = ?").arg(table.table), {owner});
        for (const QJsonObject& record : records) {
            const QString id = lenient_json::recordId(record).value_or(QString());
            if (id.isEmpty()) {
                typedRecordLog(QStringLiteral("Skipped a listed record of %1 without an id").arg(entityType));
                continue;
            }
            // A local change still on its way wins over the listed copy, and a record whose delete
            // is queued is not brought back.
            const auto existing = db->queryOne(QStringLiteral("SELECT sync_state FROM %1 WHERE id = ?").arg(table.table), {id});
            // Both conditions are needed. A pending row with a queued update is kept, while a
            // pending row with nothing queued, as saveFlightPlanLocal leaves it, is overwritten by
            // the listed copy.
            if (existing && existing->optText(QStringLiteral("sync_state")) == user_data_rows::kPending
                && SyncQueueStore::hasQueuedOperation(*db, entityType, id, 0)) {
                continue;
            }
            // A separate check is needed because deleteWithQueuedOp has already removed the row,
            // so the lookup above finds nothing to protect.
            if (SyncQueueStore::hasQueuedOperation(*db, entityType, id, 0, sync_op::remove)) {
                continue;
            }
            // A listed record already carries the backend's id, so it fills both id columns. The
            // replace also covers a pending row that passed the checks above; it relies on id
            // being unique in the table.
            db->execute(QStringLiteral("INSERT OR REPLACE INTO %1 (id, convex_id, data_json, sync_state, updated_at, synced_at, owner_id) "
                                       "VALUES (?, ?, ?, 'synced', ?, ?, ?)")
                            .arg(table.table),
                        {id, id, user_data_rows::jsonText(record), now, now, owner});
        }
    });
    // The count is the length of the list received, skipped records included.
    typedRecordLog(QStringLiteral("Cached %1 %2").arg(records.size()).arg(table.noun));
}

// Stores the record as pending and, if an operation is given, queues it in the same transaction,
// so neither is left without the other. Without an operation nothing is queued and no change is
// announced.
QCoro::Task<void> TypedRecordStore::saveWithQueuedOp(QString entityType, QJsonObject record, std::optional<QString> operation,
                                                     QJsonObject args)
{
    const Table& table = tableOf(entityType);
    const QString id = typedRecordIdOf(record);
    Database* db = co_await m_database.userDatabase();
    const qint64 now = m_clock.nowMs();
    const QString owner = *m_database.currentUser();
    db->transaction([&] {
        // A record that still has a local id gets a NULL convex_id, which rekeyEntity later fills
        // with the server id. synced_at is NULL because this version has not been confirmed, and
        // replacing an earlier synced row clears its old time too.
        db->execute(QStringLiteral("INSERT OR REPLACE INTO %1 (id, convex_id, data_json, sync_state, updated_at, synced_at, owner_id) "
                                   "VALUES (?, ?, ?, 'pending', ?, NULL, ?)")
                        .arg(table.table),
                    {id, isLocalId(id) ? SqlValue() : SqlValue(id), user_data_rows::jsonText(record), now, owner});
        if (operation) {
            SyncQueueStore::insertRow(*db, owner, entityType, id, *operation, args, now);
        }
    });
    if (operation) {
        typedRecordLog(QStringLiteral("Saved %1 row + queued %2 for %3").arg(entityType, *operation, id));
        // Comes after the transaction, so a listener that reads the queue finds the new row.
        m_database.notifyQueueChanged();
    }
}

// Removes the user's row and, when asked, queues a delete with it. The delete is queued even if no
// row matched, so a record that was not cached can still be deleted on the backend.
QCoro::Task<void> TypedRecordStore::deleteWithQueuedOp(QString entityType, QString id, bool queue)
{
    const Table& table = tableOf(entityType);
    Database* db = co_await m_database.userDatabase();
    const qint64 now = m_clock.nowMs();
    const QString owner = *m_database.currentUser();
    db->transaction([&] {
        db->execute(QStringLiteral("DELETE FROM %1 WHERE id = ? AND owner_id = ?").arg(table.table), {id, owner});
        if (queue) {
            SyncQueueStore::insertRow(*db, owner, entityType, id, sync_op::remove, std::nullopt, now);
        }
    });
    if (queue) {
        typedRecordLog(QStringLiteral("Deleted %1 row + queued delete for %2").arg(entityType, id));
        m_database.notifyQueueChanged();
    }
}

// Writes the record as synced without looking at the queue, so it also replaces a pending row.
// upsertServerRecord is the variant that can keep a local change.
QCoro::Task<void> TypedRecordStore::storeSynced(QString entityType, QJsonObject record)
{
    const Table& table = tableOf(entityType);
    const QString id = typedRecordIdOf(record);
    Database* db = co_await m_database.userDatabase();
    const qint64 now = m_clock.nowMs();
    db->execute(QStringLiteral("INSERT OR REPLACE INTO %1 (id, convex_id, data_json, sync_state, updated_at, synced_at, owner_id) "
                               "VALUES (?, ?, ?, 'synced', ?, ?, ?)")
                    .arg(table.table),
                {id, id, user_data_rows::jsonText(record), now, now, *m_database.currentUser()});
    typedRecordLog(QStringLiteral("Cached %1 %2 as synced").arg(entityType, id));
}

// Reads the current user's rows in rowid order, pending ones included. INSERT OR REPLACE deletes
// and inserts again, so a record that is saved anew usually moves to the end of the list.
QCoro::Task<std::vector<QJsonObject>> TypedRecordStore::records(QString entityType)
{
    const Table& table = tableOf(entityType);
    Database* db = co_await m_database.userDatabase();
    std::vector<QJsonObject> records;
    for (const Row& row : db->query(QStringLiteral("SELECT id, data_json FROM %1 WHERE owner_id = ? ORDER BY rowid").arg(table.table),
                                    {*m_database.currentUser()})) {
        records.push_back(user_data_rows::parseObject(row.text(QStringLiteral("data_json")),
                                                      table.table + QStringLiteral(" row ") + row.text(QStringLiteral("id"))));
    }
    co_return records;
}

QCoro::Task<void> TypedRecordStore::cacheFlightPlans(std::vector<FlightPlan> plans)
{
    co_await cacheList(sync_entity::flightPlan, typedRecordJsonList(plans));
}

QCoro::Task<void> TypedRecordStore::cacheFlightPlan(FlightPlan plan)
{
    co_await storeSynced(sync_entity::flightPlan, plan.toJson());
}

// Passing no operation leaves the row pending with nothing queued, so the next server list that
// contains this plan replaces it.
QCoro::Task<void> TypedRecordStore::saveFlightPlanLocal(FlightPlan plan)
{
    co_await saveWithQueuedOp(sync_entity::flightPlan, plan.toJson(), std::nullopt, {});
}

QCoro::Task<void> TypedRecordStore::saveFlightPlanWithQueuedOp(FlightPlan plan, QString operation, QJsonObject args)
{
    co_await saveWithQueuedOp(sync_entity::flightPlan, plan.toJson(), std::move(operation), std::move(args));
}

QCoro::Task<std::vector<FlightPlan>> TypedRecordStore::getCachedFlightPlans()
{
    const std::vector<QJsonObject> list = co_await records(sync_entity::flightPlan);
    // One clock reading serves the whole list, so the plans are all parsed against the same time.
    const qint64 now = m_clock.nowMs();
    std::vector<FlightPlan> plans;
    for (const QJsonObject& record : list) {
        plans.push_back(FlightPlan::fromJson(record, now));
    }
    co_return plans;
}

// Queries by id and owner directly instead of going through records(), so only one row is parsed.
// A plan that belongs to another user gives nullopt, just like an unknown id.
QCoro::Task<std::optional<FlightPlan>> TypedRecordStore::getCachedFlightPlanById(QString id)
{
    Database* db = co_await m_database.userDatabase();
    const auto row = db->queryOne(QStringLiteral("SELECT data_json FROM flight_plans_cache WHERE id = ? AND owner_id = ?"),
                                  {id, *m_database.currentUser()});
    if (!row) {
        co_return std::nullopt;
    }
    co_return FlightPlan::fromJson(
        user_data_rows::parseObject(row->text(QStringLiteral("data_json")), QStringLiteral("flight_plans_cache row ") + id), m_clock.nowMs());
}

// Drops only the cached row; no delete is queued for the backend.
QCoro::Task<void> TypedRecordStore::deleteFlightPlanLocal(QString id)
{
    co_await deleteWithQueuedOp(sync_entity::flightPlan, std::move(id), false);
}

QCoro::Task<void> TypedRecordStore::deleteFlightPlanWithQueuedOp(QString id)
{
    co_await deleteWithQueuedOp(sync_entity::flightPlan, std::move(id), true);
}

// Unlike deleteFlightPlanWithQueuedOp, this queues no delete and takes back what was waiting for
// the plan. The row and the queue entries go together, so no operation is left behind for a plan
// that is gone. The queue change is announced even if nothing was queued.
QCoro::Task<void> TypedRecordStore::deleteFlightPlanAndQueuedOps(QString id)
{
    Database* db = co_await m_database.userDatabase();
    const QString owner = *m_database.currentUser();
    db->transaction([&] {
        db->execute(QStringLiteral("DELETE FROM flight_plans_cache WHERE id = ? AND owner_id = ?"), {id, owner});
        SyncQueueStore::removeQueuedOperations(*db, sync_entity::flightPlan, id);
    });
    typedRecordLog(QStringLiteral("Deleted %1 row and its queued operations for %2").arg(sync_entity::flightPlan, id));
    m_database.notifyQueueChanged();
}

QCoro::Task<void> TypedRecordStore::cacheAircraft(std::vector<Aircraft> aircraft)
{
    co_await cacheList(sync_entity::aircraft, typedRecordJsonList(aircraft));
}

QCoro::Task<std::vector<Aircraft>> TypedRecordStore::getCachedAircraft()
{
    const std::vector<QJsonObject> list = co_await records(sync_entity::aircraft);
    const qint64 now = m_clock.nowMs();
    std::vector<Aircraft> aircraft;
    for (const QJsonObject& record : list) {
        aircraft.push_back(Aircraft::fromJson(record, now));
    }
    co_return aircraft;
}

QCoro::Task<void> TypedRecordStore::saveAircraftWithQueuedOp(Aircraft aircraft, QString operation, QJsonObject args)
{
    co_await saveWithQueuedOp(sync_entity::aircraft, aircraft.toJson(), std::move(operation), std::move(args));
}

QCoro::Task<void> TypedRecordStore::deleteAircraftWithQueuedOp(QString id)
{
    co_await deleteWithQueuedOp(sync_entity::aircraft, std::move(id), true);
}

QCoro::Task<void> TypedRecordStore::cacheWeightBalance(std::vector<WeightBalanceProfile> profiles)
{
    co_await cacheList(sync_entity::weightBalance, typedRecordJsonList(profiles));
}

QCoro::Task<void> TypedRecordStore::saveWeightBalanceLocal(WeightBalanceProfile profile)
{
    co_await saveWithQueuedOp(sync_entity::weightBalance, profile.toJson(), std::nullopt, {});
}

QCoro::Task<void> TypedRecordStore::saveWeightBalanceWithQueuedOp(WeightBalanceProfile profile, QString operation, QJsonObject args)
{
    co_await saveWithQueuedOp(sync_entity::weightBalance, profile.toJson(), std::move(operation), std::move(args));
}

QCoro::Task<void> TypedRecordStore::deleteWeightBalanceWithQueuedOp(QString id)
{
    co_await deleteWithQueuedOp(sync_entity::weightBalance, std::move(id), true);
}

// The aircraft id lives inside the JSON, so this parses the user's profiles one by one and stops
// at the first match. If several profiles name the same aircraft, the one with the lowest rowid is
// returned.
QCoro::Task<std::optional<WeightBalanceProfile>> TypedRecordStore::getCachedWeightBalanceByAircraftId(QString aircraftId)
{
    const std::vector<QJsonObject> list = co_await records(sync_entity::weightBalance);
    const qint64 now = m_clock.nowMs();
    for (const QJsonObject& record : list) {
        if (lenient_json::asText(record.value(QStringLiteral("aircraftId"))) == aircraftId) {
            co_return WeightBalanceProfile::fromJson(record, now);
        }
    }
    co_return std::nullopt;
}

// Passes false, so a queued local change wins over this copy.
QCoro::Task<void> TypedRecordStore::storeServerWeightBalance(WeightBalanceProfile profile)
{
    co_await upsertServerRecord(sync_entity::weightBalance, profile.toJson(), false);
}

// Passes true, so this copy wins and the queued saves of the profile are dropped.
QCoro::Task<void> TypedRecordStore::saveWeightBalanceSynced(WeightBalanceProfile profile)
{
    co_await upsertServerRecord(sync_entity::weightBalance, profile.toJson(), true);
}

QCoro::Task<void> TypedRecordStore::upsertServerRecord(QString entityType, QJsonObject record, bool supersedeQueue)
{
    const Table& table = tableOf(entityType);
    const QString id = typedRecordIdOf(record);
    Database* db = co_await m_database.userDatabase();
    const qint64 now = m_clock.nowMs();
    const QString owner = *m_database.currentUser();
    bool dropped = false;
    bool stored = true;
    db->transaction([&] {
        if (supersedeQueue) {
            // Only creates and updates are dropped; a queued delete stays in the queue. The
            // affected row count tells whether the queue changed and a notification is due.
            dropped = db->execute(QStringLiteral("DELETE FROM sync_queue WHERE entity_type = ? AND entity_id = ? AND operation IN (?, ?)"),
                                  {entityType, id, sync_op::create, sync_op::update}) > 0;
        } else {
            // The same rule as in cacheList: a pending row is kept only while an operation for it
            // is queued.
            const auto existing = db->queryOne(QStringLiteral("SELECT sync_state FROM %1 WHERE id = ?").arg(table.table), {id});
            if (existing && existing->optText(QStringLiteral("sync_state")) == user_data_rows::kPending
                && SyncQueueStore::hasQueuedOperation(*db, entityType, id, 0)) {
                stored = false;
                // Leaves the lambda, not the coroutine: the transaction ends without a write and
                // the log line below reports that the local change was kept.
                return;
            }
        }
        db->execute(QStringLiteral("INSERT OR REPLACE INTO %1 (id, convex_id, data_json, sync_state, updated_at, synced_at, owner_id) "
                                   "VALUES (?, ?, ?, 'synced', ?, ?, ?)")
                        .arg(table.table),
                    {id, id, user_data_rows::jsonText(record), now, now, owner});
    });
    typedRecordLog(stored ? QStringLiteral("Stored the server copy of %1 %2").arg(entityType, id)
                          : QStringLiteral("Kept the local change of %1 %2 over the server copy").arg(entityType, id));
    // Only the superseding path can set this, so keeping or replacing a row without touching the
    // queue stays silent.
    if (dropped) {
        m_database.notifyQueueChanged();
    }
}

// --- Answers of the backend ---

void TypedRecordStore::rewriteReferences(Database& db, const QString& entityType, const QString& localId, const QString& serverId)
{
    for (const TypedRecordReference& ref : typedRecordReferencesTo(entityType)) {
        // Some of the listed tables are not among this store's own, and a query on a table that
        // does not exist would fail.
        if (db.tableExists(ref.table)) {
            // json_valid filters out malformed rows, on which json_extract raises an error. For an
            // aircraft re-keyed from A to B, a logbook row holding "aircraftId": "A" is rewritten
            // to "B", and rows naming other aircraft are not selected.
            rewriteTypedRecordJsonKey(
                db, QStringLiteral("SELECT rowid AS row_key, data_json FROM %1 WHERE json_valid(data_json) AND json_extract(data_json, ?) = ?").arg(ref.table),
                QStringLiteral("UPDATE %1 SET data_json = ? WHERE rowid = ?").arg(ref.table), {}, ref.key, localId, serverId);
        }
        // Queued arguments are stored apart from the cached record, so without this step a waiting
        // flight plan save would still send the aircraft's local id.
        if (!ref.entityType.isEmpty()) {
            rewriteTypedRecordJsonKey(db,
                                      QStringLiteral("SELECT rowid AS row_key, data_json FROM sync_queue WHERE entity_type = ? AND json_valid(data_json) "
                                                     "AND json_extract(data_json, ?) = ?"),
                                      QStringLiteral("UPDATE sync_queue SET data_json = ? WHERE rowid = ?"), {ref.entityType}, ref.key, localId,
                                      serverId);
        }
    }
}

// Moves a record from its local id to the one the backend assigned. Queue entries, the cached row
// and the references elsewhere change in one transaction, so a failure does not leave some of them
// on the old id and some on the new.
QCoro::Task<void> TypedRecordStore::rekeyEntity(QString entityType, QString localId, QString serverId, qint64 processingQueueId)
{
    // With equal ids there is nothing to move, and only the state may need to change.
    if (localId == serverId) {
        co_await markEntitySynced(std::move(entityType), std::move(localId), processingQueueId);
        co_return;
    }
    const Table& table = tableOf(entityType);
    // Uses database() and no current user, since the owner is taken from the row itself.
    Database* db = co_await m_database.database();
    const qint64 now = m_clock.nowMs();
    db->transaction([&] {
        // Must come before the hasQueuedOperation check below, which looks for remaining
        // operations under the server id.
        SyncQueueStore::retargetQueuedOperations(*db, entityType, localId, serverId, processingQueueId);
        const auto row = db->queryOne(QStringLiteral("SELECT data_json, owner_id FROM %1 WHERE id = ?").arg(table.table), {localId});
        // The row may be gone, for example after a local delete. The queue and the references are
        // still re-keyed in that case.
        if (row) {
            QJsonObject data = user_data_rows::parseObject(row->text(QStringLiteral("data_json")), table.table + QStringLiteral(" row ") + localId);
            // The id is stored inside the JSON as well as in the column, and the two must agree
            // because records are parsed from the JSON.
            data.insert(QStringLiteral("id"), serverId);
            const bool stillQueued = SyncQueueStore::hasQueuedOperation(*db, entityType, serverId, processingQueueId);
            // The new row has a different id, so INSERT OR REPLACE would not remove the old one
            // and the record would appear twice.
            db->execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table.table), {localId});
            // If another operation still waits, the row stays pending with a NULL synced_at;
            // otherwise it becomes synced as of now. The owner is carried over from the old row.
            db->execute(QStringLiteral("INSERT OR REPLACE INTO %1 (id, convex_id, data_json, sync_state, updated_at, synced_at, owner_id) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?)")
                            .arg(table.table),
                        {serverId, serverId, user_data_rows::jsonText(data), stillQueued ? user_data_rows::kPending : user_data_rows::kSynced, now,
                         stillQueued ? SqlValue() : SqlValue(now), row->value(QStringLiteral("owner_id"))});
        }
        rewriteReferences(*db, entityType, localId, serverId);
    });
    typedRecordLog(QStringLiteral("%1 %2 synced as %3").arg(entityType, localId, serverId));
}

// Marks a row synced after its operation succeeded, unless another operation for the same record
// is still queued; then it stays pending until that one is answered.
QCoro::Task<void> TypedRecordStore::markEntitySynced(QString entityType, QString id, qint64 processingQueueId)
{
    const Table& table = tableOf(entityType);
    Database* db = co_await m_database.database();
    const qint64 now = m_clock.nowMs();
    db->transaction([&] {
        if (SyncQueueStore::hasQueuedOperation(*db, entityType, id, processingQueueId)) {
            return;
        }
        // The state condition leaves rows that are already synced with their earlier synced_at,
        // and a missing row is simply not matched. updated_at is not touched because the content
        // has not changed.
        db->execute(QStringLiteral("UPDATE %1 SET sync_state = 'synced', synced_at = ? WHERE id = ? AND sync_state = 'pending'").arg(table.table),
                    {now, id});
    });
}

} // namespace qm
