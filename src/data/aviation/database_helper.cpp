#include "data/aviation/database_helper.h"

#include "core/utils/app_directory.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace qm {
namespace {

const QString kFileName = QStringLiteral("quillmarsh.db");
// SQLite's side files of a database; a leftover journal of the old file must never be applied to
// the file renamed into its place.
const QStringList kSideSuffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

void log(const QString& message) { qDebug().noquote() << QStringLiteral("DatabaseHelper: ") + message; }

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The skeleton of a database made here when nothing has been downloaded: six tables, then their
// indexes. Plain CREATE TABLE, so it fails on a file that already has one of them.
const char* const kSkeletonSql = R"SQL(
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
const char* const kWeatherTablesSql = R"SQL(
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

// The plates index tables; in this file they are only kept in the schema (the plates index lives
// in its own file).
const char* const kPlatesTablesSql = R"SQL(
CREATE TABLE IF NOT EXISTS plates (
  id TEXT PRIMARY KEY,
  airport_id TEXT NOT NULL,
  state TEXT NOT NULL,
  name TEXT NOT NULL,
  type TEXT NOT NULL,
  pdf_name TEXT NOT NULL,
  pdf_path TEXT,
  runway TEXT,
  amendment TEXT
);
CREATE INDEX IF NOT EXISTS idx_plates_airport ON plates(airport_id);
CREATE INDEX IF NOT EXISTS idx_plates_state ON plates(state);
CREATE INDEX IF NOT EXISTS idx_plates_type ON plates(type);
CREATE TABLE IF NOT EXISTS plate_state_bundles (
  state TEXT PRIMARY KEY,
  version TEXT NOT NULL,
  downloaded_at TEXT NOT NULL,
  checksum TEXT NOT NULL,
  airport_count INTEGER NOT NULL,
  plate_count INTEGER NOT NULL,
  size_bytes INTEGER NOT NULL
);
)SQL";

const char* const kAirspaceTablesSql = R"SQL(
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

const QString kObstacleRtree = QStringLiteral("obstacles_rtree");

void createWeatherTables(Database& db) { db.executeScript(QString::fromUtf8(kWeatherTablesSql)); }
void createPlatesTables(Database& db) { db.executeScript(QString::fromUtf8(kPlatesTablesSql)); }
void createAirspaceTables(Database& db) { db.executeScript(QString::fromUtf8(kAirspaceTablesSql)); }

void onCreate(Database& db)
{
    db.executeScript(QString::fromUtf8(kSkeletonSql));
    createWeatherTables(db);
    createPlatesTables(db);
    createAirspaceTables(db);
}

void onUpgrade(Database& db, int oldVersion)
{
    if (oldVersion < 2) {
        createWeatherTables(db);
    }
    if (oldVersion < 3) {
        createPlatesTables(db);
    }
    if (oldVersion < 4) {
        createAirspaceTables(db);
    }
}

bool hasAirportsTable(Database& db)
{
    return db.queryOne(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"),
               {QStringLiteral("airports")})
        .has_value();
}

// Indexes the queries of the data sources rely on to stay fast on a downloaded file, whose schema
// is set by the data host and may lack them. Each is made only when its table and columns exist,
// under a name of its own and IF NOT EXISTS; a file that cannot take them (read-only, full disk)
// is still used, only slower.
struct QueryIndex {
    const char* name;
    const char* table;
    QStringList columns;
};

void ensureEachQueryIndex(Database& db);
void ensureObstacleRtree(Database& db);

