/*
 * Runs UserDataDatabase against SQLite files in temporary folders, from creation and upgrade to
 * failed opening, ownership of rows and the logbook revision. The asynchronous accessors are
 * driven to completion with test::runTask, or with test::exceptionOf where a failure is expected.
 * database() works with nobody signed in, while userDatabase() needs setCurrentUser first. Where
 * messages are checked, the log capture must exist before the first access, because that access
 * opens the file and logs.
 */
#include "data/sync/user_data_database.h"

#include "data/sync/logbook_store.h"
#include "data/sync/user_data_schema.h"

#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"
#include "user_data_schema_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

namespace qm {
namespace {

// Takes its argument by value, so the shared fixture lists keep their own order while the sorted
// copy is compared with the names read from the schema.
QStringList sortedNames(QStringList list)
{
    list.sort();
    return list;
}

TEST(UserDataDatabaseTest, ANewFileHasEveryTableAndIndexAtVersionSeven)
{
    test::TempDir dir;
    // Neither folder level exists yet, so the first access has to create both before SQLite can
    // create the file.
    UserDataDatabase file(dir.filePath(QStringLiteral("nested/folder")));
    test::LogCapture logs;
    Database& database = *test::runTask(file.database());
    EXPECT_EQ(database.userVersion(), 7);
    EXPECT_EQ(database.queryOne(QStringLiteral("PRAGMA page_size"))->integer(QStringLiteral("page_size")), UserDataSchema::kPageSize);
    // The lists are compared whole, so a table or index added to the schema without updating the
    // fixture fails here just as a missing one does.
    EXPECT_EQ(test::schemaNames(database, QStringLiteral("table")), sortedNames(test::kUserDataTables));
    EXPECT_EQ(test::schemaNames(database, QStringLiteral("index")), sortedNames(test::kUserDataIndexes));
    EXPECT_TRUE(logs.contains(QStringLiteral("UserDataCache: Database created with all tables")));
    // The specified columns in their order; the owner column follows them.
    EXPECT_EQ(test::tableColumns(database, QStringLiteral("logbook_cache")),
              (QStringList{"id", "convex_id", "client_id", "data_json", "sync_state", "updated_at", "synced_at", "owner_id"}));
    EXPECT_EQ(test::tableColumns(database, QStringLiteral("sync_queue")),
              (QStringList{"id", "entity_type", "entity_id", "operation", "data_json", "created_at", "retry_count", "last_error", "owner_id"}));
    EXPECT_EQ(test::tableColumns(database, QStringLiteral("preferences_cache")),
              (QStringList{"id", "data_json", "sync_state", "updated_at", "synced_at"}));
    // The same connection every time.
    EXPECT_EQ(test::runTask(file.database()), &database);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("nested/folder/user_data.db"))));
}

TEST(UserDataDatabaseTest, AFileOfALaterVersionIsUsedAsItIsAndKeepsItsNumber)
{
    test::TempDir dir;
    // Version 1 tables stamped with number 9 keep two decisions apart: 9 is above 7, so no
    // migration may run, yet the owner column is still absent and has to be added.
    test::buildSqliteFile(dir.filePath(QStringLiteral("user_data.db")),
                          QString::fromUtf8(test::kUserDataVersion1Sql) + QStringLiteral("PRAGMA user_version = 9;"));
    UserDataDatabase file(dir.path());
    test::LogCapture logs;
    Database* database = test::runTask(file.database());
    EXPECT_EQ(database->userVersion(), 9);
    EXPECT_FALSE(logs.contains(QStringLiteral("Migrated")));
    EXPECT_TRUE(logs.contains(QStringLiteral("UserDataCache: Database version 9 is newer than 7; using it as it is")));
    // Its tables without owners still get the column, so this release can keep rows apart.
    EXPECT_TRUE(database->columnExists(QStringLiteral("aircraft_cache"), QStringLiteral("owner_id")));
}

