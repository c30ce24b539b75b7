#include "data/sync/local_change_writer.h"

#include "support/log_capture.h"
#include "sync_test_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm {
namespace {

using test::SyncTestFixture;

class LocalChangeWriterTest : public SyncTestFixture {
protected:
    LocalChangeWriter writer(LocalChangeWriter::Options options = {QStringLiteral("PadsRepo")})
    {
        return LocalChangeWriter(m_cache.get(), m_sync.get(), std::move(options));
    }

    // A change that queues a plan update, as a repository's row-and-operation write does.
    static LocalChange queueingPlan(QString id)
    {
        return [id](UserDataCache& cache) { return cache.queueSync(sync_entity::flightPlan, id, sync_op::update, QJsonObject()); };
    }
    static QCoro::Task<void> fail(std::string cause)
    {
        throw std::runtime_error(cause);
        co_return;
    }
    static LocalChange failing(const char* cause)
    {
        return [cause](UserDataCache&) { return fail(cause); };
    }

    // Lets the sync debounce run out and waits for the pass it starts, if any.
    void finishDebounce()
    {
        m_clock.advance(SyncService::kDebounceMs);
        EXPECT_TRUE(test::waitUntil([this] { return !m_sync->isSyncing(); }));
    }
};

TEST_F(LocalChangeWriterTest, AStoredChangeAsksForOneSyncPassThatSendsIt)
{
    const Result<> stored = run(writer().write(queueingPlan(QStringLiteral("p1")), QStringLiteral("create error: "),
                                               QStringLiteral("Failed to create: ")));
    ASSERT_TRUE(stored.isSuccess());
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(m_backend.count(QStringLiteral("flightPlans:update")), 0); // not before the debounce
    finishDebounce();
    EXPECT_EQ(m_backend.count(QStringLiteral("flightPlans:update")), 1);
}

TEST_F(LocalChangeWriterTest, AFailedChangeIsTheRepositorysCacheFailureAndAsksForNoPass)
{
    run(m_cache->queueSync(sync_entity::flightPlan, QStringLiteral("older"), sync_op::update, QJsonObject()));
    struct Case {
        LocalChangeWriter::Options options;
        QString expectedCause;
    };
    const std::vector<Case> cases{
        {{QStringLiteral("PadsRepo")}, QStringLiteral("disk full")},
        {{QStringLiteral("PadsRepo"), [](const std::exception& e) { return QStringLiteral("in plain words: ") + e.what(); }},
         QStringLiteral("in plain words: disk full")},
    };
    for (const Case& c : cases) {
        test::LogCapture logs;
        const Result<> stored = run(writer(c.options).write(failing("disk full"), QStringLiteral("update error: "),
                                                            QStringLiteral("Failed to save scratchpad: ")));
        ASSERT_TRUE(stored.isFailure());
        EXPECT_EQ(stored.failure().kind(), FailureKind::cache);
        EXPECT_EQ(stored.failure().message(), QStringLiteral("Failed to save scratchpad: ") + c.expectedCause);
        EXPECT_TRUE(logs.contains(QStringLiteral("PadsRepo: update error: ") + c.expectedCause)) << logs.lines().join('\n').toStdString();
    }
    finishDebounce();
    EXPECT_EQ(m_backend.count(QStringLiteral("flightPlans:update")), 0); // the older queued row waits for a real request
}

TEST_F(LocalChangeWriterTest, ACacheThatIsGoneFailsWithTheRepositorysWords)
{
    LocalChangeWriter::Options options{QStringLiteral("WeightBalanceRepository")};
    options.cacheGoneText = QStringLiteral("the local store is gone");
    const LocalChangeWriter orphan(nullptr, m_sync.get(), options);
    const Result<> stored = run(orphan.write(queueingPlan(QStringLiteral("p1")), QStringLiteral("Local save failed: "),
                                             QStringLiteral("Failed to save W&B profile: ")));
    ASSERT_TRUE(stored.isFailure());
    EXPECT_EQ(stored.failure().message(), QStringLiteral("Failed to save W&B profile: the local store is gone"));
    EXPECT_TRUE(queue().empty());
}

TEST_F(LocalChangeWriterTest, WithoutASyncServiceTheChangeStaysQueuedForTheNextPass)
{
    const LocalChangeWriter quiet(m_cache.get(), nullptr, {QStringLiteral("FlightPlanRepository")});
    ASSERT_TRUE(run(quiet.write(queueingPlan(QStringLiteral("p1")), QString(), QString())).isSuccess());
    finishDebounce();
    EXPECT_EQ(m_backend.count(QStringLiteral("flightPlans:update")), 0);
    EXPECT_EQ(queue().size(), 1u);
}

TEST(LocalChangeWriterList, ABackendListIsTakenWholeOrNotAtAll)
{
    const QJsonArray good{QJsonObject{{"id", "a"}}, QJsonObject{{"id", "b"}}};
    const std::vector<QJsonObject> objects = LocalChangeWriter::objectsOfList(good, "a pad is not an object");
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1].value(QStringLiteral("id")).toString(), QStringLiteral("b"));
    EXPECT_TRUE(LocalChangeWriter::objectsOfList(QJsonArray(), "x").empty());

    for (const QJsonValue& damaged : {QJsonValue(7), QJsonValue(QStringLiteral("id")), QJsonValue(), QJsonValue(QJsonArray())}) {
        const QJsonArray list{QJsonObject{{"id", "a"}}, damaged};
        try {
            LocalChangeWriter::objectsOfList(list, "a pad is not an object");
            ADD_FAILURE() << "a damaged element was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "a pad is not an object");
        }
    }
}

} // namespace
} // namespace qm