const std::vector<QueryIndex>& queryIndexes()
{
    static const std::vector<QueryIndex> indexes = {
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

void ensureQueryIndexes(Database& db)
{
    try {
        // One transaction: one sync to disk for all of them.
        db.transaction([&] {
            ensureEachQueryIndex(db);
            ensureObstacleRtree(db);
        });
    } catch (const DatabaseError& e) {
        log(QStringLiteral("Could not create the query indexes: ") + e.message());
    }
}

// An R*Tree over the obstacles' positions and heights above ground, for the map's box query.
// It holds every row with a numeric position (the others never fall in a box) and stands in for
// the obstacle's row by its rowid. A height that is null is stored far below, one that is not a
// number far above any bound, so that the exact test on the row decides them as it would
// without the tree. Made in one piece or not at all.
void ensureObstacleRtree(Database& db)
{
    const QString table = QStringLiteral("obstacles");
    if (!db.tableExists(table) || db.tableExists(kObstacleRtree)) {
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
        log(QStringLiteral("Could not create the obstacle tree: ") + e.message());
    }
}

void ensureEachQueryIndex(Database& db)
{
    for (const QueryIndex& index : queryIndexes()) {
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
            log(QStringLiteral("Could not create index %1: %2").arg(QString::fromLatin1(index.name), e.message()));
        }
    }
}

void removeSideFiles(const QString& path)
{
    for (const QString& suffix : kSideSuffixes) {
        QFile::remove(path + suffix);
    }
}

// Copies the source beside the live database and checks the copy, on a worker thread: the live
// file and its connection are not touched. Throws DatabaseError saying why the copy is unusable.
void prepareImport(const QString& sourcePath, const QString& tmpPath)
{
    QFile::remove(tmpPath);
    removeSideFiles(tmpPath);
    QFile source(sourcePath);
    if (!source.copy(tmpPath)) {
        throw DatabaseError(QStringLiteral("Could not copy %1 to %2: %3").arg(sourcePath, tmpPath, source.errorString()));
    }
    try {
        // The copy keeps the source's permissions; the weather cache writes to this file.
        QFile::setPermissions(tmpPath, QFile::permissions(tmpPath) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto db = Database::open(tmpPath, Database::OpenMode::readWrite);
        if (!hasAirportsTable(*db)) {
            throw DatabaseError(QStringLiteral("The database %1 has no airports table").arg(sourcePath));
        }
        // Reads the first row: a file that is not a database fails here rather than after the
        // swap.
        db->query(QStringLiteral("SELECT * FROM airports LIMIT 1"));
        createWeatherTables(*db);
        ensureQueryIndexes(*db);
    } catch (...) {
        QFile::remove(tmpPath);
        removeSideFiles(tmpPath);
        throw;
    }
}

} // namespace

// Marks an import or clear as running; on leaving, wakes the requests that wait for it.
class DatabaseHelper::ExclusiveGuard {
public:
    explicit ExclusiveGuard(DatabaseHelper* helper) : m_helper(helper) {}
    ~ExclusiveGuard()
    {
        m_helper->m_exclusive = false;
        Q_EMIT m_helper->exclusiveFinished();
    }
    ExclusiveGuard(const ExclusiveGuard&) = delete;
    ExclusiveGuard& operator=(const ExclusiveGuard&) = delete;

private:
    DatabaseHelper* m_helper;
};

const QString& DatabaseHelper::obstacleRtreeTable() { return kObstacleRtree; }

void DatabaseHelper::tuneConnection(Database& db)
{
    // The map reads the same few megabytes over and over: mapped pages spare a read call per page
    // and are shared with the system's file cache. Settings of this connection only.
    try {
        db.executeScript(QStringLiteral("PRAGMA mmap_size = 268435456; PRAGMA cache_size = -16384;"));
    } catch (const DatabaseError& e) {
        log(QStringLiteral("Could not tune the connection: ") + e.message());
    }
}

DatabaseHelper::DatabaseHelper(QString directory, QObject* parent) : QObject(parent), m_directory(std::move(directory)) {}

DatabaseHelper::~DatabaseHelper() = default;

QString DatabaseHelper::databaseDir() const
{
    QDir().mkpath(m_directory);
    return m_directory;
}

QString DatabaseHelper::databasePath() const { return QDir(databaseDir()).filePath(kFileName); }

QCoro::Task<> DatabaseHelper::waitWhileExclusive()
{
    while (m_exclusive) {
        auto finished = qCoro(this, &DatabaseHelper::exclusiveFinished);
        co_await std::move(finished);
    }
}

QCoro::Task<> DatabaseHelper::acquireExclusive()
{
    auto wait = waitWhileExclusive();
    co_await std::move(wait);
    m_exclusive = true;
}

QCoro::Task<> DatabaseHelper::waitForWorkers()
{
    while (m_activeWorkers > 0) {
        auto finished = qCoro(this, &DatabaseHelper::workersFinished);
        co_await std::move(finished);
    }
}

QCoro::Task<Database*> DatabaseHelper::database()
{
    if (m_exclusive) {
        auto wait = waitWhileExclusive();
        co_await std::move(wait);
    }
    if (!m_db) {
        // Runs to the end without waiting, so requests made meanwhile cannot open a second
        // connection.
        m_db = initDatabase();
        tuneConnection(*m_db);
    }
    co_return m_db.get();
}

std::unique_ptr<Database> DatabaseHelper::initDatabase()
{
    const QString path = databasePath();
    if (QFileInfo::exists(path)) {
        try {
            auto db = Database::open(path);
            if (hasAirportsTable(*db)) {
                log(QStringLiteral("Using existing database with airports table"));
                db->transaction([&] {
                    createWeatherTables(*db);
                    createPlatesTables(*db);
                });
                ensureQueryIndexes(*db);
                return db;
            }
        } catch (const std::exception& e) {
            log(QStringLiteral("Error checking existing database: ") + errorText(e));
        }
    }
    auto db = Database::open(path);
    db->transaction(
        [&] {
            const int version = db->userVersion();
            if (version == 0) {
                onCreate(*db);
            } else if (version < kSchemaVersion) {
                onUpgrade(*db, version);
            }
            if (version != kSchemaVersion) {
                db->setUserVersion(kSchemaVersion);
            }
        },
        Database::TransactionKind::exclusive);
    return db;
}

void DatabaseHelper::retireConnection()
{
    m_derived.clear();
    ++m_generation;
    if (!m_db) {
        return;
    }
    m_db->close();
    m_retired.push_back(std::move(m_db));
}

QCoro::Task<> DatabaseHelper::close()
{
    retireConnection();
    co_return;
}

QCoro::Task<> DatabaseHelper::importDatabase(QString sourcePath)
{
    if (!QFileInfo(sourcePath).isFile()) {
        throw DatabaseError(QStringLiteral("Source database file not found: ") + sourcePath);
    }
    co_await acquireExclusive();
    ExclusiveGuard guard(this);

    const QString path = databasePath();
    const QString tmpPath = path + QStringLiteral(".tmp");
    auto prepare = [sourcePath, tmpPath] { prepareImport(sourcePath, tmpPath); };
    auto prepared = runInWorker(std::move(prepare));
    co_await std::move(prepared);

    // Only now, with a checked copy in hand, is the live database let go.
    co_await waitForWorkers();
    retireConnection();
    removeSideFiles(path);
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(tmpPath.toStdU16String()), std::filesystem::path(path.toStdU16String()),
        error);
    if (error) {
        QFile::remove(tmpPath);
        // The previous file is still in place; the next request reopens it.
        throw DatabaseError(QStringLiteral("Could not move %1 to %2: %3")
                                .arg(tmpPath, path, QString::fromStdString(error.message())));
    }
    log(QStringLiteral("Database copied from ") + sourcePath + QStringLiteral(" to ") + path);

    m_db = Database::open(path);
    tuneConnection(*m_db);
    const std::optional<Row> count = m_db->queryOne(QStringLiteral("SELECT COUNT(*) AS count FROM airports"));
    log(QStringLiteral("Database opened successfully with ") +
        (count ? count->optTextForm(QStringLiteral("count")).value_or(QStringLiteral("null")) : QStringLiteral("null")) +
        QStringLiteral(" airports"));
    createWeatherTables(*m_db);
    log(QStringLiteral("Weather tables ensured after import"));
}

QCoro::Task<> DatabaseHelper::clearAllData()
{
    co_await acquireExclusive();
    ExclusiveGuard guard(this);
    co_await waitForWorkers();
    retireConnection();
    const QString path = databasePath();
    removeSideFiles(path);
    QFile::remove(path + QStringLiteral(".tmp"));
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.remove()) {
            throw DatabaseError(QStringLiteral("Could not delete %1: %2").arg(path, file.errorString()));
        }
    }
}

} // namespace qm
