#include "data/sync/sync_service.h"

#include "support/log_capture.h"
#include "sync_test_fixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;
using test::SyncTestFixture;

class SyncServiceTest : public SyncTestFixture {
protected:
    SyncServiceTest()
    {
        QObject::connect(m_sync.get(), &SyncService::statusChanged, [this](SyncStatus s) { m_statuses.append(s); });
        QObject::connect(m_sync.get(), &SyncService::pendingCountChanged, [this](int n) { m_counts.append(n); });
    }

    void queueUpdate(const QString& id, const QJsonObject& data = {})
    {
        run(m_cache->queueSync(sync_entity::flightPlan, id, sync_op::update, data));
    }

    QList<SyncStatus> m_statuses;
    QList<int> m_counts;
};

TEST_F(SyncServiceTest, QueueingTheSameOperationAgainMovesItToTheEnd)
{
    m_clock.setNowMs(100);
    queueUpdate(QStringLiteral("p1"), object(R"({"name":"first"})"));
    m_clock.setNowMs(200);
    run(m_cache->queueSync(sync_entity::flightPlan, QStringLiteral("p1"), sync_op::create, object(R"({"name":"create"})")));
    queueUpdate(QStringLiteral("p2"));
    test::LogCapture logs;
    m_clock.setNowMs(300);
    queueUpdate(QStringLiteral("p1"), object(R"({"name":"second"})"));
    EXPECT_TRUE(logs.contains(QStringLiteral("UserDataCache: Queued update for flight_plan:p1")));
    const auto ops = queue();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].operation, QStringLiteral("create"));
    EXPECT_EQ(ops[1].entityId, QStringLiteral("p2"));
    EXPECT_EQ(ops[2].entityId, QStringLiteral("p1"));
    EXPECT_EQ(ops[2].data(), object(R"({"name":"second"})"));
    EXPECT_EQ(ops[2].createdAt, 300);
    EXPECT_EQ(ops[2].retryCount, 0);
    EXPECT_FALSE(ops[2].lastError);
    EXPECT_EQ(m_counts, (QList<int>{1, 2, 3})); // the replacement kept the count at 3
}

TEST_F(SyncServiceTest, ThreeRequestsTwoHundredMillisecondsApartMakeOnePass)
{
    queueUpdate(QStringLiteral("p1"));
    for (int i = 0; i < 3; ++i) {
        m_sync->syncNow();
        m_clock.advance(200);
    }
    EXPECT_FALSE(m_sync->isSyncing());
    EXPECT_EQ(m_backend.count(QStringLiteral("flightPlans:update")), 0);
    m_clock.advance(299);
    EXPECT_FALSE(m_sync->isSyncing());
    m_clock.advance(1); // 500 ms after the third request
    EXPECT_TRUE(m_sync->isSyncing());
    ASSERT_TRUE(test::waitUntil([this] { return !m_sync->isSyncing(); }));
    EXPECT_EQ(m_backend.count(QStringLiteral("flightPlans:update")), 1);
    EXPECT_EQ(m_statuses, (QList<SyncStatus>{SyncStatus::syncing, SyncStatus::synced}));
    EXPECT_TRUE(queue().empty());
}

