#include "data/sync/user_data_schema.h"

#include "core/log/app_logger.h"
#include "data/sync/user_data_rows.h"

#include <QScopeGuard>

#include <stdexcept>

namespace qm {
namespace {

// The columns shared by the entity caches. owner_id, last, names the pilot the row belongs to.
QString userDataEntityTableSql(const QString& table)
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

QString userDataSyncStateIndexSql(const QString& index, const QString& table)
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(sync_state)").arg(index, table);
}

const char* const kUserDataPreferencesCacheSql = R"SQL(CREATE TABLE IF NOT EXISTS preferences_cache (
  id TEXT PRIMARY KEY DEFAULT 'user_preferences',
  data_json TEXT NOT NULL,
  sync_state TEXT NOT NULL DEFAULT 'synced',
  updated_at INTEGER NOT NULL,
  synced_at INTEGER
))SQL";

const char* const kUserDataScratchpadCacheSql = R"SQL(CREATE TABLE IF NOT EXISTS scratchpad_cache (
  id TEXT PRIMARY KEY DEFAULT 'user_scratchpad',
  data_json TEXT NOT NULL,
  sync_state TEXT NOT NULL DEFAULT 'synced',
  updated_at INTEGER NOT NULL,
  synced_at INTEGER
))SQL";

const char* const kUserDataCurrentRouteCacheSql = R"SQL(CREATE TABLE IF NOT EXISTS current_route_cache (
  id TEXT PRIMARY KEY DEFAULT 'current_route',
  data_json TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  owner_id TEXT
))SQL";

const char* const kUserDataLogbookCacheSql = R"SQL(CREATE TABLE IF NOT EXISTS logbook_cache (
  id TEXT PRIMARY KEY,
  convex_id TEXT,
  client_id TEXT,
  data_json TEXT NOT NULL,
  sync_state TEXT NOT NULL DEFAULT 'synced',
  updated_at INTEGER NOT NULL,
  synced_at INTEGER,
  owner_id TEXT
))SQL";

const char* const kUserDataSyncQueueSql = R"SQL(CREATE TABLE IF NOT EXISTS sync_queue (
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

const char* const kUserDataFuelCorrectionsSql = R"SQL(CREATE TABLE IF NOT EXISTS fuel_price_corrections_cache (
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

void userDataExec(Database& db, const QString& sql) { db.execute(sql); }
void userDataExec(Database& db, const char* sql) { db.execute(QString::fromUtf8(sql)); }

void userDataLog(const QString& line) { AppLogger::debug(user_data_rows::kLogSource, line); }

void userDataCreateWeightBalanceCache(Database& db)
{
    userDataExec(db, userDataEntityTableSql(QStringLiteral("weight_balance_cache")));
    userDataExec(db, userDataSyncStateIndexSql(QStringLiteral("idx_weight_balance_sync_state"), QStringLiteral("weight_balance_cache")));
}

void userDataCreateLogbookCache(Database& db)
{
    userDataExec(db, kUserDataLogbookCacheSql);
    userDataExec(db, userDataSyncStateIndexSql(QStringLiteral("idx_logbook_sync_state"), QStringLiteral("logbook_cache")));
}

void userDataCreateFuelCorrections(Database& db)
{
    userDataExec(db, kUserDataFuelCorrectionsSql);
    userDataExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_fuel_corrections_airport ON fuel_price_corrections_cache(airport_id)"));
}

void userDataCreateScratchpadsCache(Database& db)
{
    userDataExec(db, userDataEntityTableSql(QStringLiteral("scratchpads_cache")));
    userDataExec(db, userDataSyncStateIndexSql(QStringLiteral("idx_scratchpads_sync_state"), QStringLiteral("scratchpads_cache")));
}

void userDataCreateUserWaypointsCache(Database& db)
{
    userDataExec(db, userDataEntityTableSql(QStringLiteral("user_waypoints_cache")));
    userDataExec(db, userDataSyncStateIndexSql(QStringLiteral("idx_user_waypoints_sync_state"), QStringLiteral("user_waypoints_cache")));
}

