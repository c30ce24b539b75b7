#include "data/sync/user_data_database.h"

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

QStringList sortedNames(QStringList list)
{
    list.sort();
    return list;
}

TEST(UserDataDatabaseTest, ANewFileHasEveryTableAndIndexAtVersionSix)
{
    test::TempDir dir;
    UserDataDatabase file(dir.filePath(QStringLiteral("nested/folder")));
    test::LogCapture logs;
    Database& database = *test::runTask(file.database());
    EXPECT_EQ(database.userVersion(), 6);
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
    test::buildSqliteFile(dir.filePath(QStringLiteral("user_data.db")),
                          QString::fromUtf8(test::kUserDataVersion1Sql) + QStringLiteral("PRAGMA user_version = 9;"));
    UserDataDatabase file(dir.path());
    test::LogCapture logs;
    Database* database = test::runTask(file.database());
    EXPECT_EQ(database->userVersion(), 9);
    EXPECT_FALSE(logs.contains(QStringLiteral("Migrated")));
    EXPECT_TRUE(logs.contains(QStringLiteral("UserDataCache: Database version 9 is newer than 6; using it as it is")));
    // Its tables without owners still get the column, so this release can keep rows apart.
    EXPECT_TRUE(database->columnExists(QStringLiteral("aircraft_cache"), QStringLiteral("owner_id")));
}

TEST(UserDataDatabaseTest, AFileThatCannotBeOpenedFailsTheAccessAndTheNextOneTriesAgain)
{
    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("user_data.db"), QByteArray("this is not a database, just text. ").repeated(100));
    UserDataDatabase file(dir.path());
    file.setCurrentUser(QStringLiteral("user_a"));
    EXPECT_TRUE(test::exceptionOf<DatabaseError>(file.userDatabase()));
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
    Database* database = test::runTask(file.userDatabase());
    file.setCurrentUser(QStringLiteral("user_b"));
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

} // namespace
} // namespace qm
