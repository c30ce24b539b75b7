/*
 * Holds expected table and index names, two helpers that read the real ones from an open Database,
 * and a script that builds a version-1 file. The script creates six of the fourteen tables and
 * four of the nine indexes, so the rest must come from whatever brings such a file up to date.
 * schemaNames returns names sorted by SQLite while the two lists are unsorted, so sort a list
 * before comparing for equality.
 */
#pragma once

// The schema of "user_data.db" as the tests expect it, and a file of its first version.

#include "core/database/database.h"

#include <QString>
#include <QStringList>

namespace qm::test {

// Both scratchpad_cache and scratchpads_cache belong here: they are separate tables, and the
// version-1 script creates just the first.
inline const QStringList kUserDataTables = {
    QStringLiteral("aircraft_cache"),        QStringLiteral("flight_plans_cache"), QStringLiteral("checklists_cache"),
    QStringLiteral("preferences_cache"),     QStringLiteral("scratchpad_cache"),   QStringLiteral("weight_balance_cache"),
    QStringLiteral("logbook_cache"),         QStringLiteral("scratchpads_cache"),  QStringLiteral("user_waypoints_cache"),
    QStringLiteral("current_route_cache"),   QStringLiteral("sync_queue"),         QStringLiteral("fuel_price_corrections_cache"),
    QStringLiteral("logbook_revision"),      QStringLiteral("logbook_revision_hold"),
};
// Holds the explicitly created indexes. Those that SQLite makes itself for a TEXT PRIMARY KEY are
// absent, which matches what schemaNames filters out.
inline const QStringList kUserDataIndexes = {
    QStringLiteral("idx_aircraft_sync_state"),       QStringLiteral("idx_flight_plans_sync_state"),
    QStringLiteral("idx_checklists_sync_state"),     QStringLiteral("idx_weight_balance_sync_state"),
    QStringLiteral("idx_logbook_sync_state"),        QStringLiteral("idx_scratchpads_sync_state"),
    QStringLiteral("idx_user_waypoints_sync_state"), QStringLiteral("idx_sync_queue_entity"),
    QStringLiteral("idx_fuel_corrections_airport"),
};

// The type is compared with sqlite_master.type, so pass "table" or "index"; an unknown type gives
// an empty list, not an error.
inline QStringList schemaNames(Database& db, const QString& type)
{
    QStringList result;
    // The name filter drops SQLite's own objects, such as sqlite_sequence, which the AUTOINCREMENT
    // in sync_queue brings into being, and the sqlite_autoindex entries behind text primary keys.
    // Without it those names would turn up beside the expected ones.
    for (const Row& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name"), {type})) {
        result.append(row.text(QStringLiteral("name")));
    }
    return result;
}

inline QStringList tableColumns(Database& db, const QString& table)
{
    QStringList result;
    for (const Row& row : db.query(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table})) {
        result.append(row.text(QStringLiteral("name")));
    }
    return result;
}

// The tables of a version-1 file, each with one row.
inline const char* const kUserDataVersion1Sql = R"SQL(
CREATE TABLE aircraft_cache (id TEXT PRIMARY KEY, convex_id TEXT, data_json TEXT NOT NULL, sync_state TEXT NOT NULL DEFAULT 'synced', updated_at INTEGER NOT NULL, synced_at INTEGER);
CREATE TABLE flight_plans_cache (id TEXT PRIMARY KEY, convex_id TEXT, data_json TEXT NOT NULL, sync_state TEXT NOT NULL DEFAULT 'synced', updated_at INTEGER NOT NULL, synced_at INTEGER);
CREATE TABLE checklists_cache (id TEXT PRIMARY KEY, convex_id TEXT, data_json TEXT NOT NULL, sync_state TEXT NOT NULL DEFAULT 'synced', updated_at INTEGER NOT NULL, synced_at INTEGER);
CREATE TABLE preferences_cache (id TEXT PRIMARY KEY DEFAULT 'user_preferences', data_json TEXT NOT NULL, sync_state TEXT NOT NULL DEFAULT 'synced', updated_at INTEGER NOT NULL, synced_at INTEGER);
CREATE TABLE scratchpad_cache (id TEXT PRIMARY KEY DEFAULT 'user_scratchpad', data_json TEXT NOT NULL, sync_state TEXT NOT NULL DEFAULT 'synced', updated_at INTEGER NOT NULL, synced_at INTEGER);
CREATE TABLE sync_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, entity_type TEXT NOT NULL, entity_id TEXT NOT NULL, operation TEXT NOT NULL, data_json TEXT, created_at INTEGER NOT NULL, retry_count INTEGER DEFAULT 0, last_error TEXT);
CREATE INDEX idx_aircraft_sync_state ON aircraft_cache(sync_state);
CREATE INDEX idx_flight_plans_sync_state ON flight_plans_cache(sync_state);
CREATE INDEX idx_checklists_sync_state ON checklists_cache(sync_state);
CREATE INDEX idx_sync_queue_entity ON sync_queue(entity_type, entity_id);
INSERT INTO aircraft_cache VALUES ('a1', 'a1', '{"id":"a1","tailNumber":"N123AB","type":"C172"}', 'synced', 5, 5);
INSERT INTO flight_plans_cache VALUES ('local_p1', NULL, '{"id":"local_p1","name":"Home"}', 'pending', 6, NULL);
INSERT INTO checklists_cache VALUES ('c1', 'c1', '{"id":"c1"}', 'synced', 7, 7);
INSERT INTO preferences_cache (data_json, updated_at) VALUES ('{"units":"nm"}', 8);
INSERT INTO scratchpad_cache (data_json, updated_at) VALUES ('{"text":"ATIS K"}', 9);
INSERT INTO sync_queue (entity_type, entity_id, operation, data_json, created_at) VALUES ('flight_plan', 'local_p1', 'create', '{"name":"Home"}', 10);
)SQL";

} // namespace qm::test