// A counter that every write to logbook_cache bumps, from any connection, so that the logbook's
// poll can tell an unchanged cache with a one-row read instead of reading and parsing every entry.
// Kept by triggers so that no writer can forget it; made on every open, so older files get it too.
// A write of many rows at once holds the triggers off with the row of logbook_revision_hold, set
// and cleared inside its own transaction (so no other connection ever sees it), and bumps the
// counter once itself (UserDataSchema::writeLogbookAsOneChange).
void userDataCreateLogbookRevision(Database& db)
{
    if (!db.tableExists(QStringLiteral("logbook_cache"))) {
        return;
    }
    userDataExec(db, "CREATE TABLE IF NOT EXISTS logbook_revision (id INTEGER PRIMARY KEY CHECK (id = 1), value INTEGER NOT NULL)");
    userDataExec(db, "INSERT OR IGNORE INTO logbook_revision (id, value) VALUES (1, 0)");
    userDataExec(db, "CREATE TABLE IF NOT EXISTS logbook_revision_hold (id INTEGER PRIMARY KEY CHECK (id = 1))");
    // Never committed; should one ever be, every later write would leave the counter alone.
    userDataExec(db, "DELETE FROM logbook_revision_hold");
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        const QString name = QString::fromLatin1(event).toLower();
        userDataExec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS logbook_cache_revision_%1 AFTER %2 ON logbook_cache "
                                        "WHEN NOT EXISTS (SELECT 1 FROM logbook_revision_hold) "
                                        "BEGIN UPDATE logbook_revision SET value = value + 1 WHERE id = 1; END")
                             .arg(name, QString::fromLatin1(event)));
    }
}

// The revision's triggers as files before version 7 have them, bumping on every row: dropped, so
// that the open makes them again in their current form.
void userDataDropLogbookRevisionTriggers(Database& db)
{
    for (const char* event : {"insert", "update", "delete"}) {
        userDataExec(db, QStringLiteral("DROP TRIGGER IF EXISTS logbook_cache_revision_%1").arg(QString::fromLatin1(event)));
    }
}

} // namespace

VersionedSchema UserDataSchema::versioned()
{
    VersionedSchema schema;
    schema.version = kVersion;
    // Pages of 16 KB rather than SQLite's 4 KB: an import of thousands of flights writes a quarter
    // as many pages, and its commit costs SQLite and the file system per page far more than per
    // byte.
    schema.pageSize = kPageSize;
    schema.create = &UserDataSchema::create;
    schema.upgrade = &UserDataSchema::upgrade;
    schema.afterMigration = &UserDataSchema::afterMigration;
    return schema;
}

const QStringList& UserDataSchema::ownedTables()
{
    static const QStringList tables = {
        QStringLiteral("aircraft_cache"),      QStringLiteral("flight_plans_cache"), QStringLiteral("weight_balance_cache"),
        QStringLiteral("logbook_cache"),       QStringLiteral("scratchpads_cache"),  QStringLiteral("user_waypoints_cache"),
        QStringLiteral("current_route_cache"), QStringLiteral("sync_queue"),         QStringLiteral("fuel_price_corrections_cache"),
    };
    return tables;
}

QString UserDataSchema::currentRouteTableSql() { return QString::fromUtf8(kUserDataCurrentRouteCacheSql); }

void UserDataSchema::create(Database& db)
{
    userDataExec(db, userDataEntityTableSql(QStringLiteral("aircraft_cache")));
    userDataExec(db, userDataEntityTableSql(QStringLiteral("flight_plans_cache")));
    userDataExec(db, userDataEntityTableSql(QStringLiteral("checklists_cache")));
    userDataExec(db, kUserDataPreferencesCacheSql);
    userDataExec(db, kUserDataScratchpadCacheSql);
    userDataExec(db, userDataEntityTableSql(QStringLiteral("weight_balance_cache")));
    userDataExec(db, kUserDataLogbookCacheSql);
    userDataExec(db, userDataEntityTableSql(QStringLiteral("scratchpads_cache")));
    userDataExec(db, userDataEntityTableSql(QStringLiteral("user_waypoints_cache")));
    userDataExec(db, kUserDataCurrentRouteCacheSql);
    userDataExec(db, kUserDataSyncQueueSql);
    userDataExec(db, userDataSyncStateIndexSql(QStringLiteral("idx_aircraft_sync_state"), QStringLiteral("aircraft_cache")));
    userDataExec(db, userDataSyncStateIndexSql(QStringLiteral("idx_flight_plans_sync_state"), QStringLiteral("flight_plans_cache")));
    userDataExec(db, userDataSyncStateIndexSql(QStringLiteral("idx_checklists_sync_state"), QStringLiteral("checklists_cache")));
    userDataExec(db, userDataSyncStateIndexSql(QStringLiteral("idx_weight_balance_sync_state"), QStringLiteral("weight_balance_cache")));
    userDataExec(db, userDataSyncStateIndexSql(QStringLiteral("idx_logbook_sync_state"), QStringLiteral("logbook_cache")));
    userDataExec(db, userDataSyncStateIndexSql(QStringLiteral("idx_scratchpads_sync_state"), QStringLiteral("scratchpads_cache")));
    userDataExec(db, userDataSyncStateIndexSql(QStringLiteral("idx_user_waypoints_sync_state"), QStringLiteral("user_waypoints_cache")));
    userDataExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_queue_entity ON sync_queue(entity_type, entity_id)"));
    userDataCreateFuelCorrections(db);
    userDataLog(QStringLiteral("Database created with all tables"));
}

