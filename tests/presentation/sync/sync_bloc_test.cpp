/*
 * Drives a SyncBloc over the fixture's sync service, connectivity and cache, with the clock and
 * the network monitor in the tests' hands. Events go in through add(), and the published state is
 * polled with waitUntil because the service and the cache answer through the event loop. Queued
 * work goes into the cache first, so that the event that follows has something to find.
 */
#include "presentation/sync/sync_bloc.h"

#include "data/sync/sync_test_fixture.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::waitUntil;

class SyncBlocTest : public test::SyncTestFixture {
protected:
    SyncBlocTest() : m_bloc(*m_sync, *m_connectivity, *m_cache) {}
    // Runs before the base class is destroyed, so the services that m_bloc refers to are still
    // there. A test that closed it already closes it again here.
    ~SyncBlocTest() override { m_bloc.close(); }

    void queueUpdate(const QString& id) { run(m_cache->queueSync(sync_entity::flightPlan, id, sync_op::update, {})); }
    void initialize()
    {
        m_bloc.add(InitializeSync{});
        ASSERT_TRUE(waitUntil([this] { return m_bloc.state().isInitialized; }));
    }

    SyncBloc m_bloc;
};

TEST_F(SyncBlocTest, InitialisingPublishesTheStatusCountAndConnection)
{
    EXPECT_EQ(m_bloc.state(), (SyncState{SyncStatus::synced, 0, true, false}));
    queueUpdate(QStringLiteral("p1"));
    queueUpdate(QStringLiteral("p2"));
    initialize();
    EXPECT_EQ(m_bloc.state().pendingCount, 2);
    EXPECT_TRUE(m_bloc.state().isOnline);
    // The service settles on "pending" once its own recount is in; the holder follows it.
    ASSERT_TRUE(waitUntil([this] { return m_bloc.state().status == SyncStatus::pending; }));
    EXPECT_EQ(m_bloc.state(), (SyncState{SyncStatus::pending, 2, true, true}));
}

TEST_F(SyncBlocTest, SyncNowRunsAPassAndTheStateFollowsWithAFreshCount)
{
    queueUpdate(QStringLiteral("p1"));
    initialize();
    ASSERT_TRUE(waitUntil([this] { return m_bloc.state().status == SyncStatus::pending; }));
    QList<SyncState> seen;
    QObject::connect(&m_bloc, &BlocBase::stateChanged, [&] { seen.append(m_bloc.state()); });

    m_bloc.add(SyncNow{});
    m_clock.advance(SyncService::kDebounceMs - 1);
    // One millisecond short of the debounce nothing has been sent; the next one releases the pass.
    EXPECT_EQ(m_backend.count(QStringLiteral("flightPlans:update")), 0);
    m_clock.advance(1);
    ASSERT_TRUE(waitUntil([this] { return m_bloc.state().status == SyncStatus::synced; }));
    EXPECT_EQ(m_backend.count(QStringLiteral("flightPlans:update")), 1);
    EXPECT_EQ(m_bloc.state(), (SyncState{SyncStatus::synced, 0, true, true}));
    ASSERT_FALSE(seen.isEmpty());
    // Taken from the recorded signals, since the wait above sees only where the state ended.
    EXPECT_EQ(seen.front().status, SyncStatus::syncing);
}

TEST_F(SyncBlocTest, LosingTheConnectionShowsOfflineWithTheQueueKept)
{
    queueUpdate(QStringLiteral("p1"));
    initialize();
    m_monitor->change({});
    ASSERT_TRUE(waitUntil([this] { return !m_bloc.state().isOnline && m_bloc.state().status == SyncStatus::offline; }));
    EXPECT_EQ(m_bloc.state(), (SyncState{SyncStatus::offline, 1, false, true}));
}

TEST_F(SyncBlocTest, AClosedHolderNoLongerFollows)
{
    initialize();
    const SyncState before = m_bloc.state();
    m_bloc.close();
    queueUpdate(QStringLiteral("p1"));
    m_monitor->change({});
    ASSERT_TRUE(waitUntil([this] { return m_sync->currentStatus() == SyncStatus::offline; }));
    // Gives a late notification several rounds in which it could still reach the holder.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(m_bloc.state(), before);
}

} // namespace
} // namespace qm