TEST_F(SyncServiceTest, PassesAreSkippedWithoutAConnectionOrASession)
{
    test::LogCapture logs;
    syncAndWait(); // empty queue
    EXPECT_TRUE(m_backend.calls().empty());
    EXPECT_TRUE(logs.contains(QStringLiteral("SyncService: No pending operations")));
    EXPECT_EQ(m_statuses, (QList<SyncStatus>{SyncStatus::syncing, SyncStatus::synced}));

    // Before the backend client has a session: no call, the status stays.
    queueUpdate(QStringLiteral("p1"));
    ConvexClientProvider unsignedConvex(m_server.baseUrl(), m_clock);
    SyncService unsignedSync(*m_cache, *m_connectivity, unsignedConvex, m_clock);
    unsignedSync.syncNow();
    m_clock.advance(SyncService::kDebounceMs);
    EXPECT_TRUE(logs.contains(QStringLiteral("SyncService: Convex not initialized, skipping sync")));
    EXPECT_EQ(unsignedSync.currentStatus(), SyncStatus::synced);

    // Offline: no call, "offline"; the connection's return brings a pass 500 ms later.
    m_monitor->interfaces = {};
    run(m_sync->initialize());
    syncAndWait();
    EXPECT_TRUE(logs.contains(QStringLiteral("SyncService: Offline, cannot sync")));
    EXPECT_EQ(m_sync->currentStatus(), SyncStatus::offline);
    EXPECT_TRUE(m_backend.calls().empty());
    m_monitor->change({NetworkInterfaceKind::wifi});
    ASSERT_TRUE(test::waitUntil([this] { return m_connectivity->isConnected(); }));
    EXPECT_TRUE(logs.contains(QStringLiteral("SyncService: Back online, triggering sync")));
    m_clock.advance(SyncService::kDebounceMs);
    ASSERT_TRUE(test::waitUntil([this] { return m_sync->currentStatus() == SyncStatus::synced; }));
    EXPECT_EQ(m_backend.count(QStringLiteral("flightPlans:update")), 1);
    EXPECT_EQ(logs.count(QStringLiteral("SyncService: Status changed to SyncStatus.offline")), 1); // an equal status is not repeated
}

TEST_F(SyncServiceTest, AFailingRowStaysInItsPlaceAndIsRetriedOnEveryPass)
{
    m_backend.script(QStringLiteral("flightPlans:update"), {Answer::failure(QStringLiteral("down 1")), Answer::failure(QStringLiteral("down 2")),
                                                            Answer::failure(QStringLiteral("down 3")), Answer::success()});
    m_backend.handle(QStringLiteral("flightPlans:remove"), [](const QJsonObject&) { return Answer::success(); });
    queueUpdate(QStringLiteral("bad"));
    m_clock.advance(1);
    run(m_sync->queueDelete(QStringLiteral("good1")));
    for (int pass = 1; pass <= 3; ++pass) {
        syncAndWait();
        if (pass == 1) {
            // The second row was sent and removed although the first failed.
            EXPECT_EQ(m_backend.count(QStringLiteral("flightPlans:remove")), 1);
            EXPECT_EQ(m_sync->currentStatus(), SyncStatus::error);
            EXPECT_EQ(run(m_sync->pendingCount()), 1);
            m_clock.advance(1);
            run(m_sync->queueDelete(QStringLiteral("good2"))); // queued after the failing row
        }
    }
    auto ops = queue();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].retryCount, 3);
    EXPECT_EQ(ops[0].lastError, QStringLiteral("ConvexQueryException(flightPlans:update): down 3"));
    // It is still sent before rows queued after it.
    const QStringList paths = m_backend.paths();
    EXPECT_EQ(paths.indexOf(QStringLiteral("flightPlans:update"), 1) < paths.lastIndexOf(QStringLiteral("flightPlans:remove")), true);
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("flightPlans:remove"))[1].value(QStringLiteral("id")).toString(), QStringLiteral("good2"));
    syncAndWait();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(m_sync->currentStatus(), SyncStatus::synced);
}

TEST_F(SyncServiceTest, ARequestDuringAPassRunsAnotherPassAfterIt)
{
    bool queuedDuringPass = false;
    m_backend.handle(QStringLiteral("flightPlans:update"), [&](const QJsonObject&) {
        if (!queuedDuringPass) {
            queuedDuringPass = true;
            queueUpdate(QStringLiteral("p2")); // a save while the pass sends p1
            m_sync->syncNow();
            m_clock.advance(SyncService::kDebounceMs); // its timer fires while the pass runs
        }
        return Answer::success();
    });
    queueUpdate(QStringLiteral("p1"));
    test::LogCapture logs;
    syncAndWait();
    EXPECT_TRUE(logs.contains(QStringLiteral("SyncService: Already syncing, another pass follows")));
    // The first pass did not send p2 and ended in "error"; the following pass sent it.
    EXPECT_EQ(m_statuses, (QList<SyncStatus>{SyncStatus::syncing, SyncStatus::error, SyncStatus::syncing, SyncStatus::synced}));
    const auto updates = m_backend.callsTo(QStringLiteral("flightPlans:update"));
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1].value(QStringLiteral("id")).toString(), QStringLiteral("p2"));
    EXPECT_TRUE(queue().empty());
}

