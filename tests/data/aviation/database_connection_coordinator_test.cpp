/*
 * Exercises how one main connection, worker reads on read-only connections and exclusive sections
 * share a database file. Requests open the main connection on demand and share it. An exclusive
 * section waits for the worker reads, retires the old connection and adopts a new one, while
 * requests made meanwhile wait for the outcome. Retiring also moves the generation number on,
 * which drops derived values. The last test destroys the coordinator while tasks still wait on it.
 */
#include "data/aviation/database_connection_coordinator.h"

#include "support/run_task.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <vector>

namespace qm {
namespace {

using test::runTask;

// Started without being awaited: its state comes as parameters, not captures.
QCoro::Task<> replaceWhileExclusive(DatabaseConnectionCoordinator* connections, QString path, bool* done)
{
    co_await connections->acquireExclusive();
    // Nothing below releases the section by hand, so its end rests on the guard, also when an
    // exception leaves the coroutine.
    DatabaseConnectionCoordinator::ExclusiveGuard guard(*connections);
    // Gives the other requests a chance to run while the section holds.
    auto pause = runInWorker([] { return 0; });
    co_await std::move(pause);
    co_await connections->waitForWorkers();
    // Retiring comes after the wait, so no worker read is still running when the connection is
    // swapped. The new one is opened here and not by the opener, so m_opens does not count it.
    connections->retire();
    connections->adopt(Database::open(path));
    *done = true;
}

// An exclusive section that waits for the worker reads, as an import does before it lets the file go.
QCoro::Task<> exclusiveWaitingForWorkers(DatabaseConnectionCoordinator* connections)
{
    co_await connections->acquireExclusive();
    DatabaseConnectionCoordinator::ExclusiveGuard guard(*connections);
    co_await connections->waitForWorkers();
}

class DatabaseConnectionCoordinatorTest : public ::testing::Test {
protected:
    DatabaseConnectionCoordinatorTest()
    {
        test::buildSqliteFile(m_path, QStringLiteral("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1);"));
    }

    DatabaseConnectionCoordinator::Opener opener()
    {
        // Captures the fixture, so the fixture must outlive a coordinator that uses this; in these
        // tests the coordinator belongs to the test body. A call is counted before it can fail, so
        // one failure and one success make m_opens 2.
        return [this] {
            ++m_opens;
            if (m_failuresLeft > 0) {
                --m_failuresLeft;
                throw DatabaseError(QStringLiteral("cannot open"));
            }
            return Database::open(m_path);
        };
    }
    DatabaseConnectionCoordinator::Opener readerOpener()
    {
        // Holds a copy of the path and no fixture state. The connections it opens are read-only,
        // which is why a worker's DELETE throws.
        return [path = m_path] { return Database::open(path, Database::OpenMode::readOnly); };
    }

