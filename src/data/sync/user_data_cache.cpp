#include "data/sync/user_data_cache.h"

#include "core/utils/app_directory.h"
#include "data/sync/user_data_cache_internal.h"
#include "domain/common/lenient_json.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <map>

#include <stdexcept>

namespace qm {

namespace user_data_internal {

void log(const QString& line) { qDebug().noquote() << QStringLiteral("UserDataCache: ") + line; }

QString jsonText(const QJsonObject& object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }

QJsonObject parseObject(const QString& text, const QString& what)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw JsonFormatError(QStringLiteral("%1 is not a JSON object").arg(what));
    }
    return document.object();
}

bool isLocalId(const QString& id) { return id.startsWith(QStringLiteral("local_")); }

QString placeholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i) {
        marks.append(QStringLiteral("?"));
    }
    return marks.join(QStringLiteral(", "));
}

} // namespace user_data_internal

using namespace user_data_internal;

namespace {

// The columns shared by the entity caches. owner_id, last, names the pilot the row belongs to.
QString entityTableSql(const QString& table)
{
    return QStringLiteral(R"SQL(CREATE TABLE IF NOT EXISTS %1 (
  id TEXT PRIMARY KEY,
  convex_id TEXT,
  data_json TEXT NOT NULL,
  sync_state TEXT NOT NULL DEFAULT 'synced',
  updated_at INTEGER NOT NULL,
  synced_at INTEGER,
  owner_id TEXT
))SQL")
        .arg(table);
}

QString syncStateIndexSql(const QString& index, const QString& table)
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(sync_state)").arg(index, table);
}

const char* const kPreferencesCacheSql = R"SQL(CREATE TABLE IF NOT EXISTS preferences_cache (
  id TEXT PRIMARY KEY DEFAULT 'user_preferences',
  data_json TEXT NOT NULL,
  sync_state TEXT NOT NULL DEFAULT 'synced',
  updated_at INTEGER NOT NULL,
  synced_at INTEGER
))SQL";

const char* const kScratchpadCacheSql = R"SQL(CREATE TABLE IF NOT EXISTS scratchpad_cache (
  id TEXT PRIMARY KEY DEFAULT 'user_scratchpad',
  data_json TEXT NOT NULL,
  sync_state TEXT NOT NULL DEFAULT 'synced',
  updated_at INTEGER NOT NULL,
  synced_at INTEGER
))SQL";

const char* const kCurrentRouteCacheSql = R"SQL(CREATE TABLE IF NOT EXISTS current_route_cache (
  id TEXT PRIMARY KEY DEFAULT 'current_route',
  data_json TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  owner_id TEXT
))SQL";

const char* const kLogbookCacheSql = R"SQL(CREATE TABLE IF NOT EXISTS logbook_cache (
  id TEXT PRIMARY KEY,
  convex_id TEXT,
  client_id TEXT,
  data_json TEXT NOT NULL,
  sync_state TEXT NOT NULL DEFAULT 'synced',
  updated_at INTEGER NOT NULL,
  synced_at INTEGER,
  owner_id TEXT
))SQL";

const char* const kSyncQueueSql = R"SQL(CREATE TABLE IF NOT EXISTS sync_queue (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  operation TEXT NOT NULL,
  data_json TEXT,
  created_at INTEGER NOT NULL,
  retry_count INTEGER DEFAULT 0,
  last_error TEXT,
  owner_id TEXT
))SQL";

const char* const kFuelCorrectionsSql = R"SQL(CREATE TABLE IF NOT EXISTS fuel_price_corrections_cache (
  client_id TEXT PRIMARY KEY,
  airport_id TEXT NOT NULL,
  fbo_name TEXT NOT NULL,
  fuel_type TEXT NOT NULL,
  service_type TEXT NOT NULL,
  price REAL,
  unavailable INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL,
  created_at_ms INTEGER NOT NULL,
  fetched_at_ms INTEGER,
  owner_id TEXT
))SQL";

void exec(Database& db, const QString& sql) { db.execute(sql); }
void exec(Database& db, const char* sql) { db.execute(QString::fromUtf8(sql)); }

void createWeightBalanceCache(Database& db)
{
    exec(db, entityTableSql(QStringLiteral("weight_balance_cache")));
    exec(db, syncStateIndexSql(QStringLiteral("idx_weight_balance_sync_state"), QStringLiteral("weight_balance_cache")));
}

void createLogbookCache(Database& db)
{
    exec(db, kLogbookCacheSql);
    exec(db, syncStateIndexSql(QStringLiteral("idx_logbook_sync_state"), QStringLiteral("logbook_cache")));
}

void createFuelCorrections(Database& db)
{
    exec(db, kFuelCorrectionsSql);
    exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fuel_corrections_airport ON fuel_price_corrections_cache(airport_id)"));
}

void createScratchpadsCache(Database& db)
{
    exec(db, entityTableSql(QStringLiteral("scratchpads_cache")));
    exec(db, syncStateIndexSql(QStringLiteral("idx_scratchpads_sync_state"), QStringLiteral("scratchpads_cache")));
}

void createUserWaypointsCache(Database& db)
{
    exec(db, entityTableSql(QStringLiteral("user_waypoints_cache")));
    exec(db, syncStateIndexSql(QStringLiteral("idx_user_waypoints_sync_state"), QStringLiteral("user_waypoints_cache")));
}