void UserDataSchema::upgrade(Database& db, int fromVersion)
{
    if (fromVersion < 2) {
        userDataCreateWeightBalanceCache(db);
        userDataLog(QStringLiteral("Migrated to version 2 (added weight_balance_cache)"));
    }
    if (fromVersion < 3) {
        userDataCreateLogbookCache(db);
        userDataLog(QStringLiteral("Migrated to version 3 (added logbook_cache)"));
    }
    if (fromVersion < 4) {
        userDataCreateFuelCorrections(db);
        userDataLog(QStringLiteral("Migrated to version 4 (added fuel_price_corrections_cache)"));
    }
    if (fromVersion < 5) {
        userDataCreateScratchpadsCache(db);
        userDataLog(QStringLiteral("Migrated to version 5 (added scratchpads_cache)"));
    }
    if (fromVersion < 6) {
        userDataCreateUserWaypointsCache(db);
        userDataLog(QStringLiteral("Migrated to version 6 (added user_waypoints_cache)"));
    }
    if (fromVersion < 7) {
        userDataDropLogbookRevisionTriggers(db);
        userDataLog(QStringLiteral("Migrated to version 7 (logbook revision bumped once per import)"));
    }
}

void UserDataSchema::afterMigration(Database& db, int storedVersion)
{
    if (storedVersion > kVersion) {
        // Its tables are a superset of these; it keeps its version (openVersioned leaves it).
        userDataLog(QStringLiteral("Database version %1 is newer than %2; using it as it is").arg(storedVersion).arg(kVersion));
    }
    // Files made before rows had owners get the column; their rows stay without an owner until a
    // pilot takes them.
    for (const QString& table : ownedTables()) {
        if (db.tableExists(table) && !db.columnExists(table, QStringLiteral("owner_id"))) {
            db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN owner_id TEXT").arg(table));
        }
    }
    userDataCreateLogbookRevision(db);
}

void UserDataSchema::writeLogbookAsOneChange(Database& db, const std::function<void()>& writes)
{
    if (!db.inTransaction()) {
        throw std::logic_error("UserDataCache: the logbook's writes as one change need a transaction");
    }
    db.execute(QStringLiteral("INSERT OR REPLACE INTO logbook_revision_hold (id) VALUES (1)"));
    // The held revision triggers still run for every row only to find the hold, which costs a
    // fifth of a large import's inserts: when they are the table's only triggers, this
    // connection runs none while it writes.
    const bool onlyRevisionTriggers = !db.queryOne(QStringLiteral(
        "SELECT 1 FROM (SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger' "
        "UNION ALL SELECT name, tbl_name FROM sqlite_temp_master WHERE type = 'trigger') "
        "WHERE lower(tbl_name) = 'logbook_cache' AND name NOT IN "
        "('logbook_cache_revision_insert', 'logbook_cache_revision_update', 'logbook_cache_revision_delete')"));
    if (onlyRevisionTriggers) {
        db.setTriggersEnabled(false);
    }
    try {
        const auto triggersBack = qScopeGuard([&db, onlyRevisionTriggers] {
            try {
                if (onlyRevisionTriggers) {
                    db.setTriggersEnabled(true);
                }
            } catch (const DatabaseError&) {
                // Closed meanwhile: no statement runs on it again.
            }
        });
        writes();
    } catch (...) {
        // The transaction is rolled back as the exception goes on; cleared here too, so that a
        // caller that catches it and commits never leaves the triggers held.
        try {
            db.execute(QStringLiteral("DELETE FROM logbook_revision_hold"));
        } catch (const DatabaseError&) {
        }
        throw;
    }
    db.execute(QStringLiteral("DELETE FROM logbook_revision_hold"));
    db.execute(QStringLiteral("UPDATE logbook_revision SET value = value + 1 WHERE id = 1"));
}

} // namespace qm
