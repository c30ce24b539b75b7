#include "data/sync/sync_handler_registry.h"

#include "data/sync/fuel_correction_sync_handler.h"
#include "data/sync/logbook_batch_sync_handler.h"
#include "data/sync/logbook_sync_handler.h"
#include "data/sync/pending_flight_status_sync_handler.h"
#include "data/sync/pending_flight_sync_handler.h"
#include "data/sync/preferences_sync_handler.h"
#include "data/sync/record_sync_handler.h"
#include "data/sync/scratchpad_pad_sync_handler.h"
#include "data/sync/scratchpad_sync_handler.h"
#include "data/sync/user_waypoint_sync_handler.h"
#include "data/sync/weight_balance_sync_handler.h"
#include "support/log_capture.h"
#include "sync_test_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace qm {
namespace {

using test::SyncTestFixture;

// Whether the handler is of the type.
template <typename T>
bool handlerIs(const SyncHandler* handler)
{
    return dynamic_cast<const T*>(handler) != nullptr;
}

TEST(SyncHandlerRegistryTest, EveryKindTheAppQueuesHasItsHandler)
{
    const struct {
        QString kind;
        std::function<bool(const SyncHandler*)> expected;
    } cases[] = {
        {sync_entity::aircraft, handlerIs<RecordSyncHandler>},
        {sync_entity::flightPlan, handlerIs<RecordSyncHandler>},
        {sync_entity::checklist, handlerIs<RecordSyncHandler>},
        {sync_entity::preferences, handlerIs<PreferencesSyncHandler>},
        {sync_entity::scratchpad, handlerIs<ScratchpadSyncHandler>},
        {sync_entity::scratchpads, handlerIs<ScratchpadPadSyncHandler>},
        {sync_entity::userWaypoints, handlerIs<UserWaypointSyncHandler>},
        {sync_entity::pendingFlight, handlerIs<PendingFlightSyncHandler>},
        {sync_entity::pendingFlightStatus, handlerIs<PendingFlightStatusSyncHandler>},
        {sync_entity::weightBalance, handlerIs<WeightBalanceSyncHandler>},
        {sync_entity::logbook, handlerIs<LogbookSyncHandler>},
        {sync_entity::logbookBatch, handlerIs<LogbookBatchSyncHandler>},
        {sync_entity::fuelPriceCorrection, handlerIs<FuelCorrectionSyncHandler>},
    };
    const SyncHandlerRegistry registry = SyncHandlerRegistry::standard();
    QStringList kinds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        EXPECT_TRUE(c.expected(registry.find(c.kind)));
        kinds.append(c.kind);
    }
    kinds.sort();
    EXPECT_EQ(registry.kinds(), kinds);
    EXPECT_EQ(registry.find(QStringLiteral("mystery")), nullptr);
    EXPECT_EQ(registry.find(QString()), nullptr);
}

// Records the operations it is given and answers as told.
class RecordingSyncHandler : public SyncHandler {
public:
    struct Seen {
        SyncOperation op;
        QJsonObject data;
    };

    RecordingSyncHandler(std::vector<Seen>* seen, bool fail) : m_seen(seen), m_fail(fail) {}

    QCoro::Task<void> process(SyncOperation op, QJsonObject data, SyncHandlerContext /*context*/) const override
    {
        m_seen->push_back({op, data});
        if (m_fail) {
            throw std::runtime_error("refused by the test handler");
        }
        co_return;
    }

private:
    std::vector<Seen>* m_seen;
    bool m_fail;
};

class SyncServiceDispatchTest : public SyncTestFixture {};

TEST_F(SyncServiceDispatchTest, EachOperationGoesToTheHandlerOfItsKind)
{
    std::vector<RecordingSyncHandler::Seen> preferences;
    std::vector<RecordingSyncHandler::Seen> extra;
    std::vector<RecordingSyncHandler::Seen> refusing;
    m_sync->handlers().add(sync_entity::preferences, std::make_unique<RecordingSyncHandler>(&preferences, false));
    m_sync->handlers().add(QStringLiteral("extra_kind"), std::make_unique<RecordingSyncHandler>(&extra, false));
    m_sync->handlers().add(QStringLiteral("refusing_kind"), std::make_unique<RecordingSyncHandler>(&refusing, true));
    run(m_cache->queueSync(sync_entity::preferences, QStringLiteral("user_preferences"), sync_op::update, object(R"({"units":"nm"})")));
    run(m_cache->queueSync(QStringLiteral("extra_kind"), QStringLiteral("x1"), sync_op::create, std::nullopt));
    run(m_cache->queueSync(QStringLiteral("refusing_kind"), QStringLiteral("r1"), sync_op::update, std::nullopt));
    run(m_cache->queueSync(sync_entity::flightPlan, QStringLiteral("p1"), sync_op::update, object(R"({"name":"Home"})")));

    syncAndWait();

    ASSERT_EQ(preferences.size(), 1u);
    EXPECT_EQ(preferences[0].op.entityId, QStringLiteral("user_preferences"));
    EXPECT_EQ(preferences[0].data, object(R"({"units":"nm"})"));
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(extra[0].op.operation, sync_op::create);
    EXPECT_TRUE(extra[0].data.isEmpty());
    ASSERT_EQ(refusing.size(), 1u);
    // The untouched kinds still reach the backend; only the flight plan does here.
    EXPECT_EQ(m_backend.paths(), QStringList{QStringLiteral("flightPlans:update")});
    // The handler's failure stays queued with its error.
    const auto left = queue();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].entityType, QStringLiteral("refusing_kind"));
    EXPECT_EQ(left[0].lastError, QStringLiteral("refused by the test handler"));
    EXPECT_EQ(m_sync->currentStatus(), SyncStatus::error);
}

TEST_F(SyncServiceDispatchTest, AKindWithoutAHandlerIsReportedAndThePassGoesOn)
{
    run(m_cache->queueSync(QStringLiteral("mystery"), QStringLiteral("m1"), sync_op::create, object("{}")));
    run(m_cache->queueSync(sync_entity::flightPlan, QStringLiteral("p1"), sync_op::update, object(R"({"name":"Home"})")));
    test::LogCapture logs;

    syncAndWait();

    EXPECT_TRUE(logs.contains(QStringLiteral("SyncService: Unknown entity type: mystery")));
    EXPECT_EQ(m_backend.paths(), QStringList{QStringLiteral("flightPlans:update")});
    // As before the registry: nothing can ever send it, so it leaves the queue.
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(m_sync->currentStatus(), SyncStatus::synced);
}

} // namespace
} // namespace qm
