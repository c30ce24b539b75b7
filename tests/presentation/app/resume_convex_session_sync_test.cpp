/*
 * Checks that resuming hands the signed-in session to the backend client and then asks the sync
 * service for one debounced pass, again on each call.
 */
#include "presentation/app/resume_convex_session_sync.h"

#include "data/sync/sync_test_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using ResumeConvexSessionSyncTest = test::SyncTestFixture;

TEST_F(ResumeConvexSessionSyncTest, HandsTheSessionToTheBackendThenRequestsOnePass)
{
    ConvexClientProvider convex(m_server.baseUrl(), m_clock);
    SyncService sync(*m_cache, *m_connectivity, convex, m_clock);
    // Gives the pass something to send, so that it can be counted at the backend.
    run(m_cache->queueSync(sync_entity::flightPlan, QStringLiteral("p1"), sync_op::update, {}));
    test::LogCapture logs;
    ASSERT_FALSE(convex.hasAuthSession());

    run(resumeConvexSessionSync(&m_auth, convex, sync));
    EXPECT_TRUE(convex.hasAuthSession());
    // The pass waits for the sync service's debounce.
    EXPECT_FALSE(sync.isSyncing());
    // Time here is manual: without this step the debounce would never run out.
    m_clock.advance(SyncService::kDebounceMs);
    ASSERT_TRUE(test::waitUntil([&] { return !sync.isSyncing() && sync.currentStatus() == SyncStatus::synced; }));
    EXPECT_EQ(m_backend.count(QStringLiteral("flightPlans:update")), 1);
    EXPECT_TRUE(logs.contains(QStringLiteral("ConvexClientProvider: Initialized with Clerk auth")));

    // Each regained session asks again.
    run(resumeConvexSessionSync(&m_auth, convex, sync));
    // Queued after the request but before the debounce ends, so the same pass picks it up.
    run(m_cache->queueSync(sync_entity::flightPlan, QStringLiteral("p2"), sync_op::update, {}));
    m_clock.advance(SyncService::kDebounceMs);
    ASSERT_TRUE(test::waitUntil([&] { return m_backend.count(QStringLiteral("flightPlans:update")) == 2; }));
    // The pass must end before sync and convex, both locals, are destroyed.
    ASSERT_TRUE(test::waitUntil([&] { return !sync.isSyncing(); }));
}

} // namespace
} // namespace qm