TEST_F(SyncServiceTest, AFuelPriceReportIsRejectedAtItsFifthFailure)
{
    m_backend.script(QStringLiteral("corrections:submit"), {Answer::failure(QStringLiteral("busy"))});
    const QJsonObject args = object(R"({"airportId":"KSQL","price":6.25})");
    run(m_cache->insertPendingCorrectionWithQueuedOp({QStringLiteral("KSQL"), QStringLiteral("c1"), 1, QStringLiteral("Sky"), QStringLiteral("100LL"),
                                                      6.25, QStringLiteral("self"), false},
                                                     args));
    for (int i = 0; i < 4; ++i) {
        syncAndWait();
    }
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0].retryCount, 4);
    EXPECT_EQ(run(m_cache->getAllCorrections())[0].optText(QStringLiteral("status")), QStringLiteral("pending_local"));
    test::LogCapture logs;
    syncAndWait();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(m_backend.count(QStringLiteral("corrections:submit")), 5);
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("corrections:submit"))[0], args); // sent unchanged
    EXPECT_TRUE(logs.contains(QStringLiteral("SyncService: fuel correction c1 rejected after 5 attempts: ConvexQueryException(corrections:submit): busy")));
    EXPECT_TRUE(run(m_cache->getAllCorrections()).empty()); // rejected reports are not shown
    EXPECT_EQ(rows(QStringLiteral("fuel_price_corrections_cache"))[0].optText(QStringLiteral("status")), QStringLiteral("rejected"));

    // An accepted submission marks the report "submitted"; an empty answer is a failure.
    m_backend.script(QStringLiteral("corrections:submit"), {Answer::success(QString()), Answer::success(QStringLiteral("corr_9"))});
    run(m_cache->insertPendingCorrectionWithQueuedOp({QStringLiteral("KSQL"), QStringLiteral("c2"), 2, QStringLiteral("Sky"), QStringLiteral("100LL"),
                                                      6.0, QStringLiteral("self"), false},
                                                     args));
    syncAndWait();
    EXPECT_EQ(queue()[0].lastError, QStringLiteral("corrections:submit returned no id (got: )"));
    syncAndWait();
    EXPECT_EQ(run(m_cache->getAllCorrections())[0].optText(QStringLiteral("status")), QStringLiteral("submitted"));
}

