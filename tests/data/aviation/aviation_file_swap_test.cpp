/*
 * Checks the steps by which a downloaded database file replaces the live one: prepare() builds an
 * indexed copy at tmpPath(), moveIntoPlace() puts that copy at path(), and removeAll() clears both
 * along with side files. Each test creates by hand the files its step expects, so the steps are
 * tested apart from each other, and then looks at what is on disk or opens the result read-only.
 */
#include "data/aviation/aviation_file_swap.h"

#include "core/database/database.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qm {
namespace {

class AviationFileSwapTest : public ::testing::Test {
protected:
    test::TempDir m_dir;
    // Declared after m_dir because its initializer takes the path from it. No file exists at that
    // path until a test makes one.
    AviationFileSwap m_swap{m_dir.filePath(QStringLiteral("quillmarsh.db"))};
};

TEST_F(AviationFileSwapTest, PreparedCopyGainsTheQueryIndexesAndTheObstacleTree)
{
    // The download lies in a folder of its own, so a file in m_dir can only come from the swap.
    test::TempDir downloads;
    const QString source = downloads.filePath(QStringLiteral("aviation.db"));
    // The file brings an index of its own under one of our names; it is kept as it is.
    test::buildSqliteFile(source, QStringLiteral(
        "CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, latitude REAL, longitude REAL);"
        "CREATE INDEX idx_airports_location ON airports(latitude);"
        "CREATE TABLE obstacles (id TEXT, latitude REAL, longitude REAL, agl_height INTEGER, amsl_height INTEGER);"
        "INSERT INTO obstacles VALUES ('A', 39.5, -104.5, 300, 5800), ('B', NULL, -104.5, 300, 5800), ('C', 39.6, -104.6, NULL, 5000);"
        "CREATE TABLE fixes (id TEXT PRIMARY KEY, name TEXT);")); // no position columns: no location index
    AviationFileSwap::prepare(source, m_swap.tmpPath());
    EXPECT_FALSE(QFile::exists(m_swap.path())); // the live file is not touched

    auto db = Database::open(m_swap.tmpPath(), Database::OpenMode::readOnly);
    // Gives a null text when there is no such index and "(no sql)" when there is one without
    // stored SQL, so isEmpty() below means that the index is absent.
    const auto sqlOf = [&](const QString& index) {
        const auto row = db->queryOne(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"), {index});
        return row ? row->optText(QStringLiteral("sql")).value_or(QStringLiteral("(no sql)")) : QString();
    };
    // The single column shows that the file's own index was not replaced. SQLite stores the
    // statement without its closing semicolon.
    EXPECT_EQ(sqlOf(QStringLiteral("idx_airports_location")), QStringLiteral("CREATE INDEX idx_airports_location ON airports(latitude)"));
    EXPECT_FALSE(sqlOf(QStringLiteral("idx_airports_icao")).isEmpty());
    EXPECT_FALSE(sqlOf(QStringLiteral("idx_obstacles_location")).isEmpty());
    EXPECT_TRUE(sqlOf(QStringLiteral("idx_fixes_location")).isEmpty());
    EXPECT_TRUE(db->tableExists(QStringLiteral("metars_cache")));
    // Of the three obstacles, B has no latitude and is left out; C lacks only a height and still
    // counts.
    EXPECT_EQ(db->queryOne(QStringLiteral("SELECT COUNT(*) AS n FROM obstacles_rtree"))->integer(QStringLiteral("n")), 2);
    EXPECT_EQ(db->userVersion(), 0);
}

TEST_F(AviationFileSwapTest, MoveReplacesTheFileAndDropsItsJournal)
{
    test::buildSqliteFile(m_swap.path(), QStringLiteral("CREATE TABLE airports (id TEXT); INSERT INTO airports VALUES ('OLD');"));
    // SQLite looks for a journal by the name of the database file, so one left from the old file
    // would be taken to belong to the new one.
    QFile journal(m_swap.path() + QStringLiteral("-journal"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("stale");
    // Closed before the move, since Windows does not normally let an open file be deleted.
    journal.close();
    test::buildSqliteFile(m_swap.tmpPath(), QStringLiteral("CREATE TABLE airports (id TEXT); INSERT INTO airports VALUES ('NEW');"));

    m_swap.moveIntoPlace();
    EXPECT_FALSE(QFile::exists(m_swap.tmpPath()));
    EXPECT_FALSE(QFile::exists(m_swap.path() + QStringLiteral("-journal")));
    auto db = Database::open(m_swap.path(), Database::OpenMode::readOnly);
    EXPECT_EQ(db->queryOne(QStringLiteral("SELECT id FROM airports"))->text(QStringLiteral("id")), QStringLiteral("NEW"));
}

// The error alone is not enough: a failed move must also leave the old file in place, or there
// would be no database at all.
TEST_F(AviationFileSwapTest, MoveWithoutAPreparedCopyKeepsTheFile)
{
    test::buildSqliteFile(m_swap.path(), QStringLiteral("CREATE TABLE airports (id TEXT);"));
    EXPECT_THROW(m_swap.moveIntoPlace(), DatabaseError);
    EXPECT_TRUE(QFile::exists(m_swap.path()));
}

TEST_F(AviationFileSwapTest, RemoveAllTakesTheFileItsSideFilesAndALeftoverCopy)
{
    test::buildSqliteFile(m_swap.path(), QStringLiteral("CREATE TABLE airports (id TEXT);"));
    test::buildSqliteFile(m_swap.tmpPath(), QStringLiteral("CREATE TABLE airports (id TEXT);"));
    // An empty file is enough, as only its name matters here.
    QFile wal(m_swap.path() + QStringLiteral("-wal"));
    ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
    wal.close();

    m_swap.removeAll();
    for (const QString& path : {m_swap.path(), m_swap.tmpPath(), m_swap.path() + QStringLiteral("-wal")}) {
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    }
    m_swap.removeAll(); // nothing there: harmless
}

} // namespace
} // namespace qm
