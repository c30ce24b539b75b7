/*
 * Tests of a repository that lists pending flights from a fake backend and sends it new flights
 * and status changes. A list answer is taken whole or refused whole. A create or status change
 * that the backend fails still succeeds for the caller, and the operation waits in the sync queue.
 * Each test scripts the backend's answer, runs a call to its end and then inspects the result or
 * the queue.
 */
#include "data/flight_detection/pending_flight_repository.h"

#include "data/sync/sync_test_fixture.h"
#include "support/log_capture.h"

#include <QJsonArray>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;

// Landing is 3,000,000 ms after departure, the same 50 minutes as the total, and creation follows
// 100 seconds later.
PendingFlight repositoryFlight(const QString& id)
{
    PendingFlight f;
    f.id = id;
    f.departureTime = QDateTime::fromMSecsSinceEpoch(1'714'572'000'000, Qt::UTC);
    f.landingTime = QDateTime::fromMSecsSinceEpoch(1'714'575'000'000, Qt::UTC);
    f.departureAirportId = QStringLiteral("KPAO");
    f.totalFlightTimeMs = 50 * 60'000;
    f.createdAt = QDateTime::fromMSecsSinceEpoch(1'714'575'100'000).toLocalTime();
    return f;
}

class PendingFlightRepositoryTest : public test::SyncTestFixture {
protected:
    // The pointers are dereferenced while the fixture is being constructed, so the base class must
    // fill them in its constructor; SetUp() would be too late.
    PendingFlightRepository m_repository{*m_convex, *m_cache, *m_sync};
};

TEST_F(PendingFlightRepositoryTest, ListAnswersReadAsFlightsNewestFirstOrFailWhole)
{
    // The arguments of a create double as an entry of the list answer, so this test also ties the
    // keys that are written to the keys that are read.
    QJsonObject older = PendingFlightRepository::createArgs(repositoryFlight(QStringLiteral("older")), QStringLiteral("[[1.0,2.0]]"));
    QJsonObject newer = PendingFlightRepository::createArgs(repositoryFlight(QStringLiteral("newer")), std::nullopt);
    // One second later than the older flight. The answer below puts this one second, so only
    // sorting can bring it to the front.
    newer.insert(QStringLiteral("createdAt"), older.value(QStringLiteral("createdAt")).toDouble() + 1000);
    // A fraction from the backend is cut and not rounded: 45.9 reads as 45.
    newer.insert(QStringLiteral("totalFlightTimeMinutes"), 45.9);
    QJsonObject noId = newer;
    noId.remove(QStringLiteral("clientId"));
    QJsonObject textTime = newer;
    textTime.insert(QStringLiteral("departureTime"), QStringLiteral("yesterday"));

    struct Case {
        QJsonValue answer;
        // No value means that the load must fail, while an empty list means success with no
        // flights.
        std::optional<QStringList> ids;
    };
    // A null answer counts as an empty list, but an object in place of the array is a failure. One
    // entry without clientId fails the answer even though the other entry is good.
    const Case cases[] = {
        {QJsonValue(), QStringList{}},
        {QJsonArray{older, newer}, QStringList{"newer", "older"}},
        {QJsonArray{older, noId}, std::nullopt},
        {QJsonArray{textTime}, std::nullopt},
        {QJsonObject{}, std::nullopt},
    };
    for (const Case& c : cases) {
        m_backend.script(QStringLiteral("pendingFlights:list"), {Answer::success(c.answer)});
        const Result<std::vector<PendingFlightWithTrack>> result = run(m_repository.getPendingFlights());
        ASSERT_EQ(result.isSuccess(), c.ids.has_value());
        if (!c.ids) {
            EXPECT_TRUE(result.failure().message().startsWith(QStringLiteral("Failed to load pending flights: ")));
            continue;
        }
        QStringList ids;
        for (const PendingFlightWithTrack& f : result.value()) {
            ids.append(f.flight.id);
        }
        EXPECT_EQ(ids, *c.ids);
        if (ids.size() == 2) {
            EXPECT_EQ(result.value()[0].flight.totalFlightTimeMinutes(), 45);
            // Index 1 is the older flight after sorting, and its track comes back as the same text
            // that went in.
            EXPECT_EQ(result.value()[1].trackJson, QStringLiteral("[[1.0,2.0]]"));
        }
    }
}

TEST_F(PendingFlightRepositoryTest, AnOfflineCreateIsQueuedWithItsTrackAndCountsAsDone)
{
    m_backend.script(QStringLiteral("pendingFlights:create"), {Answer::failure(QStringLiteral("unreachable"))});
    const Result<QString> withTrack = run(m_repository.createPendingFlight(repositoryFlight(QStringLiteral("t")), QStringLiteral("[[1.0,2.0]]")));
    const Result<QString> without = run(m_repository.createPendingFlight(repositoryFlight(QStringLiteral("n")), std::nullopt));
    ASSERT_TRUE(withTrack.isSuccess());
    // The caller gets back the id it chose itself, so the id is usable before the backend has seen
    // the flight.
    EXPECT_EQ(withTrack.value(), QStringLiteral("t"));
    const std::vector<SyncOperation> ops = queue();
    ASSERT_EQ(ops.size(), 2u);
    const QJsonObject first = QJsonDocument::fromJson(ops[0].dataJson->toUtf8()).object();
    const QJsonObject second = QJsonDocument::fromJson(ops[1].dataJson->toUtf8()).object();
    EXPECT_EQ(first.value(QStringLiteral("trackJson")).toString(), QStringLiteral("[[1.0,2.0]]"));
    EXPECT_EQ(first.value(QStringLiteral("totalFlightTimeMinutes")).toInt(), 50);
    // Without a track the key is left out and not sent as null.
    EXPECT_FALSE(second.contains(QStringLiteral("trackJson")));
    EXPECT_EQ(ops[0].operation, QStringLiteral("create"));
    // Moves the clock past the sync delay and waits for the server, so a sync set off by the
    // queued creates ends while the fixture is still alive.
    m_clock.advance(SyncService::kDebounceMs);
    m_server.waitUntilQuiet();
}

TEST_F(PendingFlightRepositoryTest, OfflineStatusChangesLeaveOnlyTheLatestQueued)
{
    m_backend.script(QStringLiteral("pendingFlights:updateStatus"), {Answer::failure(QStringLiteral("unreachable"))});
    EXPECT_TRUE(run(m_repository.updateStatus(QStringLiteral("f"), PendingFlightStatus::accepted)).isSuccess());
    // Same flight id as above, so this change takes the place of the queued one. The creates in
    // the previous test had different ids, and both stayed.
    EXPECT_TRUE(run(m_repository.updateStatus(QStringLiteral("f"), PendingFlightStatus::dismissed)).isSuccess());
    const std::vector<SyncOperation> ops = queue();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].entityType, QStringLiteral("pending_flight_status"));
    // The queued data holds the status and nothing else.
    EXPECT_EQ(*ops[0].dataJson, QStringLiteral(R"({"status":"dismissed"})"));
    m_clock.advance(SyncService::kDebounceMs);
    m_server.waitUntilQuiet();
}

} // namespace
} // namespace qm
