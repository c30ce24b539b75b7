/*
 * Offers shared waypoints to acceptAll and checks what each one becomes: already held, saved under
 * its own name, saved under a numbered variant, or failed. The tests first seed the store through
 * have(), then send waypoints in through accept() or the service itself, and read rows back by
 * name. Rows stay in the fixture's store for the length of a test, so the order of calls decides
 * which names are taken.
 */
#include "data/waypoints/waypoint_share_service.h"

#include "data/sync/sync_test_fixture.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

class WaypointShareServiceTest : public test::SyncTestFixture {
protected:
    // Built anew for each call over the same fixture members, so a row written through one
    // repository is seen by the next.
    UserWaypointsRepository repository() { return UserWaypointsRepository({*m_convex, *m_cache, *m_sync}, m_clock); }
    void have(const QString& name, double lat, double lng) { ASSERT_TRUE(run(repository().create(name, std::nullopt, lat, lng)).isSuccess()); }
    WaypointAcceptOutcome accept(SharedWaypoint waypoint)
    {
        WaypointShareService service(repository());
        auto outcomes = run(service.acceptAll({std::move(waypoint)}));
        // EXPECT rather than ASSERT, because the ASSERT macros only compile in functions that
        // return void.
        EXPECT_EQ(outcomes.size(), 1u);
        return outcomes.front();
    }
    static SharedWaypoint shared(const QString& name, double lat, double lng, std::optional<QString> note = std::nullopt)
    {
        return {name, lat, lng, std::move(note)};
    }
};

TEST_F(WaypointShareServiceTest, NameCandidates)
{
    EXPECT_EQ(WaypointShareService::nameCandidates(QStringLiteral("AB")),
              (QStringList{"AB", "AB2", "AB3", "AB4", "AB5", "AB6", "AB7", "AB8", "AB9"}));
    // An eight-character name has its last character replaced instead of growing to nine: FARMSTRP
    // gives FARMSTR2.
    EXPECT_EQ(WaypointShareService::nameCandidates(QStringLiteral("FARMSTRP")).mid(0, 3), (QStringList{"FARMSTRP", "FARMSTR2", "FARMSTR3"}));
}

TEST_F(WaypointShareServiceTest, OutcomesByPlaceAndTakenNames)
{
    have(QStringLiteral("CAMP1"), 47.0, -122.0);
    struct Case {
        const char* label;
        SharedWaypoint received;
        AcceptStatus status;
        std::optional<QString> savedAs;
    };
    // The cases share one store and must run in this order: the second saves CAMP12, so the third
    // finds CAMP1 and CAMP12 both taken and gets CAMP13. A shift of 0.0001 degrees on both axes
    // still counts as the same place, 0.0005 on one axis does not.
    const Case cases[] = {
        {"same place", shared("CAMP1", 47.0001, -122.0001), AcceptStatus::alreadyHave, QStringLiteral("CAMP1")},
        {"0.0005 away", shared("CAMP1", 47.0005, -122.0), AcceptStatus::renamed, QStringLiteral("CAMP12")},
        {"CAMP12 taken now", shared("CAMP1", 47.0, -122.0005), AcceptStatus::renamed, QStringLiteral("CAMP13")},
        {"new name", shared("RIVER", 1, 2, QStringLiteral("bar")), AcceptStatus::saved, QStringLiteral("RIVER")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const WaypointAcceptOutcome outcome = accept(c.received);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.savedAs, c.savedAs);
        EXPECT_EQ(outcome.waypoint, c.received);
    }
    const auto river = run(repository().findByName(QStringLiteral("RIVER")));
    ASSERT_TRUE(river);
    EXPECT_EQ(river->note, QStringLiteral("bar"));
    EXPECT_EQ(river->lat, 1.0);
}

TEST_F(WaypointShareServiceTest, AnEightCharacterNameAndAllVariantsTaken)
{
    have(QStringLiteral("ABCDEFG2"), 10, 10);
    // The first variant of ABCDEFG2 is ABCDEFG2 again, which is just as taken, so the first free
    // name is ABCDEFG3.
    EXPECT_EQ(accept(shared("ABCDEFG2", 0, 0)).savedAs, QStringLiteral("ABCDEFG3"));

    have(QStringLiteral("FARMSTRP"), 10, 10);
    // With FARMSTRP itself this takes all nine candidates, each at a place other than the received
    // one, so neither a match nor a free name is left.
    for (int digit = 2; digit <= 9; ++digit) {
        have(QStringLiteral("FARMSTR") + QString::number(digit), 10, 10);
    }
    const WaypointAcceptOutcome outcome = accept(shared("FARMSTRP", 0, 0));
    EXPECT_EQ(outcome.status, AcceptStatus::failed);
    EXPECT_FALSE(outcome.savedAs);
}

TEST_F(WaypointShareServiceTest, ATokenCarryingOneWaypointTwiceStoresItOnceAndKeepsLongNotesWhole)
{
    // Long enough to pass the save dialog's 120-character limit, with an emoji (two UTF-16 units)
    // straddling that limit, so any cut would also split its surrogate pair.
    const QString longNote = QString(119, QLatin1Char('n')) + QString::fromUtf8("\xF0\x9F\x9B\xA9") + QString(2000, QLatin1Char('m'));
    WaypointShareService service(repository());
    // Both copies travel in one call, so the second result shows that the first was already stored
    // when the second was looked at.
    const auto outcomes = run(service.acceptAll({shared("LAKE", 5, 5, longNote), shared("LAKE", 5, 5, longNote)}));
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].status, AcceptStatus::saved);
    EXPECT_EQ(outcomes[1].status, AcceptStatus::alreadyHave);
    EXPECT_EQ(run(repository().findByName(QStringLiteral("LAKE")))->note, longNote);
}

} // namespace
} // namespace qm