TEST_F(SyncServiceTest, EachEntityTypeReachesItsBackendFunction)
{
    const struct {
        QString type;
        QString id;
        QString operation;
        QString data;
        QString function; // empty: no call
        QString args;
    } cases[] = {
        {sync_entity::checklist, QStringLiteral("c1"), sync_op::create, R"({"name":"Preflight"})", QStringLiteral("checklists:create"), R"({"name":"Preflight"})"},
        {sync_entity::checklist, QStringLiteral("c1"), sync_op::update, R"({"name":"Run-up"})", QStringLiteral("checklists:update"), R"({"id":"c1","name":"Run-up"})"},
        {sync_entity::aircraft, QStringLiteral("a1"), sync_op::update, R"({"id":"a9","type":"C182"})", QStringLiteral("aircraft:update"), R"({"id":"a9","type":"C182"})"},
        {sync_entity::aircraft, QStringLiteral("a1"), sync_op::remove, QString(), QStringLiteral("aircraft:remove"), R"({"id":"a1"})"},
        {sync_entity::preferences, QStringLiteral("user_preferences"), sync_op::update, R"({"units":"nm"})", QStringLiteral("preferences:update"), R"({"units":"nm"})"},
        {sync_entity::scratchpad, QStringLiteral("user_scratchpad"), sync_op::update, R"({"text":"CRAFT"})", QStringLiteral("scratchpad:update"), R"({"text":"CRAFT"})"},
        {sync_entity::pendingFlight, QStringLiteral("f1"), sync_op::create, R"({"clientId":"f1"})", QStringLiteral("pendingFlights:create"), R"({"clientId":"f1"})"},
        {sync_entity::pendingFlight, QStringLiteral("f1"), sync_op::update, R"({})", QString(), QString()},
        {sync_entity::pendingFlightStatus, QStringLiteral("f1"), sync_op::update, R"({"status":"dismissed"})", QStringLiteral("pendingFlights:updateStatus"),
         R"({"clientId":"f1","status":"dismissed"})"},
        {sync_entity::weightBalance, QStringLiteral("wb1"), sync_op::remove, QString(), QStringLiteral("weightBalance:remove"), R"({"id":"wb1"})"},
        {sync_entity::fuelPriceCorrection, QStringLiteral("c9"), sync_op::update, R"({})", QString(), QString()},
        {QStringLiteral("mystery"), QStringLiteral("m1"), sync_op::create, R"({})", QString(), QString()},
    };
    m_backend.script(QStringLiteral("pendingFlights:create"), {Answer::success(QStringLiteral("pf1"))});
    for (const auto& c : cases) {
        SCOPED_TRACE((c.type + QLatin1Char(' ') + c.operation).toStdString());
        m_backend.clearCalls();
        run(m_cache->queueSync(c.type, c.id, c.operation, c.data.isEmpty() ? std::nullopt : std::optional<QJsonObject>(object(c.data))));
        syncAndWait();
        EXPECT_TRUE(queue().empty());
        if (c.function.isEmpty()) {
            EXPECT_TRUE(m_backend.calls().empty());
        } else {
            ASSERT_EQ(m_backend.calls().size(), 1u);
            EXPECT_EQ(m_backend.calls()[0].path, c.function);
            EXPECT_EQ(m_backend.calls()[0].args, object(c.args));
        }
    }
    // A pending flight whose create answers null stays queued.
    m_backend.script(QStringLiteral("pendingFlights:create"), {Answer::success()});
    run(m_cache->queueSync(sync_entity::pendingFlight, QStringLiteral("f2"), sync_op::create, object("{}")));
    syncAndWait();
    EXPECT_EQ(queue()[0].lastError, QStringLiteral("pendingFlights:create returned no id"));
}

TEST_F(SyncServiceTest, PadsGoToUpsertUntilTheyHaveABackendId)
{
    m_backend.script(QStringLiteral("scratchpads:upsert"), {Answer::success(QStringLiteral("srv_pad"))});
    m_clock.setNowMs(5000);
    run(m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_pad"), QStringLiteral(R"({"name":"ATIS","content":"K 1200"})")));
    syncAndWait();
    const auto upserts = m_backend.callsTo(QStringLiteral("scratchpads:upsert"));
    ASSERT_EQ(upserts.size(), 1u);
    EXPECT_EQ(upserts[0], (QJsonObject{{"clientId", "local_pad"}, {"name", "ATIS"}, {"template", "blank"}, {"content", "K 1200"}, {"updatedAt", 5000}}));
    auto row = run(m_cache->getScratchpadRow(QStringLiteral("local_pad")));
    EXPECT_EQ(row->optText(QStringLiteral("convex_id")), QStringLiteral("srv_pad"));
    EXPECT_EQ(row->optText(QStringLiteral("sync_state")), QStringLiteral("synced"));
    EXPECT_EQ(row->optInteger(QStringLiteral("updated_at")), 5000);

    // Known to the backend: an update with its backend id, sending the content saved last.
    run(m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_pad"), QStringLiteral(R"({"name":"ATIS","content":"old"})")));
    run(m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_pad"), QStringLiteral(R"({"name":"ATIS","template":"craft","content":"new"})")));
    syncAndWait();
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("scratchpads:update")),
              (std::vector<QJsonObject>{QJsonObject{{"id", "srv_pad"}, {"name", "ATIS"}, {"content", "new"}}}));
    EXPECT_EQ(run(m_cache->getScratchpadRow(QStringLiteral("local_pad")))->optText(QStringLiteral("convex_id")), QStringLiteral("srv_pad"));

    // Deleting: by backend id when it has one, by client id otherwise; then the tombstone goes.
    run(m_cache->tombstoneScratchpad(QStringLiteral("local_pad")));
    run(m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_new"), QStringLiteral("{}")));
    run(m_cache->tombstoneScratchpad(QStringLiteral("local_new")));
    run(m_cache->queueSync(sync_entity::scratchpads, QStringLiteral("local_gone"), sync_op::upsert)); // its row is gone
    syncAndWait();
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("scratchpads:remove")), (std::vector<QJsonObject>{QJsonObject{{"id", "srv_pad"}}}));
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("scratchpads:removeByClientId")), (std::vector<QJsonObject>{QJsonObject{{"clientId", "local_new"}}}));
    EXPECT_EQ(m_backend.count(QStringLiteral("scratchpads:upsert")), 1);
    EXPECT_TRUE(rows(QStringLiteral("scratchpads_cache")).empty());
    EXPECT_TRUE(queue().empty());
}

