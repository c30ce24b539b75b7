#include "data/aviation/aviation_query_indexes.h"

#include "core/database/database.h"
#include "core/log/app_logger.h"

#include <QStringList>

#include <vector>

namespace qm {
namespace {

struct AviationQueryIndex {
    const char* name;
    const char* table;
    QStringList columns;
};

const std::vector<AviationQueryIndex>& aviationQueryIndexes()
{
    static const std::vector<AviationQueryIndex> indexes = {
        {"idx_airports_location", "airports", {QStringLiteral("latitude"), QStringLiteral("longitude")}},
        {"idx_airports_icao", "airports", {QStringLiteral("icao_id")}},
        {"idx_navaids_location", "navaids", {QStringLiteral("latitude"), QStringLiteral("longitude")}},
        {"idx_fixes_location", "fixes", {QStringLiteral("latitude"), QStringLiteral("longitude")}},
        {"idx_runways_airport", "runways", {QStringLiteral("airport_id")}},
        {"idx_frequencies_airport", "frequencies", {QStringLiteral("airport_id")}},
        {"idx_obstacles_location", "obstacles", {QStringLiteral("latitude"), QStringLiteral("longitude")}},
        {"idx_airspace_class", "airspace", {QStringLiteral("airspace_class")}},
        {"idx_preferred_routes_pair", "preferred_routes", {QStringLiteral("origin"), QStringLiteral("destination")}},
        {"idx_coded_departure_routes_pair", "coded_departure_routes",
            {QStringLiteral("origin"), QStringLiteral("destination")}},
        // Procedure assembly reads segments by airport and procedure, leg points by segment, and
        // looks fixes up in other procedures: about 50 ms a procedure on a nationwide file
        // without these, under 1 ms with them.
        {"idx_procedures_airport", "procedures", {QStringLiteral("airport_id"), QStringLiteral("procedure_id")}},
        {"idx_procedure_waypoints_procedure", "procedure_waypoints", {QStringLiteral("procedure_id")}},
        {"idx_procedure_waypoints_fix", "procedure_waypoints", {QStringLiteral("fix_id")}},
    };
    return indexes;
}

} // namespace

const QString& AviationQueryIndexes::obstacleRtreeTable()
{
    static const QString table = QStringLiteral("obstacles_rtree");
    return table;
}

namespace {

const QStringList& spatiallyIndexedTables()
{
    static const QStringList tables = {QStringLiteral("airports"), QStringLiteral("navaids"), QStringLiteral("fixes")};
    return tables;
}

// Rows the tree holds: those with a numeric position (the others never fall in a box).
const QString kSpatialTreeRows = QStringLiteral("typeof(latitude) IN ('integer', 'real') AND typeof(longitude) IN ('integer', 'real')");

} // namespace

QString AviationQueryIndexes::spatialTreeTable(const QString& table)
{
    return spatiallyIndexedTables().contains(table) ? table + QStringLiteral("_rtree") : QString();
}

bool AviationQueryIndexes::spatialTreeUsable(Database& db, const QString& table)
{
    if (!db.tableExists(table) || !db.columnExists(table, QStringLiteral("latitude")) ||
        !db.columnExists(table, QStringLiteral("longitude"))) {
        return false;
    }
    // A table without rowids has nothing for the tree to point at; an empty one (the skeleton
    // made when nothing was downloaded) needs none.
    try {
        return !db.query(QStringLiteral("SELECT rowid FROM %1 LIMIT 1").arg(table)).empty();
    } catch (const DatabaseError&) {
        return false;
    }
}

bool AviationQueryIndexes::spatialTreeComplete(Database& db, const QString& table)
{
    const QString tree = spatialTreeTable(table);
    // A tree made before it kept the exact positions is made again.
    if (!db.tableExists(tree) || !db.columnExists(tree, QStringLiteral("latitude"))) {
        return false;
    }
    // The triggers keep the tree in step with every change made where they exist; a program that
    // wrote the table without them (or without R*Tree support) leaves it short.
    const std::optional<Row> counts = db.queryOne(QStringLiteral("SELECT (SELECT COUNT(*) FROM %1 WHERE %3) AS row_count, "
                                                                 "(SELECT COUNT(*) FROM %2) AS entry_count")
                                                      .arg(table, tree, kSpatialTreeRows));
    return counts && counts->integer(QStringLiteral("row_count")) == counts->integer(QStringLiteral("entry_count"));
}

void AviationQueryIndexes::ensureSpatialTrees(Database& db)
{
    for (const QString& table : spatiallyIndexedTables()) {
        try {
            if (!spatialTreeUsable(db, table)) {
                continue;
            }
            if (!spatialTreeComplete(db, table)) {
                makeSpatialTree(db, table);
            }
            ensureBandIndex(db, table);
        } catch (const DatabaseError& e) {
            AppLogger::debug(QStringLiteral("DatabaseHelper"), QStringLiteral("Could not create the %1 tree: %2").arg(table, e.message()));
        }
    }
}

QString AviationQueryIndexes::spatialBandIndex(const QString& table)
{
    // The fixes alone: a view holds hundreds of them, each a narrow row the map reads whole.
    return table == QStringLiteral("fixes") ? QStringLiteral("idx_fixes_band") : QString();
}

QString AviationQueryIndexes::bandExpression(const QString& latitude)
{
    return QStringLiteral("CAST(%1 * 4 + 1000 AS INTEGER)").arg(latitude);
}

// Covers the row only when every column of the table is one the index can hold (the fix
// columns the models read), so that "SELECT *" never looks the row up; otherwise none is made.
void AviationQueryIndexes::ensureBandIndex(Database& db, const QString& table)
{
    const QString index = spatialBandIndex(table);
    if (index.isEmpty()) {
        return;
    }
    static const QStringList kCoverable = {QStringLiteral("longitude"), QStringLiteral("latitude"), QStringLiteral("id"),
        QStringLiteral("name"), QStringLiteral("category"), QStringLiteral("fix_type"), QStringLiteral("type"),
        QStringLiteral("artcc_id"), QStringLiteral("state")};
    const std::vector<Row> columns = db.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    QStringList held;
    for (const QString& column : kCoverable) {
        for (const Row& row : columns) {
            if (row.text(QStringLiteral("name")) == column) {
                held.append(column);
            }
        }
    }
    if (held.size() != static_cast<qsizetype>(columns.size())) {
        return;
    }
    // Names from the fixed lists above, never from the file.
    db.executeScript(
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3, %4)").arg(index, table, bandExpression(), held.join(QStringLiteral(", "))));
}

// The tree and its triggers in one transaction: a reader sees all of it or none. Beside the
// 32-bit box it keeps each row's exact latitude and longitude, so that a nearby query measures
// distances without looking the rows up. An update or
// insert writes the row's entry anew (INSERT OR REPLACE, so a rowid reused after a REPLACE that
// fired no delete trigger cannot collide); a row whose position stops being a number loses it.
void AviationQueryIndexes::makeSpatialTree(Database& db, const QString& table)
{
    const QString tree = spatialTreeTable(table);
    // Names from the fixed list above, never from outside.
    const QString script = QStringLiteral(
        "DROP TRIGGER IF EXISTS %2_insert; DROP TRIGGER IF EXISTS %2_update; DROP TRIGGER IF EXISTS %2_delete;"
        "DROP TABLE IF EXISTS %2;"
        "CREATE VIRTUAL TABLE %2 USING rtree(id, min_lat, max_lat, min_lon, max_lon, +latitude, +longitude);"
        "INSERT INTO %2 SELECT rowid, latitude, latitude, longitude, longitude, latitude, longitude FROM %1 WHERE %3;"
        "CREATE TRIGGER %2_insert AFTER INSERT ON %1 WHEN typeof(new.latitude) IN ('integer', 'real') "
        "AND typeof(new.longitude) IN ('integer', 'real') BEGIN "
        "INSERT OR REPLACE INTO %2 VALUES (new.rowid, new.latitude, new.latitude, new.longitude, new.longitude, "
        "new.latitude, new.longitude); END;"
        "CREATE TRIGGER %2_update AFTER UPDATE ON %1 BEGIN "
        "DELETE FROM %2 WHERE id = old.rowid; "
        "INSERT OR REPLACE INTO %2 SELECT new.rowid, new.latitude, new.latitude, new.longitude, new.longitude, "
        "new.latitude, new.longitude "
        "WHERE typeof(new.latitude) IN ('integer', 'real') AND typeof(new.longitude) IN ('integer', 'real'); END;"
        "CREATE TRIGGER %2_delete AFTER DELETE ON %1 BEGIN DELETE FROM %2 WHERE id = old.rowid; END;")
                               .arg(table, tree, kSpatialTreeRows);
    db.transaction([&] { db.executeScript(script); }, Database::TransactionKind::immediate);
    AppLogger::debug(QStringLiteral("DatabaseHelper"), QStringLiteral("Made the %1 tree").arg(table));
}

void AviationQueryIndexes::ensure(Database& db)
{
    try {
        // One transaction: one sync to disk for all of them.
        db.transaction([&] {
            ensureEachIndex(db);
            ensureObstacleRtree(db);
        });
    } catch (const DatabaseError& e) {
        AppLogger::debug(QStringLiteral("DatabaseHelper"), QStringLiteral("Could not create the query indexes: ") + e.message());
    }
}

// An R*Tree over the obstacles' positions and heights above ground, for the map's box query.
// It holds every row with a numeric position (the others never fall in a box) and stands in for
// the obstacle's row by its rowid. A height that is null is stored far below, one that is not a
// number far above any bound, so that the exact test on the row decides them as it would
// without the tree. Made in one piece or not at all.
void AviationQueryIndexes::ensureObstacleRtree(Database& db)
{
    const QString table = QStringLiteral("obstacles");
    if (!db.tableExists(table) || db.tableExists(obstacleRtreeTable())) {
        return;
    }
    for (const char* column : {"latitude", "longitude", "agl_height"}) {
        if (!db.columnExists(table, QString::fromLatin1(column))) {
            return;
        }
    }
    db.executeScript(QStringLiteral("SAVEPOINT obstacles_rtree"));
    try {
        db.executeScript(QStringLiteral(
            "CREATE VIRTUAL TABLE obstacles_rtree USING rtree(id, min_lat, max_lat, min_lon, max_lon, min_agl, max_agl);"
            "INSERT INTO obstacles_rtree SELECT rowid, latitude, latitude, longitude, longitude, "
            "CASE WHEN agl_height IS NULL THEN -1e30 WHEN typeof(agl_height) IN ('integer', 'real') THEN agl_height ELSE 1e30 END, "
            "CASE WHEN agl_height IS NULL THEN -1e30 WHEN typeof(agl_height) IN ('integer', 'real') THEN agl_height ELSE 1e30 END "
            "FROM obstacles WHERE typeof(latitude) IN ('integer', 'real') AND typeof(longitude) IN ('integer', 'real');"
            "RELEASE obstacles_rtree;"));
    } catch (const DatabaseError& e) {
        db.executeScript(QStringLiteral("ROLLBACK TO obstacles_rtree; RELEASE obstacles_rtree;"));
        AppLogger::debug(QStringLiteral("DatabaseHelper"), QStringLiteral("Could not create the obstacle tree: ") + e.message());
    }
}

void AviationQueryIndexes::ensureEachIndex(Database& db)
{
    for (const AviationQueryIndex& index : aviationQueryIndexes()) {
        const QString table = QString::fromLatin1(index.table);
        try {
            if (!db.tableExists(table)) {
                continue;
            }
            bool complete = true;
            for (const QString& column : index.columns) {
                complete = complete && db.columnExists(table, column);
            }
            if (!complete) {
                continue;
            }
            // Names come from the fixed list above, never from outside.
            db.executeScript(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
                                 .arg(QString::fromLatin1(index.name), table, index.columns.join(QStringLiteral(", "))));
        } catch (const DatabaseError& e) {
            AppLogger::debug(QStringLiteral("DatabaseHelper"), QStringLiteral("Could not create index %1: %2").arg(QString::fromLatin1(index.name), e.message()));
        }
    }
}

} // namespace qm