TEST(UserDataDatabaseTest, AFileThatCannotBeOpenedFailsTheAccessAndTheNextOneTriesAgain)
{
    test::TempDir dir;
    // The text does not start with the SQLite file header, so SQLite rejects it as not being a
    // database.
    const QString path = dir.write(QStringLiteral("user_data.db"), QByteArray("this is not a database, just text. ").repeated(100));
    UserDataDatabase file(dir.path());
    // With a pilot set, the failure below can only come from the file; without one, userDatabase()
    // fails with NoSignedInUserError instead.
    file.setCurrentUser(QStringLiteral("user_a"));
    EXPECT_TRUE(test::exceptionOf<DatabaseError>(file.userDatabase()));
    // The same object must recover once the bad file is gone, so a failed opening must not be
    // remembered as the result for later calls.
    QFile::remove(path);
    EXPECT_NE(test::runTask(file.userDatabase()), nullptr);
}

TEST(UserDataDatabaseTest, RowsWithoutAnOwnerGoToTheFirstPilotWhoSignsIn)
{
    test::TempDir dir;
    test::buildSqliteFile(dir.filePath(QStringLiteral("user_data.db")),
                          QString::fromUtf8(test::kUserDataVersion1Sql) + QStringLiteral("PRAGMA user_version = 1;"));
    UserDataDatabase file(dir.path());
    QSignalSpy changes(&file, &UserDataDatabase::queueChanged);
    EXPECT_TRUE(test::exceptionOf<NoSignedInUserError>(file.userDatabase()));

    file.setCurrentUser(QStringLiteral("user_a"));
    file.setCurrentUser(QStringLiteral("user_a"));
    // Completing an access while user_a is current makes that pilot the first to claim the rows,
    // before user_b takes over.
    Database* database = test::runTask(file.userDatabase());
    file.setCurrentUser(QStringLiteral("user_b"));
    // The second pilot's access must find nothing left to claim; if it took the rows again, the
    // loop below would read user_b.
    test::runTask(file.userDatabase());

    // Whose queue is current changed twice; setting the same pilot again is no change.
    EXPECT_EQ(changes.count(), 2);
    for (const QString& table : {QStringLiteral("aircraft_cache"), QStringLiteral("flight_plans_cache"), QStringLiteral("sync_queue")}) {
        SCOPED_TRACE(table.toStdString());
        for (const Row& row : database->query(QStringLiteral("SELECT owner_id FROM %1").arg(table))) {
            EXPECT_EQ(row.optText(QStringLiteral("owner_id")), QStringLiteral("user_a"));
        }
    }
}