TEST_F(SyncServiceTest, AnUpsertAnsweredWithoutAnIdStaysQueued)
{
    m_backend.script(QStringLiteral("scratchpads:upsert"), {Answer::success(QString())});
    m_backend.script(QStringLiteral("userWaypoints:upsert"), {Answer::success()});
    run(m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_pad"), QStringLiteral("{}")));
    run(m_cache->saveUserWaypointWithQueuedOp(QStringLiteral("local_wp"), QStringLiteral(R"({"name":"HOME","lat":37.5,"lng":-122.25})")));
    syncAndWait();
    const auto ops = queue();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].lastError, QStringLiteral("scratchpads:upsert returned no id ()"));
    EXPECT_EQ(ops[1].lastError, QStringLiteral("userWaypoints:upsert returned no id ()"));
    EXPECT_EQ(run(m_cache->getScratchpadRow(QStringLiteral("local_pad")))->optText(QStringLiteral("sync_state")), QStringLiteral("pending"));

    // A damaged pad is not uploaded as an empty one.
    m_backend.clearCalls();
    run(m_cache->saveScratchpadWithQueuedOp(QStringLiteral("local_bad"), QStringLiteral("{not json")));
    db().execute(QStringLiteral("DELETE FROM sync_queue WHERE entity_id <> 'local_bad'"));
    syncAndWait();
    EXPECT_TRUE(m_backend.calls().empty());
    EXPECT_EQ(queue()[0].lastError, QStringLiteral("the stored record local_bad is not a JSON object"));
}

TEST_F(SyncServiceTest, UserWaypointsAreSentByClientIdAndMarkedWithTheServerId)
{
    m_backend.script(QStringLiteral("userWaypoints:upsert"), {Answer::success(QStringLiteral("srv_wp"))});
    m_clock.setNowMs(7000);
    run(m_cache->saveUserWaypointWithQueuedOp(QStringLiteral("local_wp"), QStringLiteral(R"({"name":"HOME","lat":37.5,"lng":-122.25,"note":"gate"})")));
    run(m_cache->saveUserWaypointWithQueuedOp(QStringLiteral("local_wp2"), QStringLiteral(R"({"name":"CABIN"})")));
    syncAndWait();
    const auto sent = m_backend.callsTo(QStringLiteral("userWaypoints:upsert"));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (QJsonObject{{"clientId", "local_wp"}, {"name", "HOME"}, {"lat", 37.5}, {"lng", -122.25}, {"note", "gate"}, {"updatedAt", 7000}}));
    EXPECT_EQ(sent[1], (QJsonObject{{"clientId", "local_wp2"}, {"name", "CABIN"}, {"lat", 0.0}, {"lng", 0.0}, {"updatedAt", 7000}}));
    const auto row = run(m_cache->getUserWaypointRow(QStringLiteral("local_wp")));
    EXPECT_EQ(row->optText(QStringLiteral("convex_id")), QStringLiteral("srv_wp"));
    EXPECT_EQ(row->optText(QStringLiteral("sync_state")), QStringLiteral("synced"));
    EXPECT_EQ(row->optInteger(QStringLiteral("synced_at")), 7000 + SyncService::kDebounceMs);

    run(m_cache->tombstoneUserWaypoint(QStringLiteral("local_wp")));
    syncAndWait();
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("userWaypoints:removeByClientId")), (std::vector<QJsonObject>{QJsonObject{{"clientId", "local_wp"}}}));
    EXPECT_FALSE(run(m_cache->getUserWaypointRow(QStringLiteral("local_wp"))));
}