// The tables whose rows belong to one pilot.
const QStringList kOwnedTables = {
    QStringLiteral("aircraft_cache"),       QStringLiteral("flight_plans_cache"),   QStringLiteral("weight_balance_cache"),
    QStringLiteral("logbook_cache"),        QStringLiteral("scratchpads_cache"),    QStringLiteral("user_waypoints_cache"),
    QStringLiteral("current_route_cache"),  QStringLiteral("sync_queue"),           QStringLiteral("fuel_price_corrections_cache"),
};

// Files made before rows had owners get the column; their rows stay without an owner until a
// pilot takes them.
void ensureOwnerColumns(Database& db)
{
    for (const QString& table : kOwnedTables) {
        if (db.tableExists(table) && !db.columnExists(table, QStringLiteral("owner_id"))) {
            db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN owner_id TEXT").arg(table));
        }
    }
}

} // namespace

// One of the typed record caches whose create the backend answers with its own id.
struct UserDataCache::EntityTable {
    QString entityType;
    QString table;
    QString noun;
};

UserDataCache::UserDataCache(QString directory, Clock& clock, QObject* parent)
    : QObject(parent), m_directory(std::move(directory)), m_clock(&clock)
{
}

UserDataCache::~UserDataCache() = default;

QString UserDataCache::databasePath() const { return QDir(m_directory).filePath(kFileName); }

void UserDataCache::setCurrentUser(const std::optional<QString>& userId)
{
    if (m_user == userId) {
        return;
    }
    m_user = userId;
    Q_EMIT queueChanged();
}

QCoro::Task<Database*> UserDataCache::database()
{
    if (!m_db) {
        // Runs to its end without waiting, so an access made meanwhile cannot open a second
        // connection.
        m_db = initDatabase();
    }
    co_return m_db.get();
}

QCoro::Task<Database*> UserDataCache::userDatabase()
{
    Database* db = co_await database();
    if (!m_user) {
        throw NoSignedInUserError();
    }
    if (m_claimedFor != m_user) {
        claimUnownedRows(*db, *m_user);
        m_claimedFor = m_user;
    }
    co_return db;
}

std::unique_ptr<Database> UserDataCache::initDatabase()
{
    if (!QDir().mkpath(m_directory)) {
        throw DatabaseError(QStringLiteral("UserDataCache: cannot create the directory ") + m_directory);
    }
    auto db = Database::open(databasePath());
    db->transaction(
        [&] {
            const int version = db->userVersion();
            if (version == 0) {
                onCreate(*db, kSchemaVersion);
            } else if (version < kSchemaVersion) {
                onUpgrade(*db, version, kSchemaVersion);
            } else if (version > kSchemaVersion) {
                // Written by a later version: its tables are a superset of these, so it is used as
                // it is and keeps its version, so that version does not repeat its own steps.
                log(QStringLiteral("Database version %1 is newer than %2; using it as it is").arg(version).arg(kSchemaVersion));
            }
            ensureOwnerColumns(*db);
            if (version < kSchemaVersion) {
                db->setUserVersion(kSchemaVersion);
            }
        },
        Database::TransactionKind::exclusive);
    return db;
}

void UserDataCache::onCreate(Database& db, int /*version*/)
{
    exec(db, entityTableSql(QStringLiteral("aircraft_cache")));
    exec(db, entityTableSql(QStringLiteral("flight_plans_cache")));
    exec(db, entityTableSql(QStringLiteral("checklists_cache")));
    exec(db, kPreferencesCacheSql);
    exec(db, kScratchpadCacheSql);
    exec(db, entityTableSql(QStringLiteral("weight_balance_cache")));
    exec(db, kLogbookCacheSql);
    exec(db, entityTableSql(QStringLiteral("scratchpads_cache")));
    exec(db, entityTableSql(QStringLiteral("user_waypoints_cache")));
    exec(db, kCurrentRouteCacheSql);
    exec(db, kSyncQueueSql);
    exec(db, syncStateIndexSql(QStringLiteral("idx_aircraft_sync_state"), QStringLiteral("aircraft_cache")));
    exec(db, syncStateIndexSql(QStringLiteral("idx_flight_plans_sync_state"), QStringLiteral("flight_plans_cache")));
    exec(db, syncStateIndexSql(QStringLiteral("idx_checklists_sync_state"), QStringLiteral("checklists_cache")));
    exec(db, syncStateIndexSql(QStringLiteral("idx_weight_balance_sync_state"), QStringLiteral("weight_balance_cache")));
    exec(db, syncStateIndexSql(QStringLiteral("idx_logbook_sync_state"), QStringLiteral("logbook_cache")));
    exec(db, syncStateIndexSql(QStringLiteral("idx_scratchpads_sync_state"), QStringLiteral("scratchpads_cache")));
    exec(db, syncStateIndexSql(QStringLiteral("idx_user_waypoints_sync_state"), QStringLiteral("user_waypoints_cache")));
    exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_queue_entity ON sync_queue(entity_type, entity_id)"));
    createFuelCorrections(db);
    log(QStringLiteral("Database created with all tables"));
}

void UserDataCache::onUpgrade(Database& db, int oldVersion, int /*newVersion*/)
{
    if (oldVersion < 2) {
        createWeightBalanceCache(db);
        log(QStringLiteral("Migrated to version 2 (added weight_balance_cache)"));
    }
    if (oldVersion < 3) {
        createLogbookCache(db);
        log(QStringLiteral("Migrated to version 3 (added logbook_cache)"));
    }
    if (oldVersion < 4) {
        createFuelCorrections(db);
        log(QStringLiteral("Migrated to version 4 (added fuel_price_corrections_cache)"));
    }
    if (oldVersion < 5) {
        createScratchpadsCache(db);
        log(QStringLiteral("Migrated to version 5 (added scratchpads_cache)"));
    }
    if (oldVersion < 6) {
        createUserWaypointsCache(db);
        log(QStringLiteral("Migrated to version 6 (added user_waypoints_cache)"));
    }
}

