/*
 * Writes the tables of the plates index and hands them on as a versioned schema, with a create
 * step for a fresh file and an upgrade step for an older one. Both steps call the same function
 * for the georeference table, so a created file and an upgraded one get the same definition. A
 * column added only to a CREATE text does not reach a table that is already there, since IF NOT
 * EXISTS skips the whole statement; such a change needs its own upgrade step.
 */
#include "data/plates/plates_schema.h"

#include "core/database/database.h"
#include "core/log/app_logger.h"

namespace qm {
namespace {

// The lines of the plates index share one source name with the data source that opens the file.
const QString kPlatesSchemaLogSource = QStringLiteral("PlatesDataSource");

} // namespace

void PlatesSchema::createIndexTables(Database& db, Existing existing)
{
    // arg() fills every %1 in the script: keep gives "CREATE TABLE IF NOT EXISTS plates", fail
    // gives "CREATE TABLE plates", which SQLite rejects when the table exists.
    const QString ifMissing = existing == Existing::keep ? QStringLiteral("IF NOT EXISTS ") : QString();
    db.executeScript(QStringLiteral(
        "CREATE TABLE %1plates ("
        " id TEXT PRIMARY KEY, airport_id TEXT NOT NULL, state TEXT NOT NULL, name TEXT NOT NULL,"
        " type TEXT NOT NULL, pdf_name TEXT NOT NULL, pdf_path TEXT, runway TEXT, amendment TEXT);"
        "CREATE INDEX %1idx_plates_airport ON plates (airport_id);"
        "CREATE INDEX %1idx_plates_state ON plates (state);"
        "CREATE TABLE %1plate_state_bundles ("
        " state TEXT PRIMARY KEY, version TEXT NOT NULL, downloaded_at TEXT NOT NULL,"
        " checksum TEXT NOT NULL, airport_count INTEGER NOT NULL, plate_count INTEGER NOT NULL,"
        " size_bytes INTEGER NOT NULL)")
                         .arg(ifMissing));
}

void PlatesSchema::createGeorefTable(Database& db)
{
    // No PRAGMA foreign_keys: the cascade is declared for the record, and georeferences are
    // removed explicitly with their plates.
    db.executeScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS plate_georef ("
        " plate_id TEXT PRIMARY KEY REFERENCES plates(id) ON DELETE CASCADE,"
        " a REAL NOT NULL, b REAL NOT NULL, c REAL NOT NULL,"
        " d REAL NOT NULL, e REAL NOT NULL, f REAL NOT NULL,"
        " pdf_width_pts REAL NOT NULL, pdf_height_pts REAL NOT NULL,"
        " rms_error_nm REAL, control_point_count INTEGER,"
        " created_at TEXT NOT NULL, source TEXT)"));
    AppLogger::debug(kPlatesSchemaLogSource, QStringLiteral("plate_georef table created"));
}

VersionedSchema PlatesSchema::versioned()
{
    VersionedSchema schema;
    schema.version = kVersion;
    schema.create = [](Database& db) {
        AppLogger::debug(kPlatesSchemaLogSource, QStringLiteral("Creating plates tables (v%1)...").arg(kVersion));
        createIndexTables(db, Existing::fail);
        createGeorefTable(db);
        AppLogger::debug(kPlatesSchemaLogSource, QStringLiteral("Tables created"));
    };
    schema.upgrade = [](Database& db, int from) {
        AppLogger::debug(kPlatesSchemaLogSource,
                         QStringLiteral("Upgrading database from v%1 to v%2").arg(from).arg(kVersion));
        // A file at version 1 takes this step (1 < 2); its plates and bundles are left as they
        // are.
        if (from < 2) {
            createGeorefTable(db);
        }
    };
    return schema;
}

} // namespace qm