TEST_F(SyncServiceTest, ARecordSavedAgainDuringItsUploadStaysPending)
{
    m_backend.handle(QStringLiteral("userWaypoints:upsert"), [&](const QJsonObject& args) {
        if (args.value(QStringLiteral("name")).toString() == QStringLiteral("OLD")) {
            // The pilot saves again while the upload is under way; the clock does not move.
            run(m_cache->saveUserWaypointWithQueuedOp(QStringLiteral("local_wp"), QStringLiteral(R"({"name":"NEW"})")));
        }
        return Answer::success(QStringLiteral("srv_wp"));
    });
    run(m_cache->saveUserWaypointWithQueuedOp(QStringLiteral("local_wp"), QStringLiteral(R"({"name":"OLD"})")));
    syncAndWait();
    auto row = run(m_cache->getUserWaypointRow(QStringLiteral("local_wp")));
    EXPECT_EQ(row->optText(QStringLiteral("sync_state")), QStringLiteral("pending"));
    EXPECT_EQ(row->optText(QStringLiteral("convex_id")), QStringLiteral("srv_wp"));
    // A merge of the backend's older copy does not replace the newer content.
    run(m_cache->mergeUserWaypointsFromServer({QJsonObject{{"_id", "srv_wp"}, {"clientId", "local_wp"}, {"name", "OLD"}}}));
    EXPECT_EQ(run(m_cache->getUserWaypointRow(QStringLiteral("local_wp")))->text(QStringLiteral("data_json")), QStringLiteral(R"({"name":"NEW"})"));
    syncAndWait();
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("userWaypoints:upsert")).back().value(QStringLiteral("name")).toString(), QStringLiteral("NEW"));
    EXPECT_EQ(run(m_cache->getUserWaypointRow(QStringLiteral("local_wp")))->optText(QStringLiteral("sync_state")), QStringLiteral("synced"));
}