void UserDataCache::claimUnownedRows(Database& db, const QString& user)
{
    int claimed = 0;
    db.transaction([&] {
        for (const QString& table : kOwnedTables) {
            if (!db.tableExists(table)) {
                continue;
            }
            // Accepted fuel prices are everyone's and stay without an owner.
            const QString shared = table == QStringLiteral("fuel_price_corrections_cache") ? QStringLiteral(" AND status <> 'accepted'") : QString();
            claimed += db.execute(QStringLiteral("UPDATE %1 SET owner_id = ? WHERE owner_id IS NULL%2").arg(table, shared), {user});
        }
    });
    if (claimed > 0) {
        log(QStringLiteral("Took %1 rows kept before rows had owners for the signed-in user").arg(claimed));
    }
}

// --- The queue ---

void UserDataCache::insertQueueRow(Database& db, const QString& owner, const QString& entityType, const QString& entityId,
                                   const QString& operation, const std::optional<QJsonObject>& data, qint64 createdAt)
{
    db.execute(QStringLiteral("DELETE FROM sync_queue WHERE entity_type = ? AND entity_id = ? AND operation = ?"),
               {entityType, entityId, operation});
    db.execute(QStringLiteral("INSERT INTO sync_queue (entity_type, entity_id, operation, data_json, created_at, owner_id) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {entityType, entityId, operation, data ? SqlValue(jsonText(*data)) : SqlValue(), createdAt, owner});
}

QCoro::Task<void> UserDataCache::queueSync(QString entityType, QString entityId, QString operation, std::optional<QJsonObject> data)
{
    Database* db = co_await userDatabase();
    const qint64 now = m_clock->nowMs();
    const QString owner = *m_user;
    db->transaction([&] { insertQueueRow(*db, owner, entityType, entityId, operation, data, now); });
    log(QStringLiteral("Queued %1 for %2:%3").arg(operation, entityType, entityId));
    Q_EMIT queueChanged();
}

QCoro::Task<std::vector<SyncOperation>> UserDataCache::getPendingSyncOperations()
{
    Database* db = co_await userDatabase();
    std::vector<SyncOperation> ops;
    for (const Row& row : db->query(QStringLiteral("SELECT %1 FROM sync_queue WHERE owner_id = ? ORDER BY created_at ASC, id ASC").arg(kQueueColumns),
                                    {*m_user})) {
        ops.push_back(SyncOperation::fromMap(row));
    }
    co_return ops;
}

QCoro::Task<std::vector<SyncOperation>> UserDataCache::getPendingOperationsForType(QString entityType)
{
    Database* db = co_await userDatabase();
    std::vector<SyncOperation> ops;
    for (const Row& row : db->query(QStringLiteral("SELECT %1 FROM sync_queue WHERE entity_type = ? AND owner_id = ? "
                                                   "ORDER BY created_at ASC, id ASC")
                                        .arg(kQueueColumns),
                                    {entityType, *m_user})) {
        ops.push_back(SyncOperation::fromMap(row));
    }
    co_return ops;
}

QCoro::Task<std::optional<SyncOperation>> UserDataCache::getSyncOperation(qint64 id)
{
    Database* db = co_await database();
    const auto row = db->queryOne(QStringLiteral("SELECT %1 FROM sync_queue WHERE id = ?").arg(kQueueColumns), {id});
    co_return row ? std::optional<SyncOperation>(SyncOperation::fromMap(*row)) : std::nullopt;
}

QCoro::Task<void> UserDataCache::removeSyncOperation(qint64 id)
{
    Database* db = co_await database();
    if (db->execute(QStringLiteral("DELETE FROM sync_queue WHERE id = ?"), {id}) > 0) {
        Q_EMIT queueChanged();
    }
}

QCoro::Task<void> UserDataCache::markSyncFailed(qint64 id, QString error)
{
    Database* db = co_await database();
    db->execute(QStringLiteral("UPDATE sync_queue SET retry_count = COALESCE(retry_count, 0) + 1, last_error = ? WHERE id = ?"),
                {error, id});
}

QCoro::Task<int> UserDataCache::getPendingSyncCount()
{
    Database* db = co_await userDatabase();
    const auto row = db->queryOne(QStringLiteral("SELECT COUNT(*) AS count FROM sync_queue WHERE owner_id = ?"), {*m_user});
    co_return row ? static_cast<int>(row->optInteger(QStringLiteral("count")).value_or(0)) : 0;
}

bool UserDataCache::hasQueuedOperation(Database& db, const QString& entityType, const QString& id, qint64 exceptQueueId,
                                       const std::optional<QString>& operation)
{
    QString sql = QStringLiteral("SELECT 1 FROM sync_queue WHERE entity_type = ? AND entity_id = ? AND id <> ?");
    SqlParams params{entityType, id, exceptQueueId};
    if (operation) {
        sql += QStringLiteral(" AND operation = ?");
        params.push_back(*operation);
    }
    return db.queryOne(sql + QStringLiteral(" LIMIT 1"), params).has_value();
}

// --- Typed record caches: flight plans, aircraft, weight-and-balance profiles ---

const UserDataCache::EntityTable& UserDataCache::entityTable(const QString& entityType)
{
    static const std::vector<EntityTable> tables = {
        {sync_entity::flightPlan, QStringLiteral("flight_plans_cache"), QStringLiteral("flight plans")},
        {sync_entity::aircraft, QStringLiteral("aircraft_cache"), QStringLiteral("aircraft")},
        {sync_entity::weightBalance, QStringLiteral("weight_balance_cache"), QStringLiteral("W&B profiles")},
    };
    for (const EntityTable& table : tables) {
        if (table.entityType == entityType) {
            return table;
        }
    }
    throw std::invalid_argument("UserDataCache: no record cache for entity type " + entityType.toStdString());
}

namespace {

template <typename T>
std::vector<QJsonObject> jsonList(const std::vector<T>& records)
{
    std::vector<QJsonObject> list;
    list.reserve(records.size());
    for (const T& record : records) {
        list.push_back(record.toJson());
    }
    return list;
}

QString recordIdOf(const QJsonObject& record)
{
    const QString id = lenient_json::recordId(record).value_or(QString());
    if (id.isEmpty()) {
        throw std::invalid_argument("UserDataCache: a record without an id cannot be stored");
    }
    return id;
}

} // namespace

QCoro::Task<void> UserDataCache::cacheEntityList(QString entityType, std::vector<QJsonObject> records)
{
    const EntityTable& table = entityTable(entityType);
    Database* db = co_await userDatabase();
    const qint64 now = m_clock->nowMs();
    const QString owner = *m_user;
    db->transaction([&] {
        db->execute(QStringLiteral("DELETE FROM %1 WHERE sync_state = 'synced' AND owner_id = ?").arg(table.table), {owner});
        for (const QJsonObject& record : records) {
            const QString id = lenient_json::recordId(record).value_or(QString());
            if (id.isEmpty()) {
                log(QStringLiteral("Skipped a listed record of %1 without an id").arg(entityType));
                continue;
            }
            // A local change still on its way wins over the listed copy, and a record whose delete
            // is queued is not brought back.
            const auto existing = db->queryOne(QStringLiteral("SELECT sync_state FROM %1 WHERE id = ?").arg(table.table), {id});
            if (existing && existing->optText(QStringLiteral("sync_state")) == kPending && hasQueuedOperation(*db, entityType, id, 0)) {
                continue;
            }
            if (hasQueuedOperation(*db, entityType, id, 0, sync_op::remove)) {
                continue;
            }
            db->execute(QStringLiteral("INSERT OR REPLACE INTO %1 (id, convex_id, data_json, sync_state, updated_at, synced_at, owner_id) "
                                       "VALUES (?, ?, ?, 'synced', ?, ?, ?)")
                            .arg(table.table),
                        {id, id, jsonText(record), now, now, owner});
        }
    });
    log(QStringLiteral("Cached %1 %2").arg(records.size()).arg(table.noun));
}

QCoro::Task<void> UserDataCache::saveEntityWithQueuedOp(QString entityType, QJsonObject record, std::optional<QString> operation,
                                                        QJsonObject args)
{
    const EntityTable& table = entityTable(entityType);
    const QString id = recordIdOf(record);
    Database* db = co_await userDatabase();
    const qint64 now = m_clock->nowMs();
    const QString owner = *m_user;
    db->transaction([&] {
        db->execute(QStringLiteral("INSERT OR REPLACE INTO %1 (id, convex_id, data_json, sync_state, updated_at, synced_at, owner_id) "
                                   "VALUES (?, ?, ?, 'pending', ?, NULL, ?)")
                        .arg(table.table),
                    {id, isLocalId(id) ? SqlValue() : SqlValue(id), jsonText(record), now, owner});
        if (operation) {
            insertQueueRow(*db, owner, entityType, id, *operation, args, now);
        }
    });
    if (operation) {
        log(QStringLiteral("Saved %1 row + queued %2 for %3").arg(entityType, *operation, id));
        Q_EMIT queueChanged();
    }
}

QCoro::Task<void> UserDataCache::deleteEntityWithQueuedOp(QString entityType, QString id, bool queue)
{
    const EntityTable& table = entityTable(entityType);
    Database* db = co_await userDatabase();
    const qint64 now = m_clock->nowMs();
    const QString owner = *m_user;
    db->transaction([&] {
        db->execute(QStringLiteral("DELETE FROM %1 WHERE id = ? AND owner_id = ?").arg(table.table), {id, owner});
        if (queue) {
            insertQueueRow(*db, owner, entityType, id, sync_op::remove, std::nullopt, now);
        }
    });
    if (queue) {
        log(QStringLiteral("Deleted %1 row + queued delete for %2").arg(entityType, id));
        Q_EMIT queueChanged();
    }
}

QCoro::Task<std::vector<QJsonObject>> UserDataCache::entityRecords(QString entityType)
{
    const EntityTable& table = entityTable(entityType);
    Database* db = co_await userDatabase();
    std::vector<QJsonObject> records;
    for (const Row& row : db->query(QStringLiteral("SELECT id, data_json FROM %1 WHERE owner_id = ? ORDER BY rowid").arg(table.table), {*m_user})) {
        records.push_back(parseObject(row.text(QStringLiteral("data_json")), table.table + QStringLiteral(" row ") + row.text(QStringLiteral("id"))));
    }
    co_return records;
}

QCoro::Task<void> UserDataCache::cacheFlightPlans(std::vector<FlightPlan> plans)
{
    co_await cacheEntityList(sync_entity::flightPlan, jsonList(plans));
}

QCoro::Task<void> UserDataCache::saveFlightPlanLocal(FlightPlan plan)
{
    co_await saveEntityWithQueuedOp(sync_entity::flightPlan, plan.toJson(), std::nullopt, {});
}

QCoro::Task<void> UserDataCache::saveFlightPlanWithQueuedOp(FlightPlan plan, QString operation, QJsonObject args)
{
    co_await saveEntityWithQueuedOp(sync_entity::flightPlan, plan.toJson(), std::move(operation), std::move(args));
}

QCoro::Task<std::vector<FlightPlan>> UserDataCache::getCachedFlightPlans()
{
    const std::vector<QJsonObject> records = co_await entityRecords(sync_entity::flightPlan);
    const qint64 now = m_clock->nowMs();
    std::vector<FlightPlan> plans;
    for (const QJsonObject& record : records) {
        plans.push_back(FlightPlan::fromJson(record, now));
    }
    co_return plans;
}

QCoro::Task<std::optional<FlightPlan>> UserDataCache::getCachedFlightPlanById(QString id)
{
    Database* db = co_await userDatabase();
    const auto row = db->queryOne(QStringLiteral("SELECT data_json FROM flight_plans_cache WHERE id = ? AND owner_id = ?"), {id, *m_user});
    if (!row) {
        co_return std::nullopt;
    }
    co_return FlightPlan::fromJson(parseObject(row->text(QStringLiteral("data_json")), QStringLiteral("flight_plans_cache row ") + id), m_clock->nowMs());
}

QCoro::Task<void> UserDataCache::deleteFlightPlanLocal(QString id)
{
    co_await deleteEntityWithQueuedOp(sync_entity::flightPlan, std::move(id), false);
}

QCoro::Task<void> UserDataCache::deleteFlightPlanWithQueuedOp(QString id)
{
    co_await deleteEntityWithQueuedOp(sync_entity::flightPlan, std::move(id), true);
}

QCoro::Task<void> UserDataCache::cacheAircraft(std::vector<Aircraft> aircraft)
{
    co_await cacheEntityList(sync_entity::aircraft, jsonList(aircraft));
}

QCoro::Task<std::vector<Aircraft>> UserDataCache::getCachedAircraft()
{
    const std::vector<QJsonObject> records = co_await entityRecords(sync_entity::aircraft);
    const qint64 now = m_clock->nowMs();
    std::vector<Aircraft> aircraft;
    for (const QJsonObject& record : records) {
        aircraft.push_back(Aircraft::fromJson(record, now));
    }
    co_return aircraft;
}

QCoro::Task<void> UserDataCache::saveAircraftWithQueuedOp(Aircraft aircraft, QString operation, QJsonObject args)
{
    co_await saveEntityWithQueuedOp(sync_entity::aircraft, aircraft.toJson(), std::move(operation), std::move(args));
}

QCoro::Task<void> UserDataCache::deleteAircraftWithQueuedOp(QString id)
{
    co_await deleteEntityWithQueuedOp(sync_entity::aircraft, std::move(id), true);
}

QCoro::Task<void> UserDataCache::cacheWeightBalance(std::vector<WeightBalanceProfile> profiles)
{
    co_await cacheEntityList(sync_entity::weightBalance, jsonList(profiles));
}

QCoro::Task<void> UserDataCache::saveWeightBalanceLocal(WeightBalanceProfile profile)
{
    co_await saveEntityWithQueuedOp(sync_entity::weightBalance, profile.toJson(), std::nullopt, {});
}

QCoro::Task<void> UserDataCache::saveWeightBalanceWithQueuedOp(WeightBalanceProfile profile, QString operation, QJsonObject args)
{
    co_await saveEntityWithQueuedOp(sync_entity::weightBalance, profile.toJson(), std::move(operation), std::move(args));
}

QCoro::Task<void> UserDataCache::deleteWeightBalanceWithQueuedOp(QString id)
{
    co_await deleteEntityWithQueuedOp(sync_entity::weightBalance, std::move(id), true);
}

QCoro::Task<std::optional<WeightBalanceProfile>> UserDataCache::getCachedWeightBalanceByAircraftId(QString aircraftId)
{
    const std::vector<QJsonObject> records = co_await entityRecords(sync_entity::weightBalance);
    const qint64 now = m_clock->nowMs();
    for (const QJsonObject& record : records) {
        if (lenient_json::asText(record.value(QStringLiteral("aircraftId"))) == aircraftId) {
            co_return WeightBalanceProfile::fromJson(record, now);
        }
    }
    co_return std::nullopt;
}

// --- Answers of the backend for the typed records ---

void UserDataCache::retargetQueuedOperations(Database& db, const QString& entityType, const QString& localId,
                                             const QString& serverId, qint64 processingQueueId)
{
    const auto rows = db.query(QStringLiteral("SELECT %1 FROM sync_queue WHERE entity_type = ? AND entity_id = ? AND id <> ?").arg(kQueueColumns),
                               {entityType, localId, processingQueueId});
    for (const Row& row : rows) {
        const SyncOperation op = SyncOperation::fromMap(row);
        QString operation = op.operation;
        std::optional<QString> dataJson = op.dataJson;
        if (op.dataJson) {
            try {
                QJsonObject data = op.data();
                if (lenient_json::asText(data.value(QStringLiteral("id"))) == localId) {
                    data.insert(QStringLiteral("id"), serverId);
                }
                // A second create saved while the first was on its way: the record exists now, so
                // it becomes an update of it. Weight-and-balance saves are one call for both.
                if (operation == sync_op::create && entityType != sync_entity::weightBalance) {
                    operation = sync_op::update;
                    data.remove(QStringLiteral("clientId"));
                }
                dataJson = jsonText(data);
            } catch (const JsonFormatError&) {
                // Sent as stored; its failure is recorded on the row.
            }
        } else if (operation == sync_op::create && entityType != sync_entity::weightBalance) {
            operation = sync_op::update;
        }
        db.execute(QStringLiteral("UPDATE sync_queue SET entity_id = ?, operation = ?, data_json = ? WHERE id = ?"),
                   {serverId, operation, dataJson, op.id});
    }
}

namespace {

// Where a record's id appears in other records: the stored JSON of a table under a key, and the
// queued arguments of an entity type under a key.
struct Reference {
    QString table;
    QString entityType;
    QString key;
};

const std::vector<Reference>& referencesTo(const QString& entityType)
{
    static const std::vector<Reference> aircraft = {
        {QStringLiteral("flight_plans_cache"), sync_entity::flightPlan, QStringLiteral("aircraftId")},
        {QStringLiteral("weight_balance_cache"), sync_entity::weightBalance, QStringLiteral("aircraftId")},
        {QStringLiteral("logbook_cache"), sync_entity::logbook, QStringLiteral("aircraftId")},
        {QStringLiteral("current_route_cache"), QString(), QStringLiteral("aircraftId")},
    };
    static const std::vector<Reference> flightPlan = {
        {QStringLiteral("logbook_cache"), sync_entity::logbook, QStringLiteral("flightPlanId")},
        {QStringLiteral("current_route_cache"), QString(), QStringLiteral("existingId")},
    };
    static const std::vector<Reference> none;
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
void rewriteJsonKey(Database& db, const QString& selectSql, const QString& updateSql, SqlParams params, const QString& key,
                    const QString& from, const QString& to)
{
    params.push_back(QStringLiteral("$.") + key);
    params.push_back(from);
    for (const Row& row : db.query(selectSql, params)) {
        QJsonObject data = parseObject(row.text(QStringLiteral("data_json")), QStringLiteral("a record referring to ") + from);
        data.insert(key, to);
        db.execute(updateSql, {jsonText(data), row.value(QStringLiteral("row_key"))});
    }
}

} // namespace

void UserDataCache::rewriteReferences(Database& db, const QString& entityType, const QString& localId, const QString& serverId)
{
    for (const Reference& ref : referencesTo(entityType)) {
        if (db.tableExists(ref.table)) {
            rewriteJsonKey(db,
                           QStringLiteral("SELECT rowid AS row_key, data_json FROM %1 WHERE json_valid(data_json) AND json_extract(data_json, ?) = ?").arg(ref.table),
                           QStringLiteral("UPDATE %1 SET data_json = ? WHERE rowid = ?").arg(ref.table), {}, ref.key, localId, serverId);
        }
        if (!ref.entityType.isEmpty()) {
            rewriteJsonKey(db,
                           QStringLiteral("SELECT rowid AS row_key, data_json FROM sync_queue WHERE entity_type = ? AND json_valid(data_json) "
                                          "AND json_extract(data_json, ?) = ?"),
                           QStringLiteral("UPDATE sync_queue SET data_json = ? WHERE rowid = ?"), {ref.entityType}, ref.key, localId, serverId);
        }
    }
}

QCoro::Task<void> UserDataCache::rekeyEntity(QString entityType, QString localId, QString serverId, qint64 processingQueueId)
{
    if (localId == serverId) {
        co_await markEntitySynced(std::move(entityType), std::move(localId), processingQueueId);
        co_return;
    }
    const EntityTable& table = entityTable(entityType);
    Database* db = co_await database();
    const qint64 now = m_clock->nowMs();
    db->transaction([&] {
        retargetQueuedOperations(*db, entityType, localId, serverId, processingQueueId);
        const auto row = db->queryOne(QStringLiteral("SELECT data_json, owner_id FROM %1 WHERE id = ?").arg(table.table), {localId});
        if (row) {
            QJsonObject data = parseObject(row->text(QStringLiteral("data_json")), table.table + QStringLiteral(" row ") + localId);
            data.insert(QStringLiteral("id"), serverId);
            const bool stillQueued = hasQueuedOperation(*db, entityType, serverId, processingQueueId);
            db->execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table.table), {localId});
            db->execute(QStringLiteral("INSERT OR REPLACE INTO %1 (id, convex_id, data_json, sync_state, updated_at, synced_at, owner_id) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?)")
                            .arg(table.table),
                        {serverId, serverId, jsonText(data), stillQueued ? kPending : kSynced, now,
                         stillQueued ? SqlValue() : SqlValue(now), row->value(QStringLiteral("owner_id"))});
        }
        rewriteReferences(*db, entityType, localId, serverId);
    });
    log(QStringLiteral("%1 %2 synced as %3").arg(entityType, localId, serverId));
}

QCoro::Task<void> UserDataCache::markEntitySynced(QString entityType, QString id, qint64 processingQueueId)
{
    const EntityTable& table = entityTable(entityType);
    Database* db = co_await database();
    const qint64 now = m_clock->nowMs();
    db->transaction([&] {
        if (hasQueuedOperation(*db, entityType, id, processingQueueId)) {
            return;
        }
        db->execute(QStringLiteral("UPDATE %1 SET sync_state = 'synced', synced_at = ? WHERE id = ? AND sync_state = 'pending'").arg(table.table),
                    {now, id});
    });
}

// --- The route being edited ---

QCoro::Task<void> UserDataCache::saveCurrentRoute(QJsonObject route)
{
    try {
        Database* db = co_await userDatabase();
        const qint64 now = m_clock->nowMs();
        db->execute(QString::fromUtf8(kCurrentRouteCacheSql));
        // A file made before rows had owners may hold the table without the column.
        if (!db->columnExists(QStringLiteral("current_route_cache"), QStringLiteral("owner_id"))) {
            db->execute(QStringLiteral("ALTER TABLE current_route_cache ADD COLUMN owner_id TEXT"));
        }
        db->execute(QStringLiteral("INSERT OR REPLACE INTO current_route_cache (id, data_json, updated_at, owner_id) VALUES ('current_route', ?, ?, ?)"),
                    {jsonText(route), now, *m_user});
        log(QStringLiteral("Saved current route"));
    } catch (const std::exception& e) {
        log(QStringLiteral("Error saving current route: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<std::optional<QJsonObject>> UserDataCache::getCachedCurrentRoute()
{
    try {
        Database* db = co_await userDatabase();
        if (!db->tableExists(QStringLiteral("current_route_cache"))) {
            co_return std::nullopt;
        }
        const auto row = db->queryOne(QStringLiteral("SELECT data_json FROM current_route_cache WHERE owner_id = ? ORDER BY rowid LIMIT 1"), {*m_user});
        if (!row) {
            co_return std::nullopt;
        }
        co_return parseObject(row->text(QStringLiteral("data_json")), QStringLiteral("the current route"));
    } catch (const std::exception& e) {
        log(QStringLiteral("Error loading current route: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<void> UserDataCache::clearCurrentRoute()
{
    try {
        Database* db = co_await userDatabase();
        if (db->tableExists(QStringLiteral("current_route_cache"))) {
            db->execute(QStringLiteral("DELETE FROM current_route_cache WHERE owner_id = ?"), {*m_user});
        }
        log(QStringLiteral("Cleared current route"));
    } catch (const std::exception& e) {
        log(QStringLiteral("Error clearing current route: ") + QString::fromUtf8(e.what()));
    }
}

// --- Scratchpad pads and user waypoints ---

namespace {
const QString kPadsTable = QStringLiteral("scratchpads_cache");
const QString kWaypointsTable = QStringLiteral("user_waypoints_cache");
} // namespace

QCoro::Task<void> UserDataCache::saveWithQueuedUpsert(QString table, QString entityType, QString id, QString dataJson)
{
    Database* db = co_await userDatabase();
    const qint64 now = m_clock->nowMs();
    const QString owner = *m_user;
    db->transaction([&] {
        const auto row = db->queryOne(QStringLiteral("SELECT convex_id FROM %1 WHERE id = ?").arg(table), {id});
        const SqlValue convexId = row ? row->value(QStringLiteral("convex_id")) : SqlValue();
        db->execute(QStringLiteral("INSERT OR REPLACE INTO %1 (id, convex_id, data_json, sync_state, updated_at, synced_at, owner_id) "
                                   "VALUES (?, ?, ?, 'pending', ?, NULL, ?)")
                        .arg(table),
                    {id, convexId, dataJson, now, owner});
        insertQueueRow(*db, owner, entityType, id, sync_op::upsert, std::nullopt, now);
    });
    Q_EMIT queueChanged();
}

QCoro::Task<void> UserDataCache::tombstone(QString table, QString entityType, QString id)
{
    Database* db = co_await userDatabase();
    const qint64 now = m_clock->nowMs();
    const QString owner = *m_user;
    db->transaction([&] {
        db->execute(QStringLiteral("UPDATE %1 SET sync_state = 'pending_delete', updated_at = ? WHERE id = ? AND owner_id = ?").arg(table),
                    {now, id, owner});
        db->execute(QStringLiteral("DELETE FROM sync_queue WHERE entity_type = ? AND entity_id = ?"), {entityType, id});
        insertQueueRow(*db, owner, entityType, id, sync_op::remove, std::nullopt, now);
    });
    Q_EMIT queueChanged();
}

QCoro::Task<std::optional<Row>> UserDataCache::ownedRecordRow(QString table, QString id)
{
    Database* db = co_await userDatabase();
    co_return db->queryOne(QStringLiteral("SELECT %1 FROM %2 WHERE id = ? AND owner_id = ?").arg(kRecordColumns, table), {id, *m_user});
}

QCoro::Task<std::optional<Row>> UserDataCache::recordRow(QString table, QString id)
{
    Database* db = co_await database();
    co_return db->queryOne(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(kRecordColumns, table), {id});
}

QCoro::Task<std::vector<Row>> UserDataCache::visibleRecordRows(QString table)
{
    Database* db = co_await userDatabase();
    co_return db->query(QStringLiteral("SELECT %1 FROM %2 WHERE sync_state <> 'pending_delete' AND owner_id = ? ORDER BY updated_at DESC")
                            .arg(kRecordColumns, table),
                        {*m_user});
}

QCoro::Task<void> UserDataCache::markRecordSynced(QString table, QString entityType, QString serverId, QString localId,
                                                  std::optional<qint64> sentUpdatedAt, std::optional<qint64> processingQueueId)
{
    Database* db = co_await database();
    const qint64 now = m_clock->nowMs();
    db->transaction([&] {
        const auto row = db->queryOne(QStringLiteral("SELECT sync_state, updated_at FROM %1 WHERE id = ?").arg(table), {localId});
        if (!row || row->optText(QStringLiteral("sync_state")) == kPendingDelete) {
            return;
        }
        // Saved again while the upload was on its way: the backend has not got that content, so
        // the row stays pending (its new upsert is queued) and only learns the server id.
        const bool changedSince = (sentUpdatedAt && row->optInteger(QStringLiteral("updated_at")) != sentUpdatedAt)
            || (processingQueueId && hasQueuedOperation(*db, entityType, localId, *processingQueueId, sync_op::upsert));
        if (changedSince) {
            db->execute(QStringLiteral("UPDATE %1 SET convex_id = ? WHERE id = ?").arg(table), {serverId, localId});
        } else {
            db->execute(QStringLiteral("UPDATE %1 SET convex_id = ?, sync_state = 'synced', synced_at = ? WHERE id = ?").arg(table),
                        {serverId, now, localId});
        }
    });
}

QCoro::Task<void> UserDataCache::purgeTombstone(QString table, QString id)
{
    Database* db = co_await database();
    db->execute(QStringLiteral("DELETE FROM %1 WHERE id = ? AND sync_state = 'pending_delete'").arg(table), {id});
}

QCoro::Task<void> UserDataCache::mergeFromServer(QString table, std::vector<QJsonObject> records, bool withDeletions)
{
    Database* db = co_await userDatabase();
    const qint64 now = m_clock->nowMs();
    const QString owner = *m_user;
    db->transaction([&] {
        struct Local {
            QString syncState;
            qint64 updatedAt = 0;
        };
        std::map<QString, Local> locals;
        for (const Row& row : db->query(QStringLiteral("SELECT id, sync_state, updated_at FROM %1 WHERE owner_id = ?").arg(table), {owner})) {
            locals[row.text(QStringLiteral("id"))] = {row.optText(QStringLiteral("sync_state")).value_or(kSynced),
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
            const bool localChange = local != locals.end() && (local->second.syncState == kPending || local->second.syncState == kPendingDelete);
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
                        {key, serverId, jsonText(record), updatedAt, now, owner});
        }
        for (const auto& [id, local] : locals) {
            if (!seen.contains(id) && local.syncState == kSynced) {
                db->execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {id});
            }
        }
    });
}

QCoro::Task<void> UserDataCache::saveScratchpadWithQueuedOp(QString id, QString dataJson)
{
    co_await saveWithQueuedUpsert(kPadsTable, sync_entity::scratchpads, std::move(id), std::move(dataJson));
}

QCoro::Task<void> UserDataCache::tombstoneScratchpad(QString id) { co_await tombstone(kPadsTable, sync_entity::scratchpads, std::move(id)); }

QCoro::Task<std::optional<Row>> UserDataCache::getScratchpadRow(QString id) { co_return co_await ownedRecordRow(kPadsTable, std::move(id)); }

QCoro::Task<std::vector<Row>> UserDataCache::getScratchpadRows() { co_return co_await visibleRecordRows(kPadsTable); }

QCoro::Task<void> UserDataCache::mergeScratchpadsFromServer(std::vector<QJsonObject> records)
{
    co_await mergeFromServer(kPadsTable, std::move(records), false);
}

QCoro::Task<void> UserDataCache::saveUserWaypointWithQueuedOp(QString id, QString dataJson)
{
    co_await saveWithQueuedUpsert(kWaypointsTable, sync_entity::userWaypoints, std::move(id), std::move(dataJson));
}

QCoro::Task<void> UserDataCache::tombstoneUserWaypoint(QString id)
{
    co_await tombstone(kWaypointsTable, sync_entity::userWaypoints, std::move(id));
}

QCoro::Task<std::optional<Row>> UserDataCache::getUserWaypointRow(QString id)
{
    co_return co_await ownedRecordRow(kWaypointsTable, std::move(id));
}

QCoro::Task<std::vector<Row>> UserDataCache::getUserWaypointRows() { co_return co_await visibleRecordRows(kWaypointsTable); }

QCoro::Task<void> UserDataCache::mergeUserWaypointsFromServer(std::vector<QJsonObject> records)
{
    co_await mergeFromServer(kWaypointsTable, std::move(records), true);
}

QCoro::Task<std::optional<Row>> UserDataCache::scratchpadRowForSync(QString id) { co_return co_await recordRow(kPadsTable, std::move(id)); }

QCoro::Task<std::optional<Row>> UserDataCache::userWaypointRowForSync(QString id)
{
    co_return co_await recordRow(kWaypointsTable, std::move(id));
}

QCoro::Task<void> UserDataCache::markScratchpadSynced(QString serverId, QString localId, std::optional<qint64> sentUpdatedAt,
                                                      std::optional<qint64> processingQueueId)
{
    co_await markRecordSynced(kPadsTable, sync_entity::scratchpads, std::move(serverId), std::move(localId), sentUpdatedAt, processingQueueId);
}

QCoro::Task<void> UserDataCache::markUserWaypointSynced(QString serverId, QString localId, std::optional<qint64> sentUpdatedAt,
                                                        std::optional<qint64> processingQueueId)
{
    co_await markRecordSynced(kWaypointsTable, sync_entity::userWaypoints, std::move(serverId), std::move(localId), sentUpdatedAt,
                              processingQueueId);
}

QCoro::Task<void> UserDataCache::purgeScratchpadTombstone(QString id) { co_await purgeTombstone(kPadsTable, std::move(id)); }

QCoro::Task<void> UserDataCache::purgeUserWaypointTombstone(QString id) { co_await purgeTombstone(kWaypointsTable, std::move(id)); }

} // namespace qm
