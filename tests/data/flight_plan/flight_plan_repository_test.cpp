/*
 * Tests of a flight plan repository that sends plans to the backend when it can and keeps a copy
 * in the local cache. A plan the backend accepts gets the backend's id and is marked synced. One
 * it cannot take gets an id starting with local_, is marked pending and has its create put in the
 * sync queue. The tests go on and off line by changing the monitor's interfaces and then having
 * connectivity checked again.
 */
#include "data/flight_plan/flight_plan_repository.h"

#include "data/sync/sync_test_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;

const QString kCreate = QStringLiteral("flightPlans:create");
const QString kUpdate = QStringLiteral("flightPlans:update");
const QString kRemove = QStringLiteral("flightPlans:remove");

class FlightPlanRepositoryTest : public test::SyncTestFixture {
protected:
    // Gives a new repository on each call, so whatever carries over between two calls lives in the
    // fixture's cache, queue and connectivity, not in the repository.
    FlightPlanRepository repository() { return FlightPlanRepository({*m_convex, *m_cache, *m_connectivity, *m_sync}, m_clock); }

    void goOffline()
    {
        // The interfaces are only the input; the check that follows has to run before
        // isConnected() can be relied on to report the change.
        m_monitor->interfaces = {};
        run(m_connectivity->checkConnectivity());
        ASSERT_FALSE(m_connectivity->isConnected());
    }

    // The fix carries a procedure id and restrictions besides its plain altitude, so the wire test
    // can see which of them are left out. Fields not named in the returned value, such as the
    // aircraft, keep their defaults.
    static FlightPlanRepository::NewFlightPlan newPlan()
    {
        Waypoint procedureFix;
        procedureFix.type = WaypointType::fix;
        procedureFix.identifier = QStringLiteral("ZUNAP");
        procedureFix.location = {39.6, -104.9};
        procedureFix.altitude = 9000;
        procedureFix.procedureId = QStringLiteral("RNAV-17L");
        procedureFix.altitudeRestriction = 9000;
        procedureFix.altitudeDesc = QStringLiteral("A");
        procedureFix.speedRestriction = 210;
        return {
            .name = QStringLiteral("Trip"),
            .departure = QStringLiteral("KAPA"),
            .destination = QStringLiteral("KASE"),
            .waypoints = {procedureFix},
            .departureTime = QDateTime::fromMSecsSinceEpoch(1'700'000'123'456, Qt::UTC),
        };
    }

    std::vector<Row> planRows() { return rows(QStringLiteral("flight_plans_cache")); }
};

// Offline, or online with the backend refusing: the plan is kept here and its create queued.
TEST_F(FlightPlanRepositoryTest, ACreateTheBackendCannotTakeIsSavedLocallyAndQueued)
{
    // The order matters: the second pass begins by removing the create that the offline pass
    // queued, and front() needs that entry to exist.
    for (const bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "offline" : "backend error");
        if (offline) {
            goOffline();
        } else {
            m_monitor->interfaces = {NetworkInterfaceKind::wifi};
            run(m_connectivity->checkConnectivity());
            m_backend.script(kCreate, {Answer::failure(QStringLiteral("down"))});
            // Empties the queue, so the size check below counts only the create of this pass.
            run(m_cache->removeSyncOperation(queue().front().id));
        }
        const Result<QString> id = run(repository().createFlightPlan(newPlan()));
        ASSERT_TRUE(id.isSuccess());
        EXPECT_TRUE(id.value().startsWith(QStringLiteral("local_")));
        const auto ops = queue();
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].entityType, QStringLiteral("flight_plan"));
        EXPECT_EQ(ops[0].operation, QStringLiteral("create"));
        // The local id travels beside the queued data and ties the operation to its cached row.
        // The data itself has no id.
        EXPECT_EQ(ops[0].entityId, id.value());
        const QJsonObject args = ops[0].data();
        EXPECT_FALSE(args.contains(QStringLiteral("id")));
        EXPECT_EQ(args.value(QStringLiteral("status")).toString(), QStringLiteral("draft"));
        const auto row = run(m_cache->getCachedFlightPlanById(id.value()));
        ASSERT_TRUE(row);
        EXPECT_EQ(db().queryOne(QStringLiteral("SELECT sync_state FROM flight_plans_cache WHERE id = ?"), {id.value()})->text(QStringLiteral("sync_state")),
                  QStringLiteral("pending"));
    }
    EXPECT_EQ(m_backend.count(kCreate), 1); // only the online attempt reached the backend
}

