#include "data/aviation/aviation_schema.h"

#include "core/database/database.h"
#include "core/log/app_logger.h"
#include "data/aviation/aviation_query_indexes.h"
#include "data/plates/plates_schema.h"

#include <QFileInfo>

namespace qm {
namespace {

// The skeleton of a database made here when nothing has been downloaded: six tables, then their
// indexes. Plain CREATE TABLE, so it fails on a file that already has one of them.
const char* const kAviationSkeletonSql = R"SQL(
CREATE TABLE airports (
  id TEXT PRIMARY KEY,
  icao_id TEXT,
  name TEXT NOT NULL,
  city TEXT NOT NULL,
  state TEXT NOT NULL,
  country TEXT NOT NULL,
  latitude REAL NOT NULL,
  longitude REAL NOT NULL,
  elevation INTEGER NOT NULL,
  type TEXT,
  ownership TEXT,
  has_control_tower INTEGER DEFAULT 0,
  artcc_id TEXT,
  fss_id TEXT,
  magnetic_variation TEXT
);
CREATE TABLE navaids (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  type TEXT NOT NULL,
  latitude REAL NOT NULL,
  longitude REAL NOT NULL,
  frequency REAL,
  channel TEXT,
  elevation INTEGER,
  magnetic_variation TEXT,
  artcc_id TEXT,
  state TEXT
);
CREATE TABLE runways (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  airport_id TEXT NOT NULL,
  designation TEXT NOT NULL,
  length INTEGER,
  width INTEGER,
  surface TEXT,
  lighted INTEGER DEFAULT 0,
  closed INTEGER DEFAULT 0,
  latitude REAL,
  longitude REAL,
  elevation REAL,
  heading REAL,
  FOREIGN KEY (airport_id) REFERENCES airports(id)
);
CREATE TABLE fixes (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  latitude REAL NOT NULL,
  longitude REAL NOT NULL,
  type TEXT,
  artcc_id TEXT,
  state TEXT
);
CREATE TABLE airways (
  id TEXT PRIMARY KEY,
  type TEXT NOT NULL,
  sequence INTEGER NOT NULL,
  fix_id TEXT NOT NULL,
  minimum_altitude INTEGER,
  maximum_altitude INTEGER,
  direction TEXT
);
CREATE TABLE frequencies (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  airport_id TEXT NOT NULL,
  type TEXT NOT NULL,
  frequency REAL NOT NULL,
  name TEXT,
  FOREIGN KEY (airport_id) REFERENCES airports(id)
);
CREATE INDEX idx_airports_icao ON airports(icao_id);
CREATE INDEX idx_airports_state ON airports(state);
CREATE INDEX idx_airports_location ON airports(latitude, longitude);
CREATE INDEX idx_navaids_location ON navaids(latitude, longitude);
CREATE INDEX idx_fixes_location ON fixes(latitude, longitude);
CREATE INDEX idx_runways_airport ON runways(airport_id);
CREATE INDEX idx_frequencies_airport ON frequencies(airport_id);
)SQL";

// The weather cache: METARs (read and written by the weather cache) and TAFs (kept in the schema
// only). Safe to run any number of times.
const char* const kAviationWeatherTablesSql = R"SQL(
CREATE TABLE IF NOT EXISTS metars_cache (
  station_id TEXT PRIMARY KEY,
  raw_text TEXT NOT NULL,
  observation_time TEXT NOT NULL,
  temp_c REAL,
  dewpoint_c REAL,
  wind_dir_degrees INTEGER,
  wind_speed_kt INTEGER,
  wind_gust_kt INTEGER,
  wind_variable INTEGER DEFAULT 0,
  visibility_mi REAL,
  altimeter_inhg REAL,
  sea_level_pressure_mb REAL,
  flight_category TEXT NOT NULL,
  clouds_json TEXT,
  weather_phenomena_json TEXT,
  latitude REAL NOT NULL,
  longitude REAL NOT NULL,
  elevation_m REAL,
  remarks TEXT,
  cached_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_metars_cache_location ON metars_cache(latitude, longitude);
CREATE INDEX IF NOT EXISTS idx_metars_cache_time ON metars_cache(cached_at);
CREATE TABLE IF NOT EXISTS tafs_cache (
  station_id TEXT PRIMARY KEY,
  raw_text TEXT NOT NULL,
  issue_time TEXT NOT NULL,
  valid_from TEXT NOT NULL,
  valid_to TEXT NOT NULL,
  forecasts_json TEXT,
  latitude REAL NOT NULL,
  longitude REAL NOT NULL,
  cached_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_tafs_cache_time ON tafs_cache(cached_at);
)SQL";

const char* const kAviationAirspaceTablesSql = R"SQL(
CREATE TABLE IF NOT EXISTS airspace (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  airspace_class TEXT NOT NULL,
  lower_altitude_ft INTEGER,
  upper_altitude_ft INTEGER,
  lower_altitude_ref TEXT DEFAULT 'MSL',
  upper_altitude_ref TEXT DEFAULT 'MSL',
  controlling_agency TEXT,
  local_type TEXT,
  timesofuse TEXT,
  geometry_json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_airspace_class ON airspace(airspace_class);
)SQL";

void createAviationSkeleton(Database& db)
{
    db.executeScript(QString::fromUtf8(kAviationSkeletonSql));
    AviationSchema::ensureWeatherCacheTables(db);
    AviationSchema::ensurePlatesTables(db);
    db.executeScript(QString::fromUtf8(kAviationAirspaceTablesSql));
}

void upgradeAviationSkeleton(Database& db, int oldVersion)
{
    if (oldVersion < 2) {
        AviationSchema::ensureWeatherCacheTables(db);
    }
    if (oldVersion < 3) {
        AviationSchema::ensurePlatesTables(db);
    }
    if (oldVersion < 4) {
        db.executeScript(QString::fromUtf8(kAviationAirspaceTablesSql));
    }
}

} // namespace

std::unique_ptr<Database> AviationSchema::open(const QString& path)
{
    // The lines of the aviation database carry the name of the helper callers know.
    const QString logSource = QStringLiteral("DatabaseHelper");
    if (QFileInfo::exists(path)) {
        try {
            auto db = Database::open(path);
            if (hasAirportsTable(*db)) {
                AppLogger::debug(logSource, QStringLiteral("Using existing database with airports table"));
                db->transaction([&] {
                    ensureWeatherCacheTables(*db);
                    ensurePlatesTables(*db);
                });
                AviationQueryIndexes::ensure(*db);
                return db;
            }
        } catch (const std::exception& e) {
            AppLogger::debug(logSource, QStringLiteral("Error checking existing database: ") + QString::fromUtf8(e.what()));
        }
    }
    return openVersioned(path, versioned());
}

VersionedSchema AviationSchema::versioned()
{
    VersionedSchema schema;
    schema.version = kVersion;
    schema.create = createAviationSkeleton;
    schema.upgrade = upgradeAviationSkeleton;
    return schema;
}

void AviationSchema::ensureWeatherCacheTables(Database& db)
{
    db.executeScript(QString::fromUtf8(kAviationWeatherTablesSql));
}

void AviationSchema::ensurePlatesTables(Database& db)
{
    // The plates index itself lives in its own file; this file's copy also has an index on the
    // plate type.
    PlatesSchema::createIndexTables(db, PlatesSchema::Existing::keep);
    db.executeScript(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_plates_type ON plates(type)"));
}

bool AviationSchema::hasAirportsTable(Database& db)
{
    return db.queryOne(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"),
               {QStringLiteral("airports")})
        .has_value();
}

void AviationSchema::tuneConnection(Database& db)
{
    // The map reads the same few megabytes over and over: mapped pages spare a read call per page
    // and are shared with the system's file cache. Settings of this connection only.
    try {
        db.executeScript(QStringLiteral("PRAGMA mmap_size = 268435456; PRAGMA cache_size = -16384;"));
    } catch (const DatabaseError& e) {
        AppLogger::debug(QStringLiteral("DatabaseHelper"), QStringLiteral("Could not tune the connection: ") + e.message());
    }
}

} // namespace qm
