/*
 * Runs DatabaseHelper against real files in a temporary folder: opening on demand, importing a
 * downloaded file over the current one, reading on workers, clearing, closing and being destroyed
 * with work pending. A request opens the file if no connection is open and otherwise returns the
 * same pointer. An import waits for running worker reads, makes later requests wait, and ends with
 * either the new file in place or the previous one still working. A pointer obtained before a
 * successful import only reports that it is closed, so the tests ask the helper for the database
 * again.
 */
#include "data/aviation/database_helper.h"

#include "data/aviation/airport_local_data_source.h"

#include "support/run_task.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include <atomic>
#include <memory>

namespace qm {
namespace {

using test::runTask;

QStringList tableNames(Database& db)
{
    QStringList names;
    for (const Row& row : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                  "AND name NOT LIKE 'sqlite%' ORDER BY name"))) {
        names.append(row.text(QStringLiteral("name")));
    }
    return names;
}

int userVersionOf(const QString& path)
{
    // Reads the number straight from the file: going through the helper would run the schema steps
    // first. The connection closes on return.
    auto db = Database::open(path, Database::OpenMode::readOnly);
    return db->userVersion();
}

QString airportIds(Database& db)
{
    QStringList ids;
    for (const Row& row : db.query(QStringLiteral("SELECT id FROM airports ORDER BY id"))) {
        ids.append(row.text(QStringLiteral("id")));
    }
    return ids.join(QLatin1Char(','));
}

// A downloaded file: its own airports table, no version, none of the tables the helper adds.
QString downloadedFile(const test::TempDir& dir, const QString& name, const QString& airportId)
{
    const QString path = dir.filePath(name);
    // The id replaces %1 in the SQL text without escaping, so it must not contain a single quote.
    test::buildSqliteFile(path, QStringLiteral("CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, name TEXT, "
                                               "latitude REAL, longitude REAL);"
                                               "INSERT INTO airports VALUES ('%1', NULL, 'Field', 39.5, -104.8);")
                                    .arg(airportId));
    return path;
}

// Coroutines started without being awaited take their state as parameters: a lambda's captures
// would be gone before they resume.
QCoro::Task<> importThenMark(DatabaseHelper* helper, QString source, bool* done)
{
    // A failed import throws past the next line, so done is set only by one that succeeded.
    co_await helper->importDatabase(source);
    *done = true;
}

// The ids are gathered into a plain string on the worker, so nothing that refers to its connection
// leaves the lambda. Both pointers must stay valid until the task ends.
QCoro::Task<> readIdsOnWorker(DatabaseHelper* helper, QString* ids)
{
    *ids = co_await helper->readOnWorker([](Database& db) { return airportIds(db); });
}

class DatabaseHelperTest : public ::testing::Test {
protected:
    test::TempDir m_dir;
    // Neither folder level exists at first; a test that places a file here before the helper runs
    // must create them with mkpath.
    QString m_dataDir = m_dir.filePath(QStringLiteral("support/app"));
    QString m_dbPath = QDir(m_dataDir).filePath(QStringLiteral("quillmarsh.db"));
};

TEST_F(DatabaseHelperTest, FreshFolderGetsTheVersionedSkeleton)
{
    DatabaseHelper helper(m_dataDir);
    Database* db = runTask(helper.database());
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(QFile::exists(m_dbPath)); // the missing folders were created
    EXPECT_EQ(db->userVersion(), 4);
    EXPECT_EQ(tableNames(*db), (QStringList{"airports", "airspace", "airways", "fixes", "frequencies", "metars_cache",
                                   "navaids", "plate_state_bundles", "plates", "runways", "tafs_cache"}));
    EXPECT_TRUE(db->query(QStringLiteral("SELECT * FROM airports")).empty());
    // The next request reuses the connection.
    EXPECT_EQ(runTask(helper.database()), db);
}

