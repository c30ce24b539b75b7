/*
 * Checks what opening an aviation database file does to its tables and its stored version. A test
 * prepares a file in a temporary folder, or leaves the path empty, opens it through
 * AviationSchema::open and reads the result back through a connection. With no file, the full set
 * of tables appears at version 4. A file that has an airports table keeps version 0 and gains the
 * weather and plate tables. A file without airports runs the steps above its stored version, and a
 * step that fails must leave the file as it was.
 */
#include "data/aviation/aviation_schema.h"

#include "core/database/database.h"
#include "support/sqlite_fixture.h"
#include "support/table_schema.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Sorted by the query, so the result can be compared with a literal list; names starting with
// sqlite, such as sqlite_sequence, are SQLite's own and are left out.
QStringList aviationTableNames(Database& db)
{
    QStringList names;
    for (const Row& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                  "AND name NOT LIKE 'sqlite%' ORDER BY name"))) {
        names.append(row.text(QStringLiteral("name")));
    }
    return names;
}

class AviationSchemaTest : public ::testing::Test {
protected:
    test::TempDir m_dir;
    // Built from m_dir, so it must stay declared after it. No file exists here until a test or the
    // opening makes one.
    QString m_path = m_dir.filePath(QStringLiteral("quillmarsh.db"));
};

TEST_F(AviationSchemaTest, NewFileGetsTheVersionedSkeleton)
{
    auto db = AviationSchema::open(m_path);
    EXPECT_EQ(db->userVersion(), 4);
    EXPECT_EQ(aviationTableNames(*db), (QStringList{"airports", "airspace", "airways", "fixes", "frequencies",
                                           "metars_cache", "navaids", "plate_state_bundles", "plates", "runways",
                                           "tafs_cache"}));
    EXPECT_TRUE(db->query(QStringLiteral("SELECT * FROM airports")).empty());
    EXPECT_EQ(test::indexNames(*db, QStringLiteral("plates")),
        (QStringList{"idx_plates_airport", "idx_plates_state", "idx_plates_type"}));
}

TEST_F(AviationSchemaTest, MetarCacheTableHasTheWeatherCacheColumns)
{
    auto db = AviationSchema::open(m_path);
    // An entry reads name, type, NOT NULL, place in the primary key and default: station_id is the
    // key, and wind_variable is the one column with a default, 0.
    test::expectColumns(*db, QStringLiteral("metars_cache"),
        {
            {"station_id", "TEXT", false, 1, {}}, {"raw_text", "TEXT", true, 0, {}},
            {"observation_time", "TEXT", true, 0, {}}, {"temp_c", "REAL", false, 0, {}},
            {"dewpoint_c", "REAL", false, 0, {}}, {"wind_dir_degrees", "INTEGER", false, 0, {}},
            {"wind_speed_kt", "INTEGER", false, 0, {}}, {"wind_gust_kt", "INTEGER", false, 0, {}},
            {"wind_variable", "INTEGER", false, 0, "0"}, {"visibility_mi", "REAL", false, 0, {}},
            {"altimeter_inhg", "REAL", false, 0, {}}, {"sea_level_pressure_mb", "REAL", false, 0, {}},
            {"flight_category", "TEXT", true, 0, {}}, {"clouds_json", "TEXT", false, 0, {}},
            {"weather_phenomena_json", "TEXT", false, 0, {}}, {"latitude", "REAL", true, 0, {}},
            {"longitude", "REAL", true, 0, {}}, {"elevation_m", "REAL", false, 0, {}},
            {"remarks", "TEXT", false, 0, {}}, {"cached_at", "TEXT", true, 0, {}},
        });
    EXPECT_EQ(test::indexNames(*db, QStringLiteral("metars_cache")), (QStringList{"idx_metars_cache_location", "idx_metars_cache_time"}));
    EXPECT_EQ(test::indexNames(*db, QStringLiteral("tafs_cache")), (QStringList{"idx_tafs_cache_time"}));
}

TEST_F(AviationSchemaTest, DownloadedFileIsUsedAsItIs)
{
    test::buildSqliteFile(m_path, QStringLiteral("CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, name TEXT, "
                                                 "latitude REAL, longitude REAL);"
                                                 "INSERT INTO airports VALUES ('APA', NULL, 'Field', 39.5, -104.8);"));
    auto db = AviationSchema::open(m_path);
    EXPECT_EQ(db->userVersion(), 0);
    // The weather and plate tables are added, but navaids, runways and the rest of the skeleton
    // stay absent when the file brings its own airports.
    EXPECT_EQ(aviationTableNames(*db),
        (QStringList{"airports", "metars_cache", "plate_state_bundles", "plates", "tafs_cache"}));
    EXPECT_EQ(db->queryOne(QStringLiteral("SELECT id FROM airports"))->text(QStringLiteral("id")), QStringLiteral("APA"));
}

TEST_F(AviationSchemaTest, StoredVersionsChooseTheSteps)
{
    struct Case {
        int version;
        QStringList tablesAfter;
        int versionAfter;
    };
    // A file without airports goes through the versioned opening; only the missing steps run,
    // and a file of a newer release is used as it is, keeping its number.
    const std::vector<Case> cases = {
        {2, {"airspace", "marker", "plate_state_bundles", "plates"}, 4}, // weather group not run again
        {1, {"airspace", "marker", "metars_cache", "plate_state_bundles", "plates", "tafs_cache"}, 4},
        {4, {"marker"}, 4},
        {7, {"marker"}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // A folder per case, so no case opens the file another one left.
        test::TempDir dir;
        const QString path = dir.filePath(QStringLiteral("quillmarsh.db"));
        test::buildSqliteFile(path, QStringLiteral("CREATE TABLE marker (n INTEGER); PRAGMA user_version = %1;").arg(c.version));
        auto db = AviationSchema::open(path);
        EXPECT_EQ(aviationTableNames(*db), c.tablesAfter);
        EXPECT_EQ(db->userVersion(), c.versionAfter);
    }
}

TEST_F(AviationSchemaTest, FailedCreateStepLeavesTheFileUnversioned)
{
    // Version 0 without airports runs the create step, which fails on the existing navaids table.
    test::buildSqliteFile(m_path, QStringLiteral("CREATE TABLE navaids (id TEXT);"));
    EXPECT_THROW(AviationSchema::open(m_path), DatabaseError);
    // Opened directly and read-only, because AviationSchema::open would run the create step again.
    // Tables that step made before it failed must be gone too.
    auto db = Database::open(m_path, Database::OpenMode::readOnly);
    EXPECT_EQ(db->userVersion(), 0);
    EXPECT_EQ(aviationTableNames(*db), (QStringList{"navaids"}));
}

} // namespace
} // namespace qm