TEST_F(SyncServiceTest, CreatedRecordsAreReKeyedToTheBackendIdWithTheirLaterOperations)
{
    m_backend.script(QStringLiteral("aircraft:create"), {Answer::success(QStringLiteral("srv_ac"))});
    m_backend.script(QStringLiteral("flightPlans:create"), {Answer::success(QStringLiteral("srv_fp"))});
    m_backend.script(QStringLiteral("weightBalance:save"), {Answer::success(QStringLiteral("srv_wb"))});
    Aircraft aircraft;
    aircraft.id = QStringLiteral("local_ac");
    aircraft.tailNumber = QStringLiteral("N123AB");
    WeightBalanceProfile profile;
    profile.id = QStringLiteral("local_wb");
    profile.aircraftId = QStringLiteral("local_ac");
    profile.name = QStringLiteral("Standard");
    run(m_cache->saveAircraftWithQueuedOp(aircraft, sync_op::create, object(R"({"tailNumber":"N123AB"})")));
    run(m_cache->saveWeightBalanceWithQueuedOp(profile, sync_op::create, object(R"({"aircraftId":"local_ac","name":"Standard"})")));
    run(m_cache->saveFlightPlanWithQueuedOp(plan(R"({"id":"local_fp","name":"Trip","aircraftId":"local_ac"})"), sync_op::create,
                                            object(R"({"name":"Trip","aircraftId":"local_ac"})")));
    run(m_cache->saveCurrentRoute(object(R"({"existingId":"local_fp","aircraftId":"local_ac"})")));
    // Edited and saved again before the first pass: a second create and an update wait.
    run(m_cache->saveFlightPlanWithQueuedOp(plan(R"({"id":"local_fp","name":"Trip 2","aircraftId":"local_ac"})"), sync_op::update,
                                            object(R"({"id":"local_fp","name":"Trip 2"})")));
    syncAndWait();
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(m_backend.paths(), (QStringList{"aircraft:create", "weightBalance:save", "flightPlans:create", "flightPlans:update"}));
    // Later operations carry the backend ids, also for the aircraft they name.
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("weightBalance:save"))[0].value(QStringLiteral("aircraftId")).toString(), QStringLiteral("srv_ac"));
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("flightPlans:create"))[0].value(QStringLiteral("aircraftId")).toString(), QStringLiteral("srv_ac"));
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("flightPlans:update"))[0], (QJsonObject{{"id", "srv_fp"}, {"name", "Trip 2"}}));

    const auto aircraftRows = rows(QStringLiteral("aircraft_cache"));
    ASSERT_EQ(aircraftRows.size(), 1u);
    EXPECT_EQ(aircraftRows[0].text(QStringLiteral("id")), QStringLiteral("srv_ac"));
    EXPECT_EQ(aircraftRows[0].optText(QStringLiteral("convex_id")), QStringLiteral("srv_ac"));
    EXPECT_EQ(aircraftRows[0].optText(QStringLiteral("sync_state")), QStringLiteral("synced"));
    EXPECT_EQ(run(m_cache->getCachedAircraft())[0].id, QStringLiteral("srv_ac"));
    const auto wb = run(m_cache->getCachedWeightBalanceByAircraftId(QStringLiteral("srv_ac")));
    ASSERT_TRUE(wb);
    EXPECT_EQ(wb->id, QStringLiteral("srv_wb"));
    const auto plans = run(m_cache->getCachedFlightPlans());
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].id, QStringLiteral("srv_fp"));
    EXPECT_EQ(plans[0].aircraftId, QStringLiteral("srv_ac"));
    EXPECT_EQ(rows(QStringLiteral("flight_plans_cache"))[0].optText(QStringLiteral("sync_state")), QStringLiteral("synced"));
    EXPECT_EQ(*run(m_cache->getCachedCurrentRoute()), object(R"({"existingId":"srv_fp","aircraftId":"srv_ac"})"));

    // The server list then shows each record once.
    run(m_cache->cacheFlightPlans({plan(R"({"id":"srv_fp","name":"Trip 2"})")}));
    EXPECT_EQ(run(m_cache->getCachedFlightPlans()).size(), 1u);

    // A delete queued before the create was answered goes out under the backend id.
    m_backend.script(QStringLiteral("flightPlans:create"), {Answer::success(QStringLiteral("srv_fp2"))});
    run(m_cache->saveFlightPlanWithQueuedOp(plan(R"({"id":"local_fp2"})"), sync_op::create, object("{}")));
    run(m_cache->deleteFlightPlanWithQueuedOp(QStringLiteral("local_fp2")));
    syncAndWait();
    EXPECT_EQ(m_backend.callsTo(QStringLiteral("flightPlans:remove")), (std::vector<QJsonObject>{QJsonObject{{"id", "srv_fp2"}}}));
    EXPECT_TRUE(queue().empty());
}

TEST_F(SyncServiceTest, AnotherPilotNeverSendsTheQueueOfTheFirst)
{
    queueUpdate(QStringLiteral("a_plan"));
    m_sync->signedIn(QStringLiteral("user_b"));
    EXPECT_EQ(m_counts.back(), 0);
    m_clock.advance(SyncService::kDebounceMs);
    ASSERT_TRUE(test::waitUntil([this] { return !m_sync->isSyncing(); }));
    EXPECT_TRUE(m_backend.calls().empty());
    EXPECT_EQ(m_sync->currentStatus(), SyncStatus::synced);

    // A pass under way for one pilot stops when another signs in.
    m_sync->signedIn(QStringLiteral("user_a"));
    queueUpdate(QStringLiteral("a_plan2"));
    m_backend.handle(QStringLiteral("flightPlans:update"), [&](const QJsonObject&) {
        m_sync->signedOut();
        m_sync->signedIn(QStringLiteral("user_b"));
        return Answer::success();
    });
    m_clock.advance(SyncService::kDebounceMs);
    ASSERT_TRUE(test::waitUntil([this] { return !m_sync->isSyncing(); }));
    EXPECT_EQ(m_backend.count(QStringLiteral("flightPlans:update")), 1);
    m_cache->setCurrentUser(QStringLiteral("user_a"));
    const auto left = queue();
    ASSERT_EQ(left.size(), 1u); // the answered row went, the other waits for its pilot
    EXPECT_EQ(left[0].entityId, QStringLiteral("a_plan2"));
    EXPECT_EQ(left[0].retryCount, 0);
}

} // namespace
} // namespace qm