TEST_F(DatabaseHelperTest, FileFromANewerReleaseKeepsItsVersionAndIsRead)
{
    QDir().mkpath(m_dataDir);
    // No airports table, so it goes through the versioned opening; no step of ours runs on it.
    test::buildSqliteFile(m_dbPath, QStringLiteral("CREATE TABLE marker (n INTEGER); INSERT INTO marker VALUES (42);"
                                                   "PRAGMA user_version = 7;"));
    DatabaseHelper helper(m_dataDir);
    // The second round reopens the file after close, so it would show a change the first opening
    // had made to it.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        Database* db = runTask(helper.database());
        EXPECT_EQ(db->userVersion(), 7);
        EXPECT_EQ(tableNames(*db), (QStringList{"marker"}));
        EXPECT_EQ(db->queryOne(QStringLiteral("SELECT n FROM marker"))->integer(QStringLiteral("n")), 42);
        runTask(helper.close());
    }
    EXPECT_EQ(userVersionOf(m_dbPath), 7);
}

TEST_F(DatabaseHelperTest, FailedOpeningReachesTheCallerAndIsRetried)
{
    QDir().mkpath(m_dataDir);
    // Version 0 without airports runs the create step, which fails on the existing navaids table.
    test::buildSqliteFile(m_dbPath, QStringLiteral("CREATE TABLE navaids (id TEXT);"));
    DatabaseHelper helper(m_dataDir);
    EXPECT_THROW(runTask(helper.database()), DatabaseError);
    EXPECT_EQ(userVersionOf(m_dbPath), 0); // rolled back
    {
        // A separate connection removes the obstacle, and the block closes it before the same
        // helper tries again.
        auto db = Database::open(m_dbPath);
        db->executeScript(QStringLiteral("DROP TABLE navaids"));
    }
    Database* db = runTask(helper.database());
    EXPECT_EQ(db->userVersion(), 4);
}

TEST_F(DatabaseHelperTest, ImportReplacesTheDatabaseAndItsWeatherCache)
{
    DatabaseHelper helper(m_dataDir);
    Database* old = runTask(helper.database());
    // Fills station_id and the NOT NULL columns, the least a row needs here, so that the empty
    // cache after the import means the row went with the old file.
    old->execute(QStringLiteral("INSERT INTO metars_cache (station_id, raw_text, observation_time, flight_category, "
                                "latitude, longitude, cached_at) VALUES ('KAPA', 'x', 't', 'VFR', 1, 2, 'c')"));

    test::TempDir downloads;
    const QString source = downloadedFile(downloads, QStringLiteral("aviation.db"), QStringLiteral("DEN"));
    runTask(helper.importDatabase(source));

    EXPECT_TRUE(QFile::exists(source)); // the source stays where it is
    EXPECT_FALSE(QFile::exists(m_dbPath + QStringLiteral(".tmp")));
    Database* db = runTask(helper.database());
    EXPECT_EQ(airportIds(*db), QStringLiteral("DEN"));
    // The downloaded file carries no version and has airports, so it stays at 0, unlike the 4 of
    // the skeleton it replaced.
    EXPECT_EQ(db->userVersion(), 0);
    // The table itself exists, though the source had none: it is added to the imported file.
    EXPECT_TRUE(db->query(QStringLiteral("SELECT * FROM metars_cache")).empty());
    // A connection handed out before the import reports that it is closed.
    EXPECT_THROW(old->query(QStringLiteral("SELECT 1")), DatabaseError);
}

TEST_F(DatabaseHelperTest, ImportOfAMissingFileChangesNothing)
{
    DatabaseHelper helper(m_dataDir);
    Database* db = runTask(helper.database());
    const QString missing = m_dir.filePath(QStringLiteral("nowhere/aviation.db"));
    // EXPECT_THROW would check the type only; the message has to name the path that was asked for.
    try {
        runTask(helper.importDatabase(missing));
        FAIL() << "import of a missing file succeeded";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Source database file not found: ") + missing);
    }
    // The same pointer, still answering queries: a missing source is noticed before the open
    // connection is given up.
    EXPECT_EQ(runTask(helper.database()), db);
    EXPECT_EQ(db->userVersion(), 4);
}

