/*
 * Tests UserWaypointsRepository over a local cache, a sync queue and a fake backend: naming rules,
 * listing, refresh throttling and merging with the server's list. Local writes go to the cache and
 * queue, and a refresh brings the server's rows into that same cache. The refresh time and the
 * revision counter are static and outlive a repository, so the fixture resets the first and the
 * tests compare the second with a value read beforehand. Time comes from a clock the tests move by
 * hand.
 */
#include "data/waypoints/user_waypoints_repository.h"

#include "data/sync/sync_test_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;
const QString kList = QStringLiteral("userWaypoints:list");

class UserWaypointsRepositoryTest : public test::SyncTestFixture {
protected:
    // Without this reset, a refresh in an earlier test of the same process could throttle the
    // first one here.
    UserWaypointsRepositoryTest() { UserWaypointsRepository::forgetLastRefresh(); }

    // Builds a new repository for each call. What one call writes must therefore reach the next
    // through the shared cache or static state, not through the object.
    UserWaypointsRepository repository() { return UserWaypointsRepository({*m_convex, *m_cache, *m_sync}, m_clock); }

    std::vector<UserWaypoint> listed()
    {
        const auto result = run(repository().list());
        EXPECT_TRUE(result.isSuccess());
        // A failure is recorded above and turned into an empty list, so the test goes on instead
        // of reading a missing value.
        return result.isSuccess() ? result.value() : std::vector<UserWaypoint>{};
    }
    QStringList names()
    {
        QStringList out;
        for (const UserWaypoint& w : listed()) {
            out << w.name;
        }
        return out;
    }
};

TEST_F(UserWaypointsRepositoryTest, CreateNormalisesTheNameAndRefusesATakenOne)
{
    // The counter is shared by the whole process and may start at any number, so just the
    // difference counts.
    const qint64 before = UserWaypointsRepository::revision().value();
    const auto created = run(repository().create(QStringLiteral(" camp1 "), QStringLiteral("  gravel  "), 47.1, -122.5));
    ASSERT_TRUE(created.isSuccess());
    EXPECT_EQ(created.value().name, QStringLiteral("CAMP1"));
    EXPECT_TRUE(created.value().id.startsWith(QStringLiteral("local_")));
    EXPECT_EQ(created.value().note, QStringLiteral("gravel"));
    EXPECT_EQ(UserWaypointsRepository::revision().value(), before + 1);
    const auto ops = queue();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].entityType, QStringLiteral("user_waypoints"));
    EXPECT_EQ(ops[0].operation, QStringLiteral("upsert"));

    const auto again = run(repository().create(QStringLiteral("camp1"), std::nullopt, 1, 2));
    ASSERT_TRUE(again.isFailure());
    EXPECT_EQ(again.failure().message(), QStringLiteral("Waypoint CAMP1 already exists"));
    // A refused name leaves the revision alone, so observers are not told of a change that did not
    // happen.
    EXPECT_EQ(UserWaypointsRepository::revision().value(), before + 1);

    const auto invalid = run(repository().create(QStringLiteral("c-1"), std::nullopt, 1, 2));
    ASSERT_TRUE(invalid.isFailure());
    EXPECT_EQ(invalid.failure().message(), QStringLiteral("Name must be 2-8 letters/digits"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("CAMP1")});
}

TEST_F(UserWaypointsRepositoryTest, ADeletedNameIsFreeAtOnceAndListSkipsDamagedRows)
{
    const UserWaypoint first = run(repository().create(QStringLiteral("camp1"), std::nullopt, 1, 2)).value();
    run(repository().create(QStringLiteral("ab"), std::nullopt, 3, 4));
    run(repository().create(QStringLiteral("9z"), std::nullopt, 3, 4));
    EXPECT_EQ(names(), (QStringList{"9Z", "AB", "CAMP1"})); // digits before letters

    ASSERT_TRUE(run(repository().remove(first.id)).isSuccess());
    EXPECT_EQ(names(), (QStringList{"9Z", "AB"}));
    const auto reused = run(repository().create(QStringLiteral("CAMP1"), std::nullopt, 5, 6));
    ASSERT_TRUE(reused.isSuccess());
    // The freed name comes back with a new id; the deleted waypoint is not revived.
    EXPECT_NE(reused.value().id, first.id);

    // Two kinds of damage are tried: text that is not JSON here, and below it valid JSON whose
    // latitude is a string. Both rows must drop out of the list without making it fail.
    db().execute(QStringLiteral("UPDATE user_waypoints_cache SET data_json = '{broken' WHERE id = ?"), {reused.value().id});
    // The id has to be fetched before the AB row is damaged. The lookup also shows that the broken
    // CAMP1 row does not get in the way, and that the search ignores spaces and case.
    const QString ab = run(repository().findByName(QStringLiteral(" ab")))->id;
    db().execute(QStringLiteral("UPDATE user_waypoints_cache SET data_json = '{\"name\":\"AB\",\"lat\":\"x\",\"lng\":1}' WHERE id = ?"), {ab});
    EXPECT_EQ(names(), QStringList{QStringLiteral("9Z")});
}