// The logbook's revision as every release keeps it: each write to the cache moves it, from any
// connection and whatever the statement; an import of many rows moves it once; and a file of
// version 6, whose triggers moved it on every row, is upgraded to the same. A failed import leaves
// the triggers as they were.
TEST(UserDataDatabaseTest, TheLogbookRevisionMovesForEveryWriterAndOnceForAnImport)
{
    for (const bool upgraded : {false, true}) {
        SCOPED_TRACE(upgraded ? "upgraded from version 6" : "new file");
        test::TempDir dir;
        {
            // The inner scope destroys this object before another connection reworks the file and
            // a second UserDataDatabase opens it.
            UserDataDatabase file(dir.path());
            test::runTask(file.database());
        }
        const QString path = dir.filePath(QStringLiteral("user_data.db"));
        if (upgraded) {
            // As version 6 made the file: no hold table, a trigger per event bumping on every row.
            std::unique_ptr<Database> old = Database::open(path);
            old->execute(QStringLiteral("DROP TABLE logbook_revision_hold"));
            for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
                const QString name = QString::fromLatin1(event).toLower();
                old->execute(QStringLiteral("DROP TRIGGER logbook_cache_revision_%1").arg(name));
                old->execute(QStringLiteral("CREATE TRIGGER logbook_cache_revision_%1 AFTER %2 ON logbook_cache "
                                            "BEGIN UPDATE logbook_revision SET value = value + 1 WHERE id = 1; END")
                                 .arg(name, QString::fromLatin1(event)));
            }
            old->execute(QStringLiteral("UPDATE logbook_revision SET value = 5"));
            // Without the lower number the file would still say 7, and the next opening would not
            // run the upgrade.
            old->setUserVersion(6);
        }
        UserDataDatabase file(dir.path());
        test::LogCapture logs;
        Database& app = *test::runTask(file.database());
        EXPECT_EQ(app.userVersion(), 7);
        // In the first pass the file was already created at version 7 above, so reopening it must
        // log no migration.
        EXPECT_EQ(logs.contains(QStringLiteral("UserDataCache: Migrated to version 7 (logbook revision bumped once per import)")), upgraded);
        // A second connection to the same file. The triggers are stored in the file, so they must
        // fire for its writes too, and app must see the result.
        std::unique_ptr<Database> worker = Database::open(path);
        const auto revision = [&app] { return app.queryOne(QStringLiteral("SELECT value FROM logbook_revision"))->integer(QStringLiteral("value")); };
        // Read after the opening, so later checks are relative and do not depend on where the
        // count starts.
        qint64 expected = revision();

        // The order matters: 'a' and 'b' must exist before the later statements, since a DELETE
        // that matches no row fires no trigger.
        const struct {
            const char* sql;
            Database* on;
        } writes[] = {
            {"INSERT INTO logbook_cache (id, data_json, updated_at, owner_id) VALUES ('a', '{}', 1, 'user_a')", &app},
            {"INSERT INTO logbook_cache (id, data_json, updated_at, owner_id) VALUES ('b', '{}', 1, 'user_a')", worker.get()},
            {"UPDATE logbook_cache SET data_json = '{\"x\":1}'", worker.get()},
            {"INSERT OR REPLACE INTO logbook_cache (id, data_json, updated_at) VALUES ('a', '{}', 2)", &app},
            {"DELETE FROM logbook_cache WHERE id = 'b'", worker.get()},
        };
        for (const auto& w : writes) {
            SCOPED_TRACE(w.sql);
            w.on->execute(QString::fromLatin1(w.sql));
            // Only growth is required, because the step can differ by statement: the UPDATE
            // touches both 'a' and 'b', so a trigger running per row may add two.
            EXPECT_GT(revision(), expected);
            expected = revision();
        }

        std::vector<LogbookStore::ImportedRow> rows;
        for (int i = 0; i < 250; ++i) {
            // The number is padded to three digits, so i = 7 gives import_007 with {"n":7}, and
            // the first row is import_000, which is reused below.
            rows.push_back({QStringLiteral("import_%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral(R"({"n":%1})").arg(i).toUtf8()});
        }
        LogbookStore::insertImportedRows(*worker, QStringLiteral("user_a"), rows, 9, LogbookStore::ImportedIds::fresh);
        // A bump for each row would give expected + 250 here; the hold must reduce that to one.
        EXPECT_EQ(revision(), expected + 1);
        EXPECT_EQ(app.queryOne(QStringLiteral("SELECT count(*) AS n FROM logbook_cache WHERE id LIKE 'import_%'"))->integer(QStringLiteral("n")), 250);
        // An import that fails (an id already stored) leaves no hold behind: the next write moves
        // the revision again.
        EXPECT_THROW(LogbookStore::insertImportedRows(*worker, QStringLiteral("user_a"), {rows.front()}, 9, LogbookStore::ImportedIds::fresh),
                     DatabaseError);
        // The failed import must not move the revision either, so it still shows only the
        // successful import.
        EXPECT_EQ(revision(), expected + 1);
        app.execute(QStringLiteral("DELETE FROM logbook_cache WHERE id = 'import_000'"));
        // expected still dates from before the import: one step for the import and one for this
        // single-row delete. A hold left behind would keep it at expected + 1.
        EXPECT_EQ(revision(), expected + 2);
    }
}

} // namespace
} // namespace qm