TEST_F(DatabaseHelperTest, FailedImportKeepsThePreviousDatabaseWorking)
{
    test::TempDir downloads;
    DatabaseHelper helper(m_dataDir);
    // Gives an airport to recognise the previous database by: a fresh skeleton would have an empty
    // airports table.
    runTask(helper.importDatabase(downloadedFile(downloads, QStringLiteral("good.db"), QStringLiteral("APA"))));

    const QString noAirports = downloads.filePath(QStringLiteral("no_airports.db"));
    test::buildSqliteFile(noAirports, QStringLiteral("CREATE TABLE navaids (id TEXT);"));
    // 8192 bytes of x lack the header string that SQLite files begin with, so SQLite itself
    // refuses the file.
    const QString notSqlite = downloads.write(QStringLiteral("garbage.db"), QByteArray(8192, 'x'));

    struct Case {
        QString path;
        QString reason;
    };
    for (const Case& c : {Case{noAirports, QStringLiteral("has no airports table")},
             Case{notSqlite, QStringLiteral("not a database")}}) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            runTask(helper.importDatabase(c.path));
            FAIL() << "a bad file was imported";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.message().contains(c.reason)) << e.message().toStdString();
        }
        Database* db = runTask(helper.database());
        EXPECT_EQ(airportIds(*db), QStringLiteral("APA"));
        EXPECT_FALSE(QFile::exists(m_dbPath + QStringLiteral(".tmp")));
    }
    // After the failures a good import still goes through.
    runTask(helper.importDatabase(downloadedFile(downloads, QStringLiteral("next.db"), QStringLiteral("BJC"))));
    EXPECT_EQ(airportIds(*runTask(helper.database())), QStringLiteral("BJC"));
}

TEST_F(DatabaseHelperTest, RequestsDuringAnImportReceiveTheNewConnection)
{
    DatabaseHelper helper(m_dataDir);
    // Opens the skeleton first, so a request that did not wait would be answered from it and show
    // no airports.
    runTask(helper.database());
    test::TempDir downloads;
    const QString source = downloadedFile(downloads, QStringLiteral("aviation.db"), QStringLiteral("DEN"));

    bool importDone = false;
    auto import = importThenMark(&helper, source, &importDone);
    // The import is now copying on a worker; this request must wait for it.
    Database* db = runTask(helper.database());
    EXPECT_TRUE(importDone);
    EXPECT_EQ(airportIds(*db), QStringLiteral("DEN"));
    // Ends the task before importDone and the helper, which it points to, go out of scope.
    runTask(std::move(import));
}

TEST_F(DatabaseHelperTest, ImportWaitsForRunningWorkerReads)
{
    DatabaseHelper helper(m_dataDir);
    test::TempDir downloads;
    runTask(helper.importDatabase(downloadedFile(downloads, QStringLiteral("a.db"), QStringLiteral("APA"))));

    QString readOnWorker;
    // Started before the import and not yet awaited: the import must let it finish on a.db, hence
    // the APA below.
    auto read = readIdsOnWorker(&helper, &readOnWorker);
    runTask(helper.importDatabase(downloadedFile(downloads, QStringLiteral("b.db"), QStringLiteral("BJC"))));
    runTask(std::move(read));
    EXPECT_EQ(readOnWorker, QStringLiteral("APA"));
    EXPECT_EQ(runTask(helper.readOnWorker([](Database& db) { return airportIds(db); })), QStringLiteral("BJC"));
}

TEST_F(DatabaseHelperTest, WorkerErrorsReachTheCallerUnchanged)
{
    DatabaseHelper helper(m_dataDir);
    EXPECT_THROW(runTask(helper.readOnWorker([](Database& db) { return db.query(QStringLiteral("SELECT * FROM nope")); })),
        DatabaseError);
    // The worker's connection is read-only.
    EXPECT_THROW(runTask(helper.readOnWorker([](Database& db) {
        return db.execute(QStringLiteral("CREATE TABLE t (n INTEGER)"));
    })),
        DatabaseError);
}