    test::TempDir m_dir;
    QString m_path = m_dir.filePath(QStringLiteral("a.db"));
    int m_opens = 0;
    int m_failuresLeft = 0;
};

TEST_F(DatabaseConnectionCoordinatorTest, FirstRequestsShareOneOpening)
{
    DatabaseConnectionCoordinator connections(opener(), readerOpener());
    // A QCoro task starts when it is called, so both requests are under way before the first is
    // awaited.
    auto first = connections.database();
    auto second = connections.database();
    Database* a = runTask(std::move(first));
    Database* b = runTask(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_EQ(m_opens, 1);
}

TEST_F(DatabaseConnectionCoordinatorTest, FailedOpeningReachesTheCallerAndIsRetried)
{
    m_failuresLeft = 1;
    DatabaseConnectionCoordinator connections(opener(), readerOpener());
    EXPECT_THROW(runTask(connections.database()), DatabaseError);
    EXPECT_NE(runTask(connections.database()), nullptr);
    EXPECT_EQ(m_opens, 2);
}

TEST_F(DatabaseConnectionCoordinatorTest, RetiringMovesTheGenerationOnAndDropsDerivedValues)
{
    DatabaseConnectionCoordinator connections(opener(), readerOpener());
    Database* old = runTask(connections.database());
    const quint64 generation = connections.generation();
    // A value is stored with the generation its maker read beforehand, so that a retirement in
    // between can be noticed.
    connections.setDerived<int>(QStringLiteral("k"), generation, std::make_shared<const int>(5));
    ASSERT_TRUE(connections.derived<int>(QStringLiteral("k")).has_value());

    connections.retire();
    EXPECT_NE(connections.generation(), generation);
    EXPECT_FALSE(connections.derived<int>(QStringLiteral("k")).has_value());
    // A value made for the older generation is not stored.
    runTask(connections.database());
    connections.setDerived<int>(QStringLiteral("k"), generation, std::make_shared<const int>(6));
    EXPECT_FALSE(connections.derived<int>(QStringLiteral("k")).has_value());
    // The retired connection says so instead of touching freed memory.
    EXPECT_THROW(old->query(QStringLiteral("SELECT 1")), DatabaseError);
}

TEST_F(DatabaseConnectionCoordinatorTest, RequestsDuringAnExclusiveSectionReceiveTheNewConnection)
{
    const QString other = m_dir.filePath(QStringLiteral("b.db"));
    test::buildSqliteFile(other, QStringLiteral("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (2);"));
    DatabaseConnectionCoordinator connections(opener(), readerOpener());
    // Opens a.db first, where n is 1, so the section has a connection to retire and the 2 expected
    // below can only come from b.db.
    runTask(connections.database());

    bool done = false;
    auto section = replaceWhileExclusive(&connections, other, &done);
    Database* db = runTask(connections.database());
    EXPECT_TRUE(done);
    EXPECT_EQ(db->queryOne(QStringLiteral("SELECT n FROM t"))->integer(QStringLiteral("n")), 2);
    // The task holds pointers to connections and done, so it has to finish before they go out of
    // scope; an error in it would surface here.
    runTask(std::move(section));
    EXPECT_EQ(m_opens, 1);
}

TEST_F(DatabaseConnectionCoordinatorTest, WorkerReadsUseReaderConnectionsAndPassErrorsOn)
{
    DatabaseConnectionCoordinator connections(opener(), readerOpener());
    EXPECT_EQ(runTask(connections.readOnWorker([](Database& db) {
        return db.queryOne(QStringLiteral("SELECT n FROM t"))->integer(QStringLiteral("n"));
    })),
        1);
    EXPECT_THROW(runTask(connections.readOnWorker([](Database& db) { return db.execute(QStringLiteral("DELETE FROM t")); })),
        DatabaseError);
    // Must return even though the read before it threw: a failed read may not stay counted as
    // running.
    runTask(connections.waitForWorkers());
}

// The coordinator torn down with its owner while requests wait on it (for an exclusive section,
// for the worker reads): once the loop turns, each of them fails as closed instead of waiting for
// ever, and the worker read's end touches nothing of the coordinator.
TEST_F(DatabaseConnectionCoordinatorTest, WaitersWhenTheCoordinatorIsGoneFailAsClosed)
{
    auto connections = std::make_unique<DatabaseConnectionCoordinator>(opener(), readerOpener());
    // Shared with the worker's lambda, so the flag lives until both sides are finished with it;
    // atomic because two threads use it.
    auto release = std::make_shared<std::atomic<bool>>(false);
    QCoro::Task<qint64> reading = connections->readOnWorker([release](Database& db) {
        while (!release->load()) {
            QThread::msleep(1);
        }
        return db.queryOne(QStringLiteral("SELECT n FROM t"))->integer(QStringLiteral("n"));
    });

    const char* const waiters[] = {
        "an exclusive section waiting for the workers",
        "a request for the connection",
        "a second exclusive section",
        "a worker read",
    };
    QString outcomes[std::size(waiters)];
    std::vector<QCoro::Task<>> waiting;
    // Has to come first: it takes the section and then waits for the blocked read, so the requests
    // after it find the section held and stay pending.
    waiting.push_back(test::recordOutcome<DatabaseError>(exclusiveWaitingForWorkers(connections.get()), &outcomes[0]));
    waiting.push_back(test::recordOutcome<DatabaseError>(connections->database(), &outcomes[1]));
    waiting.push_back(test::recordOutcome<DatabaseError>(connections->acquireExclusive(), &outcomes[2]));
    waiting.push_back(test::recordOutcome<DatabaseError>(connections->readOnWorker([](Database&) { return 0; }), &outcomes[3]));
    // Reset before the release, so the worker read is certain to end after the coordinator is
    // gone.
    connections.reset();
    release->store(true);

    EXPECT_EQ(runTask(std::move(reading)), 1);
    EXPECT_TRUE(test::waitUntil([&] { return std::ranges::none_of(outcomes, &QString::isEmpty); }, 10'000));
    for (std::size_t i = 0; i < std::size(waiters); ++i) {
        SCOPED_TRACE(waiters[i]);
        EXPECT_EQ(outcomes[i], QStringLiteral("the aviation database is closed"));
    }
}

} // namespace
} // namespace qm