TEST_F(UserWaypointsRepositoryTest, UpdateKeepsItsOwnNameInAnyCaseButNotAnothers)
{
    UserWaypoint camp = run(repository().create(QStringLiteral("camp1"), std::nullopt, 1, 2)).value();
    run(repository().create(QStringLiteral("lake"), std::nullopt, 3, 4));
    camp.name = QStringLiteral("Camp1");
    camp.note = QStringLiteral("new note");
    // The name matches the waypoint's own row apart from case, so the check for duplicates has to
    // leave out the row being updated.
    ASSERT_TRUE(run(repository().update(camp)).isSuccess());
    EXPECT_EQ(run(repository().findByName(QStringLiteral("camp1")))->note, QStringLiteral("new note"));
    camp.name = QStringLiteral("lake");
    const auto taken = run(repository().update(camp));
    ASSERT_TRUE(taken.isFailure());
    // The message repeats the name as it was given, in lower case, whereas create() reports the
    // normalised one.
    EXPECT_EQ(taken.failure().message(), QStringLiteral("Waypoint lake already exists"));
}

TEST_F(UserWaypointsRepositoryTest, RefreshesAreThrottledProcessWideAndForcedOnesAlwaysCall)
{
    m_backend.script(kList, {Answer::success(QJsonArray{})});
    EXPECT_TRUE(run(repository().refreshFromServer()));
    // Ten seconds later the window is still closed, even for a new repository. The forced call
    // that follows gets through and starts a new window.
    m_clock.advance(10'000);
    EXPECT_FALSE(run(repository().refreshFromServer())); // another repository, same window
    EXPECT_EQ(m_backend.count(kList), 1);
    EXPECT_TRUE(run(repository().refreshFromServer(true)));
    EXPECT_EQ(m_backend.count(kList), 2);

    // A failed attempt still blocks for 30 s.
    m_clock.advance(30'000);
    m_backend.script(kList, {Answer::failure(QStringLiteral("down"))});
    test::LogCapture log;
    EXPECT_FALSE(run(repository().refreshFromServer()));
    EXPECT_TRUE(log.contains(QStringLiteral("UserWaypointsRepository: refresh error: ")));
    // 29 s after the failed attempt the call is refused and the count stays at 3; one more second
    // reaches the full 30 s and lets the fourth through. The limit itself is thus already open.
    m_clock.advance(29'000);
    EXPECT_FALSE(run(repository().refreshFromServer()));
    EXPECT_EQ(m_backend.count(kList), 3);
    m_clock.advance(1'000);
    m_backend.script(kList, {Answer::success(QJsonObject{})}); // not a list
    const qint64 before = UserWaypointsRepository::revision().value();
    EXPECT_FALSE(run(repository().refreshFromServer()));
    EXPECT_EQ(m_backend.count(kList), 4);
    EXPECT_EQ(UserWaypointsRepository::revision().value(), before);
}

TEST_F(UserWaypointsRepositoryTest, ARefreshMergesTheServersListAndKeepsUnsentChanges)
{
    const UserWaypoint local = run(repository().create(QStringLiteral("mine"), std::nullopt, 1, 2)).value();
    m_backend.script(kList, {Answer::success(QJsonArray{
        object(R"({"_id":"s1","clientId":"c1","name":"river","lat":45.5,"lng":-120.25,"updatedAt":1000})"),
        object(QStringLiteral(R"({"_id":"s2","clientId":"%1","name":"MINE","lat":9,"lng":9,"updatedAt":1})").arg(local.id)),
    })});
    EXPECT_TRUE(run(repository().refreshFromServer(true)));
    const auto all = listed();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, QStringLiteral("MINE"));
    EXPECT_EQ(all[0].lat, 1.0); // the unsent local change stays
    EXPECT_EQ(all[1].name, QStringLiteral("RIVER"));
    EXPECT_EQ(all[1].id, QStringLiteral("c1"));
}

// The list answer is held back while a create completes: the refresh's answer is stale.
TEST_F(UserWaypointsRepositoryTest, ACreateDuringARefreshDiscardsTheRefresh)
{
    m_server.onRequest("POST", QStringLiteral("/api/query"), [](const test::FakeHttpServer::Request&) {
        test::FakeHttpServer::Response response = test::FakeHttpServer::Response::json(
            R"({"status":"success","value":[{"_id":"s9","clientId":"c9","name":"OTHER","lat":1,"lng":1,"updatedAt":5}]})");
        // Keeps the answer back until releaseHeld(), which leaves room for a create between
        // request and answer.
        response.held = true;
        return response;
    });
    // A named object is needed because the suspended refresh still uses its repository; a
    // temporary would be gone at the end of the statement.
    UserWaypointsRepository refreshing = repository();
    QCoro::Task<bool> refresh = refreshing.refreshFromServer(true);
    // Waits until the request has reached the server. Otherwise the create could finish before the
    // refresh began, and nothing would be stale.
    ASSERT_TRUE(test::waitUntil([&] { return m_server.requestCount(QStringLiteral("/api/query")) == 1; }));
    ASSERT_TRUE(run(repository().create(QStringLiteral("camp1"), std::nullopt, 1, 2)).isSuccess());
    test::LogCapture log;
    m_server.releaseHeld();
    EXPECT_FALSE(run(std::move(refresh)));
    EXPECT_TRUE(log.contains(QStringLiteral("UserWaypointsRepository: discarding stale server refresh (local writes during fetch)")));
    // OTHER from the held answer is absent, so the stale list was dropped as a whole and not
    // merged.
    EXPECT_EQ(names(), QStringList{QStringLiteral("CAMP1")});
}

} // namespace
} // namespace qm