TEST_F(DatabaseHelperTest, ClearDeletesTheFileAndTheNextRequestStartsAfresh)
{
    test::TempDir downloads;
    DatabaseHelper helper(m_dataDir);
    // Gives the clear an airport to lose; without it the empty table below would prove nothing.
    runTask(helper.importDatabase(downloadedFile(downloads, QStringLiteral("a.db"), QStringLiteral("APA"))));
    runTask(helper.clearAllData());
    EXPECT_FALSE(QFile::exists(m_dbPath));
    // With the file gone, this takes the path of a fresh folder: full skeleton, version 4, no
    // airports.
    Database* db = runTask(helper.database());
    EXPECT_EQ(db->userVersion(), 4);
    EXPECT_EQ(airportIds(*db), QString());

    runTask(helper.close());
    runTask(helper.close()); // closing twice is harmless
    EXPECT_EQ(runTask(helper.database())->userVersion(), 4);
}

// Work the helper started or handed to a worker may end after the helper was torn down with the
// app (a worker read, the copy of an import): it finishes without touching the deleted helper or
// its connections, and the import says that it did not happen.
TEST_F(DatabaseHelperTest, WorkEndingAfterTheHelperIsGoneTouchesNothingOfIt)
{
    test::TempDir downloads;
    const QString source = downloadedFile(downloads, QStringLiteral("aviation.db"), QStringLiteral("DEN"));
    auto helper = std::make_unique<DatabaseHelper>(m_dataDir);
    runTask(helper->database());
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Keeps the worker busy until release is set, so the import below cannot complete before the
    // helper is destroyed.
    QCoro::Task<int> reading = helper->readOnWorker([release](Database& db) {
        while (!release->load()) {
            QThread::msleep(1);
        }
        return static_cast<int>(db.query(QStringLiteral("SELECT 1 AS one")).size());
    });
    QCoro::Task<> importing = helper->importDatabase(source);
    // The order matters: releasing first could let the import complete while the helper still
    // exists.
    helper.reset();
    release->store(true);
    EXPECT_EQ(runTask(std::move(reading)), 1);
    EXPECT_THROW(runTask(std::move(importing)), DatabaseError);
}

// A search and a request made while an import runs, when the helper is torn down with the app
// before the import ends: once the loop turns they fail as closed instead of waiting for ever.
TEST_F(DatabaseHelperTest, RequestsWaitingForAnImportWhenTheHelperIsGoneFailAsClosed)
{
    test::TempDir downloads;
    const QString source = downloadedFile(downloads, QStringLiteral("aviation.db"), QStringLiteral("DEN"));
    auto helper = std::make_unique<DatabaseHelper>(m_dataDir);
    runTask(helper->database());
    // Its search goes through the helper, so it waits for the import as a direct request does.
    AirportLocalDataSourceImpl airports(*helper);

    QString imported;
    QString searched;
    QString requested;
    // Started first, so that the search and the request below find an import in progress.
    auto importing = test::recordOutcome<DatabaseError>(helper->importDatabase(source), &imported);
    auto searching = test::recordOutcome<DatabaseError>(airports.searchAirports(QStringLiteral("DEN")), &searched);
    auto requesting = test::recordOutcome<DatabaseError>(helper->database(), &requested);
    helper.reset();

    EXPECT_TRUE(test::waitUntil([&] { return !imported.isEmpty() && !searched.isEmpty() && !requested.isEmpty(); }, 10'000));
    // The wording of the import's error is left open; it only must not have ended as a success.
    EXPECT_NE(imported, QStringLiteral("answered"));
    EXPECT_EQ(searched, QStringLiteral("the aviation database is closed"));
    EXPECT_EQ(requested, QStringLiteral("the aviation database is closed"));
}

} // namespace
} // namespace qm
