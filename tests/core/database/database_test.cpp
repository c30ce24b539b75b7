#include "core/database/database.h"
#include "core/database/open_versioned.h"

#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <functional>
#include <stdexcept>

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
// Texts and blobs are read by SQLite where they lie, without a copy: each stored as it was given
// (an empty text stays text, not null), and a later run of the same statement with fewer values
// reads null for the rest, never the earlier run's values, whose memory is gone by then.
TEST(DatabaseTest, BoundTextsAndBlobsAreStoredAsGivenAndForgottenAfterTheirRun)
{
    auto db = Database::openInMemory();
    const QString select = QStringLiteral("SELECT ?1 AS a, ?2 AS b, typeof(?2) AS kind");
    struct Case {
        SqlValue value;
        const char* kind;
    };
    const Case cases[] = {
        {SqlValue(QStringLiteral("Zürich — 2° \"wind\"")), "text"},
        {SqlValue(QString()), "text"},
        {SqlValue(QString(QStringLiteral("a")) + QChar(u'\0') + QStringLiteral("b")), "text"},
        {SqlValue(QByteArray("\x00\xff\x01", 3)), "blob"},
        {SqlValue(QByteArray()), "blob"},
    };
    for (const Case& c : cases) {
        std::optional<Row> row;
        {
            // The values live only as long as the run that binds them.
            const SqlParams params{QStringLiteral("first"), c.value};
            row = db->queryOne(select, params);
        }
        ASSERT_TRUE(row);
        EXPECT_EQ(row->value(QStringLiteral("b")), c.value) << c.kind;
        EXPECT_EQ(row->text(QStringLiteral("kind")), QLatin1String(c.kind));
        const std::optional<Row> shorter = db->queryOne(select, {QStringLiteral("again")});
        ASSERT_TRUE(shorter);
        EXPECT_EQ(shorter->text(QStringLiteral("a")), QStringLiteral("again"));
        EXPECT_TRUE(shorter->value(QStringLiteral("b")).isNull());
    }
}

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

