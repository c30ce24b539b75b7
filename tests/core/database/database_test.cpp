#include "core/database/database.h"
#include "core/database/open_versioned.h"

#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm {

TEST(DatabaseTest, RowsKeepStorageClasses)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("fixture.db"));
    test::buildSqliteFile(path, QStringLiteral(R"(
        CREATE TABLE airports (id TEXT, lat, elevation INTEGER, magnetic_variation REAL, photo BLOB);
        INSERT INTO airports VALUES ('KAPA', 39.57, 5885, 8.2, x'0102');
        INSERT INTO airports VALUES ('KBAD', 'north', NULL, NULL, NULL);
    )"));
    auto db = Database::open(path, Database::OpenMode::readOnly);
    const auto rows = db->query(QStringLiteral("SELECT * FROM airports ORDER BY id"));
    ASSERT_EQ(rows.size(), 2u);

    const Row& good = rows[0];
    EXPECT_EQ(good.value(QStringLiteral("id")).storageClass(), StorageClass::text);
    EXPECT_EQ(good.value(QStringLiteral("lat")).storageClass(), StorageClass::real);
    EXPECT_EQ(good.integer(QStringLiteral("elevation")), 5885);
    EXPECT_DOUBLE_EQ(good.real(QStringLiteral("elevation")), 5885.0); // an integer serves where a number is asked
    EXPECT_EQ(good.blob(QStringLiteral("photo")), QByteArray("\x01\x02", 2));

    const Row& bad = rows[1];
    EXPECT_EQ(bad.optInteger(QStringLiteral("elevation")), std::nullopt);
    try {
        bad.real(QStringLiteral("lat"));
        FAIL() << "text accepted as a number";
    } catch (const RowTypeError& e) {
        EXPECT_EQ(e.column(), QStringLiteral("lat"));
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("north")), -1);
    }
    EXPECT_THROW(bad.integer(QStringLiteral("elevation")), RowTypeError);
    EXPECT_THROW(bad.text(QStringLiteral("no_such_column")), RowTypeError);
}

TEST(DatabaseTest, BoundParametersAreNeverSql)
{
    auto db = Database::openInMemory();
    db->executeScript(QStringLiteral("CREATE TABLE t (name TEXT)"));
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
    db->execute(QStringLiteral("INSERT INTO t (name) VALUES (?)"), {hostile});
    EXPECT_TRUE(db->tableExists(QStringLiteral("t")));
    EXPECT_EQ(db->queryOne(QStringLiteral("SELECT name FROM t"))->text(QStringLiteral("name")), hostile);
}

TEST(DatabaseTest, TransactionRollsBackOnThrowAndVersionsPersist)
{
    auto db = Database::openInMemory();
    db->executeScript(QStringLiteral("CREATE TABLE t (n INTEGER)"));
    EXPECT_THROW(db->transaction([&] {
        db->execute(QStringLiteral("INSERT INTO t VALUES (?)"), {1});
        db->execute(QStringLiteral("INSERT INTO no_table VALUES (1)"));
    }),
                 DatabaseError);
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(db->query(QStringLiteral("SELECT * FROM t")).size(), 0u);

    const int inserted = db->transaction([&] { return db->execute(QStringLiteral("INSERT INTO t VALUES (?)"), {2}); });
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(db->userVersion(), 0);
    db->setUserVersion(4);
    EXPECT_EQ(db->userVersion(), 4);
    EXPECT_TRUE(db->columnExists(QStringLiteral("t"), QStringLiteral("n")));
    EXPECT_FALSE(db->columnExists(QStringLiteral("t"), QStringLiteral("m")));
}

// A statement that failed once runs again cleanly: its old error is not reported a second time.
TEST(DatabaseTest, AStatementThatFailedRunsCleanlyTheNextTime)
{
    auto db = Database::openInMemory();
    db->executeScript(QStringLiteral("CREATE TABLE t (n INTEGER CHECK (n > 0))"));
    const QString insert = QStringLiteral("INSERT INTO t VALUES (?)");
    EXPECT_THROW(db->execute(insert, {-1}), DatabaseError);
    EXPECT_EQ(db->execute(insert, {1}), 1);
    EXPECT_THROW(db->execute(insert, {0}), DatabaseError);
    EXPECT_EQ(db->execute(insert, {2}), 1);
    EXPECT_EQ(db->query(QStringLiteral("SELECT n FROM t")).size(), 2u);
}

TEST(DatabaseTest, OpeningAMissingFileReadOnlyFails)
{
    test::TempDir dir;
    EXPECT_THROW(Database::open(dir.filePath(QStringLiteral("none.db")), Database::OpenMode::readOnly), DatabaseError);
}

} // namespace qm

namespace qm {
namespace {

TEST(OpenVersionedTest, CreatesUpgradesAndKeepsANewerFileAsItIs)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("v.db"));
    QStringList steps;
    auto schemaAt = [&](int version) {
        VersionedSchema s;
        s.version = version;
        s.create = [&](Database& db) {
            steps << QStringLiteral("create");
            db.execute(QStringLiteral("CREATE TABLE t (a INTEGER)"));
        };
        s.upgrade = [&](Database& db, int from) {
            steps << QStringLiteral("upgrade from %1").arg(from);
            if (from < 2) {
                db.execute(QStringLiteral("ALTER TABLE t ADD COLUMN b INTEGER"));
            }
        };
        return s;
    };

    EXPECT_EQ(openVersioned(path, schemaAt(1))->userVersion(), 1);
    EXPECT_EQ(openVersioned(path, schemaAt(2))->userVersion(), 2);
    // A newer file is left alone: no step runs and its number stays.
    EXPECT_EQ(openVersioned(path, schemaAt(1))->userVersion(), 2);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("create"), QStringLiteral("upgrade from 1")}));
    EXPECT_TRUE(openVersioned(path, schemaAt(2))->columnExists(QStringLiteral("t"), QStringLiteral("b")));
}

TEST(OpenVersionedTest, AFailedStepLeavesTheFileAtItsVersion)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("v.db"));
    VersionedSchema s;
    s.version = 1;
    s.create = [](Database& db) { db.execute(QStringLiteral("CREATE TABLE t (a INTEGER)")); };
    openVersioned(path, s);
    s.version = 2;
    s.upgrade = [](Database& db, int) {
        db.execute(QStringLiteral("ALTER TABLE t ADD COLUMN b INTEGER"));
        throw DatabaseError(QStringLiteral("disk full"));
    };
    EXPECT_THROW(openVersioned(path, s), DatabaseError);
    auto db = Database::open(path);
    EXPECT_EQ(db->userVersion(), 1);
    EXPECT_FALSE(db->columnExists(QStringLiteral("t"), QStringLiteral("b")));
}

} // namespace
} // namespace qm