TEST_F(FlightPlanRepositoryTest, WhatGoesOnTheWire)
{
    m_backend.script(kCreate, {Answer::success(QStringLiteral("srv_1"))});
    const Result<QString> id = run(repository().createFlightPlan(newPlan()));
    ASSERT_EQ(id.value(), QStringLiteral("srv_1"));
    const QJsonObject create = m_backend.callsTo(kCreate).front();
    // The value is beyond the range of a 32-bit int, hence toInteger(). Its odd milliseconds would
    // reveal a time cut to whole seconds.
    EXPECT_EQ(create.value(QStringLiteral("departureTime")).toInteger(), 1'700'000'123'456);
    const QJsonObject sent = create.value(QStringLiteral("waypoints")).toArray().first().toObject();
    // QJsonObject gives its keys sorted, so the expected list is alphabetical whatever order they
    // were added in.
    EXPECT_EQ(sent.keys(), (QStringList{"altitude", "identifier", "lat", "lon", "type"})); // no procedure id or constraints
    EXPECT_FALSE(create.contains(QStringLiteral("aircraftId")));

    // A name alone updates only the name; the cached copy keeps everything else.
    ASSERT_TRUE(run(repository().updateFlightPlan(QStringLiteral("srv_1"), {.name = QStringLiteral("Renamed")})).isSuccess());
    // Compares the whole object, so a field sent as null or as an empty text would fail here too.
    EXPECT_EQ(m_backend.callsTo(kUpdate).back(), object(R"({"id":"srv_1","name":"Renamed"})"));
    const auto cached = run(m_cache->getCachedFlightPlanById(QStringLiteral("srv_1")));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->name, QStringLiteral("Renamed"));
    EXPECT_EQ(cached->departure, QStringLiteral("KAPA"));
    EXPECT_EQ(cached->waypoints.size(), 1u);

    ASSERT_TRUE(run(repository().updateFlightPlanStatus(QStringLiteral("srv_1"), FlightPlanStatus::completed)).isSuccess());
    EXPECT_EQ(m_backend.callsTo(kUpdate).back(), object(R"({"id":"srv_1","status":"completed"})"));

    const Result<QString> missing = run(repository().duplicateFlightPlan(QStringLiteral("nope"), QStringLiteral("Copy")));
    ASSERT_TRUE(missing.isFailure());
    EXPECT_EQ(missing.failure().message(), QStringLiteral("Flight plan not found"));
    // Still the one create from the start of this test: duplicating an unknown plan fails before
    // anything is sent.
    EXPECT_EQ(m_backend.count(kCreate), 1);
}

TEST_F(FlightPlanRepositoryTest, AnOnlineCreateMarksOnlyTheNewPlanSynced)
{
    goOffline();
    // Puts a pending plan in the cache first. Without it, a create that marked every row as synced
    // would go unnoticed.
    const QString local = run(repository().createFlightPlan(newPlan())).value();
    m_monitor->interfaces = {NetworkInterfaceKind::wifi};
    run(m_connectivity->checkConnectivity());
    m_backend.script(kCreate, {Answer::success(QStringLiteral("srv_2"))});
    ASSERT_EQ(run(repository().createFlightPlan(newPlan())).value(), QStringLiteral("srv_2"));
    // Reads the column straight from the table. The id must have a row there, as the result is
    // used without a check.
    const auto state = [&](const QString& id) {
        return db().queryOne(QStringLiteral("SELECT sync_state FROM flight_plans_cache WHERE id = ?"), {id})->text(QStringLiteral("sync_state"));
    };
    EXPECT_EQ(state(QStringLiteral("srv_2")), QStringLiteral("synced"));
    EXPECT_EQ(state(local), QStringLiteral("pending")); // still waiting for its queued create
    EXPECT_EQ(queue().size(), 1u);
}

TEST_F(FlightPlanRepositoryTest, ALocalPlanDeletedBeforeSyncNeverReachesTheBackend)
{
    // Starts the sync service, so that a sync can really run at the end of the test and the empty
    // call list means something.
    run(m_sync->initialize());
    goOffline();
    const QString local = run(repository().createFlightPlan(newPlan())).value();
    ASSERT_TRUE(run(repository().updateFlightPlan(local, {.name = QStringLiteral("Renamed")})).isSuccess());
    // The create and the rename wait as two operations; they are not merged into one.
    EXPECT_EQ(queue().size(), 2u);

    test::LogCapture logs;
    ASSERT_TRUE(run(repository().deleteFlightPlan(local)).isSuccess());
    EXPECT_TRUE(planRows().empty());
    // Deleting drops both waiting operations and queues no removal, since the backend never knew
    // the local id.
    EXPECT_TRUE(queue().empty());

    // This change is announced by the monitor instead of being picked up by a check, so the test
    // has to wait until connectivity has taken it in.
    m_monitor->change({NetworkInterfaceKind::wifi});
    ASSERT_TRUE(test::waitUntil([this] { return m_connectivity->isConnected(); }));
    syncAndWait();
    // Looks at calls of every kind, so a stray update or remove would also fail the test.
    EXPECT_TRUE(m_backend.calls().empty());
}

TEST_F(FlightPlanRepositoryTest, AStorageErrorIsAFailureNotAnException)
{
    goOffline();
    // Without a current user the cache cannot do its work. Both calls below must report that as a
    // failure result and let no exception out.
    m_cache->setCurrentUser(std::nullopt);
    const Result<QString> id = run(repository().createFlightPlan(newPlan()));
    ASSERT_TRUE(id.isFailure());
    EXPECT_EQ(id.failure().kind(), FailureKind::cache);
    const Result<> removed = run(repository().deleteFlightPlan(QStringLiteral("srv_9")));
    ASSERT_TRUE(removed.isFailure());
    EXPECT_TRUE(removed.failure().message().startsWith(QStringLiteral("Could not delete the flight plan on this device: ")));
    // Puts a user back before the fixture is taken down.
    m_cache->setCurrentUser(QStringLiteral("user_a"));
}

} // namespace
} // namespace qm