// forEachRow keeps its statement prepared like query(): a run that an error or the callback ended
// leaves it ready for the next, and the callback may run statements of its own, the same one
// included, and enough others to push it out of the cache, without disturbing the outer run.
TEST(DatabaseTest, ForEachRowReusesItsStatementSafely)
{
    auto db = Database::openInMemory();
    db->executeScript(QStringLiteral("CREATE TABLE t (n INTEGER, j TEXT); INSERT INTO t VALUES (1, '[1]'), (2, '[2]'), (3, '[3]');"));
    const QString all = QStringLiteral("SELECT n FROM t WHERE n >= ? ORDER BY n");
    const auto numbers = [&](qint64 from) {
        QList<qint64> seen;
        db->forEachRow(all, {from}, [&](const RowCursor& row) { seen.append(row.integer(0)); });
        return seen;
    };
    const QList<qint64> everyRow{1, 2, 3};

    const struct {
        const char* name;
        std::function<void()> interrupt;
    } cases[] = {
        {"the callback throws", [&] { db->forEachRow(all, {1}, [](const RowCursor&) { throw std::runtime_error("stop"); }); }},
        {"the step fails", [&] { db->forEachRow(QStringLiteral("SELECT json(?) FROM t"), {QStringLiteral("{bad")}, [](const RowCursor&) {}); }},
        {"a parameter cannot bind", [&] { db->forEachRow(all, {1, 2}, [](const RowCursor&) {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ANY_THROW(c.interrupt());
        EXPECT_EQ(numbers(1), everyRow);
        EXPECT_EQ(numbers(2), (QList<qint64>{2, 3}));
    }
    // The failed JSON statement runs cleanly with good input.
    int parsed = 0;
    db->forEachRow(QStringLiteral("SELECT json(?) FROM t"), {QStringLiteral("[1]")}, [&](const RowCursor& row) {
        parsed += row.utf8(0) == QByteArrayView("[1]") ? 1 : 0;
    });
    EXPECT_EQ(parsed, 3);

    QList<qint64> outer;
    QList<QList<qint64>> inner;
    db->forEachRow(all, {1}, [&](const RowCursor& row) {
        outer.append(row.integer(0));
        inner.append(numbers(row.integer(0)));
        EXPECT_EQ(db->query(all, {3}).size(), 1u);
        // More statements than the cache keeps: the outer one is dropped from it meanwhile.
        for (int i = 0; i < 80; ++i) {
            EXPECT_EQ(db->queryOne(QStringLiteral("SELECT %1 AS v").arg(i))->integer(QStringLiteral("v")), i);
        }
    });
    EXPECT_EQ(outer, everyRow);
    EXPECT_EQ(inner, (QList<QList<qint64>>{{1, 2, 3}, {2, 3}, {3}}));
    EXPECT_EQ(numbers(1), everyRow);
}

// A row read in place and whole gives what query() gives; texts that repeat from row to row, or
// from a few rows back, are still each row's own text, whatever their characters.
TEST(DatabaseTest, RowsReadInPlaceAndWholeAlike)
{
    auto db = Database::openInMemory();
    db->executeScript(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, v, w TEXT)"));
    const std::vector<SqlValue> values = {QStringLiteral("US"), QStringLiteral("US"), QString::fromUtf8("\xc3\x83\xc2\xa9"),
        QString::fromUtf8("\xc3\xa9"), QString::fromUtf8("\xc3\xa9"), QStringLiteral(""), SqlValue(), QStringLiteral("US"),
        QStringLiteral("USA"), 7, 2.5, QByteArray("US"), QStringLiteral("US"), QStringLiteral("PU"), QStringLiteral("PR"),
        QStringLiteral("PU"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
        QStringLiteral("E"), QStringLiteral("A"), QStringLiteral("PR")};
    for (std::size_t i = 0; i < values.size(); ++i) {
        db->execute(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"), {static_cast<int>(i), values[i], i % 2 ? QStringLiteral("Y") : QStringLiteral("N")});
    }
    const QString sql = QStringLiteral("SELECT v, w FROM t ORDER BY k");
    const std::vector<Row> rows = db->query(sql);
    ASSERT_EQ(rows.size(), values.size());
    std::vector<Row> inPlace;
    db->forEachRow(sql, {}, [&](const RowCursor& row) { inPlace.push_back(row.row()); });
    ASSERT_EQ(inPlace.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].value(QStringLiteral("v")), values[i]);
        EXPECT_EQ(rows[i].text(QStringLiteral("w")), i % 2 ? QStringLiteral("Y") : QStringLiteral("N"));
        EXPECT_EQ(inPlace[i], rows[i]);
    }
}

TEST(DatabaseTest, HasTableFindsTablesButNotViews)
{
    auto db = Database::openInMemory();
    db->executeScript(QStringLiteral("CREATE TABLE t (n); CREATE VIEW v AS SELECT n FROM t; CREATE VIRTUAL TABLE r USING rtree(id, a, b);"));
    EXPECT_TRUE(db->hasTable(QStringLiteral("t")));
    EXPECT_TRUE(db->hasTable(QStringLiteral("r")));
    EXPECT_FALSE(db->hasTable(QStringLiteral("v")));
    EXPECT_FALSE(db->hasTable(QStringLiteral("none")));
    db->executeScript(QStringLiteral("DROP TABLE r"));
    EXPECT_FALSE(db->hasTable(QStringLiteral("r")));
    db->close();
    EXPECT_THROW(db->hasTable(QStringLiteral("t")), DatabaseError);
}

// Every way a statement of the connection can change a table's rows counts as a write of that
// table, whatever case it names it in and whether it ran once or again from the cache; reads and
// other tables' writes do not.
TEST(DatabaseTest, WritesAreCountedByTable)
{
    auto db = Database::openInMemory();
    db->executeScript(QStringLiteral("CREATE TABLE airports (id TEXT, latitude REAL); CREATE TABLE weather (id TEXT);"
                                     "CREATE TABLE log (id TEXT);"
                                     "CREATE TRIGGER log_to_airports AFTER INSERT ON log BEGIN INSERT INTO airports VALUES (new.id, 0); END;"
                                     "INSERT INTO airports VALUES ('KAPA', 39.5), ('KBJC', 39.9);"));
    const struct {
        const char* name;
        std::function<void(Database&)> run;
        bool writesAirports;
    } cases[] = {
        {"insert", [](Database& d) { d.execute(QStringLiteral("INSERT INTO airports VALUES ('KDEN', 39.8)")); }, true},
        {"the same insert again, prepared once",
            [](Database& d) { d.execute(QStringLiteral("INSERT INTO airports VALUES ('KDEN', 39.8)")); }, true},
        {"update in another case", [](Database& d) { d.execute(QStringLiteral("UPDATE AirPorts SET latitude = 40 WHERE id = ?"), {QStringLiteral("KDEN")}); }, true},
        {"delete", [](Database& d) { d.execute(QStringLiteral("DELETE FROM airports WHERE id = 'KDEN'")); }, true},
        {"through a trigger of another table", [](Database& d) { d.execute(QStringLiteral("INSERT INTO log VALUES ('KFNL')")); }, true},
        {"a script", [](Database& d) { d.executeScript(QStringLiteral("INSERT INTO airports VALUES ('KEIK', 40.0)")); }, true},
        {"an update that changes no row", [](Database& d) { d.execute(QStringLiteral("UPDATE airports SET latitude = 1 WHERE 0")); }, true},
        {"a delete of every row (truncated)", [](Database& d) { d.execute(QStringLiteral("DELETE FROM airports")); }, true},
        {"a rename", [](Database& d) { d.executeScript(QStringLiteral("ALTER TABLE airports RENAME TO fields; ALTER TABLE fields RENAME TO airports")); }, true},
        {"a drop", [](Database& d) { d.executeScript(QStringLiteral("DROP TABLE airports; CREATE TABLE airports (id TEXT, latitude REAL)")); }, true},
        {"a read", [](Database& d) { d.query(QStringLiteral("SELECT * FROM airports")); }, false},
        {"a read in place", [](Database& d) { d.forEachRow(QStringLiteral("SELECT * FROM airports"), {}, [](const RowCursor&) {}); }, false},
        {"another table's writes", [](Database& d) { d.execute(QStringLiteral("INSERT INTO weather VALUES ('METAR')")); d.execute(QStringLiteral("DELETE FROM weather")); }, false},
        {"a transaction that reads", [](Database& d) { d.transaction([&] { d.query(QStringLiteral("SELECT COUNT(*) FROM airports")); }); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const quint64 before = db->writesTo(QStringLiteral("airports"));
        const quint64 weatherBefore = db->writesTo(QStringLiteral("WEATHER"));
        c.run(*db);
        EXPECT_EQ(db->writesTo(QStringLiteral("airports")) != before, c.writesAirports);
        if (c.writesAirports) {
            EXPECT_EQ(db->writesTo(QStringLiteral("weather")), weatherBefore);
        }
    }
    EXPECT_EQ(db->writesTo(QStringLiteral("no_such_table")), 0u);
}

// Triggers turned off on one connection: its statements run none, another connection's still
// do, and a statement prepared meanwhile runs them again once they are back on.
TEST(DatabaseTest, TriggersAreTurnedOffForOneConnection)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("triggers.db"));
    auto first = Database::open(path);
    first->executeScript(QStringLiteral("CREATE TABLE fixes (id TEXT); CREATE TABLE log (id TEXT);"
                                        "CREATE TRIGGER fixes_logged AFTER INSERT ON fixes BEGIN INSERT INTO log VALUES (new.id); END;"));
    auto second = Database::open(path);
    const auto logged = [&first] {
        QStringList ids;
        for (const Row& row : first->query(QStringLiteral("SELECT id FROM log ORDER BY rowid"))) {
            ids.append(row.text(QStringLiteral("id")));
        }
        return ids;
    };
    const QString insert = QStringLiteral("INSERT INTO fixes VALUES (?)");
    first->setTriggersEnabled(false);
    first->execute(insert, {QStringLiteral("off")});
    second->execute(insert, {QStringLiteral("other")});
    first->setTriggersEnabled(true);
    first->execute(insert, {QStringLiteral("on")});
    EXPECT_EQ(logged(), (QStringList{QStringLiteral("other"), QStringLiteral("on")}));
    EXPECT_EQ(first->queryOne(QStringLiteral("SELECT count(*) AS n FROM fixes"))->integer(QStringLiteral("n")), 3);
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

// A new file is made with the schema's page size; a file of another size at this version or an
// older one is rewritten with it once its steps have run, keeping its rows and its number; a newer
// file keeps its pages.
TEST(OpenVersionedTest, FilesGetTheSchemasPageSizeButNewerOnesKeepTheirs)
{
    test::TempDir dir;
    const auto pageSize = [](Database& db) { return db.queryOne(QStringLiteral("PRAGMA page_size"))->integer(QStringLiteral("page_size")); };
    VersionedSchema s;
    s.version = 2;
    s.pageSize = 16384;
    s.create = [](Database& db) { db.execute(QStringLiteral("CREATE TABLE t (a TEXT)")); };
    s.upgrade = [](Database& db, int) { db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS t (a TEXT)")); };
    EXPECT_EQ(pageSize(*openVersioned(dir.filePath(QStringLiteral("new.db")), s)), 16384);

    for (const int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        const QString path = dir.filePath(QStringLiteral("v%1.db").arg(version));
        {
            auto db = Database::open(path);
            db->executeScript(QStringLiteral("PRAGMA page_size = 4096; CREATE TABLE t (a TEXT); PRAGMA user_version = %1").arg(version));
            db->transaction([&] {
                for (int i = 0; i < 500; ++i) {
                    db->execute(QStringLiteral("INSERT INTO t (a) VALUES (?)"), {QStringLiteral("row %1 — Zürich").arg(i)});
                }
            });
        }
        auto db = openVersioned(path, s);
        EXPECT_EQ(pageSize(*db), version <= 2 ? 16384 : 4096);
        EXPECT_EQ(db->userVersion(), std::max(version, 2));
        EXPECT_EQ(db->queryOne(QStringLiteral("SELECT count(*) AS n FROM t"))->integer(QStringLiteral("n")), 500);
        EXPECT_EQ(db->queryOne(QStringLiteral("SELECT a FROM t WHERE rowid = 500"))->text(QStringLiteral("a")), QStringLiteral("row 499 — Zürich"));
        EXPECT_EQ(db->queryOne(QStringLiteral("PRAGMA integrity_check"))->text(QStringLiteral("integrity_check")), QStringLiteral("ok"));
    }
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
