/*
 * Runs LocationService against a fake position source and a hand-driven clock, so that answers,
 * failures and fixes arrive exactly when a test causes them. The service gets its source from a
 * factory callback, and asking for permission comes down to one position request whose outcome is
 * turned into a status. Several tests ask once to have the source made, then let it fail so that
 * the next request has to reach the platform again. Fixes travel from the fake through the
 * positionUpdated signal into a vector that the tests compare.
 */
#include "platform/location/location_service.h"

#include "support/fake_position_source.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QGeoCoordinate>

namespace qm {
namespace {

using Answer = test::FakePositionSource::Answer;

class LocationServiceTest : public ::testing::Test {
protected:
    LocationServiceTest()
        : m_service(m_clock, [this](QObject* parent) {
              ++m_created;
              return m_noSource ? nullptr : (m_source = new test::FakePositionSource(parent));
          })
    {
        QObject::connect(&m_service, &LocationService::positionUpdated, [this](const DevicePosition& p) { m_positions.push_back(p); });
    }

    LocationPermissionStatus ask() { return test::runTask(m_service.requestPermission()); }
    bool start() { return test::runTask(m_service.startLocationUpdates()); }

    ManualClock m_clock;
    bool m_noSource = false;
    int m_created = 0;
    // Null until the service first calls the factory, so a test has to ask or start before it
    // touches the fake.
    test::FakePositionSource* m_source = nullptr;
    // Declared after the clock and the members the factory callback uses, so those are initialised
    // before the service and outlive it.
    LocationService m_service;
    std::vector<DevicePosition> m_positions;
};

TEST_F(LocationServiceTest, ThePlatformsAnswerToOnePositionRequestIsThePermission)
{
    struct Case {
        const char* name;
        bool noSource;
        Answer answer;
        LocationPermissionStatus expected;
    };
    const Case cases[] = {
        {"no fix in time: access allowed", false, Answer::timeout, LocationPermissionStatus::granted},
        {"access error", false, Answer::accessDenied, LocationPermissionStatus::denied},
        {"closed source", false, Answer::closed, LocationPermissionStatus::serviceDisabled},
        {"no source on this system", true, Answer::timeout, LocationPermissionStatus::serviceDisabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        test::FakePositionSource* source = nullptr;
        LocationService service(clock, [&](QObject* parent) -> QGeoPositionInfoSource* {
            if (c.noSource) {
                return nullptr;
            }
            source = new test::FakePositionSource(parent);
            // Set before the service receives the source, so that its very first request already
            // meets this answer.
            source->answer = c.answer;
            return source;
        });
        EXPECT_EQ(test::runTask(service.requestPermission()), c.expected);
        // Starting follows the permission: only the first row, where the request merely timed out,
        // expects true.
        EXPECT_EQ(test::runTask(service.startLocationUpdates()), c.expected == LocationPermissionStatus::granted);
    }
}

TEST_F(LocationServiceTest, CallersAskingTogetherShareOneRequest)
{
    ASSERT_EQ(ask(), LocationPermissionStatus::granted); // makes the source
    // The error drops the grant just obtained. Were it kept, the calls below would be answered
    // from it and no request would be counted.
    m_source->fail(QGeoPositionInfoSource::AccessError); // the pilot withdrew access meanwhile
    m_source->answer = Answer::pending;
    m_source->requests = 0;

    auto first = m_service.requestPermission();
    auto second = m_service.startLocationUpdates();
    auto third = m_service.requestPermission();
    // The start needs permission too, so it waits on the same request as its two neighbours: three
    // calls, one request.
    EXPECT_EQ(m_source->requests, 1);
    m_source->fail(QGeoPositionInfoSource::AccessError);
    EXPECT_EQ(test::runTask(std::move(first)), LocationPermissionStatus::denied);
    EXPECT_FALSE(test::runTask(std::move(second)));
    EXPECT_EQ(test::runTask(std::move(third)), LocationPermissionStatus::denied);
    EXPECT_EQ(m_source->starts, 0);

    // Asked again later, the platform is asked again.
    m_source->answer = Answer::timeout;
    EXPECT_EQ(ask(), LocationPermissionStatus::granted);
    // The shared request plus the one just made: a denial is not remembered as a final answer.
    EXPECT_EQ(m_source->requests, 2);
}

TEST_F(LocationServiceTest, ASourceThatNeverAnswersRefusedNothing)
{
    ask(); // makes the source
    m_source->answer = Answer::pending;
    m_source->fail(QGeoPositionInfoSource::ClosedError);
    auto pending = m_service.requestPermission();
    // One second past the limit, passed on the manual clock without real waiting. Silence counts
    // as granted, because only an error from the source is a refusal.
    m_clock.advance(LocationService::kPermissionProbeTimeoutMs + 1'000);
    EXPECT_EQ(test::runTask(std::move(pending)), LocationPermissionStatus::granted);
}

TEST_F(LocationServiceTest, StartingTwiceKeepsOneSubscriptionAndPassesEachFixOnOnce)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(start());
    EXPECT_EQ(m_created, 1);
    // A second listener would deliver every fix twice.
    EXPECT_EQ(m_source->positionListeners(), 1);
    EXPECT_TRUE(m_source->running);
    EXPECT_EQ(m_source->preferredPositioningMethods(), QGeoPositionInfoSource::AllPositioningMethods);

    QGeoPositionInfo full(QGeoCoordinate(37.75, -122.5, 152.4), QDateTime::fromMSecsSinceEpoch(1'000, Qt::UTC));
    full.setAttribute(QGeoPositionInfo::GroundSpeed, 51.4);
    full.setAttribute(QGeoPositionInfo::Direction, 92.5);
    full.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 4.0);
    full.setAttribute(QGeoPositionInfo::VerticalAccuracy, 6.0);
    m_source->sendFix(full);
    // A fix without altitude or attributes leaves those figures absent, not zero.
    m_source->sendFix(QGeoPositionInfo(QGeoCoordinate(37.76, -122.49), QDateTime::fromMSecsSinceEpoch(2'000, Qt::UTC)));
    // The same fix again with a later time (a platform's stand-in for a late fix) is not news.
    QGeoPositionInfo repeated = m_source->lastKnownPosition();
    repeated.setTimestamp(repeated.timestamp().addSecs(1));
    m_source->sendFix(repeated);
    // Three fixes were sent. The third differs from the second in its timestamp alone, so the
    // check for repeats has to leave time out.
    ASSERT_EQ(m_positions.size(), 2u);
    EXPECT_EQ(m_positions[0], (DevicePosition{37.75, -122.5, 152.4, 51.4, 92.5, 4.0, 6.0, QDateTime::fromMSecsSinceEpoch(1'000, Qt::UTC)}));
    EXPECT_EQ(m_positions[1], (DevicePosition{37.76, -122.49, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                              std::nullopt, QDateTime::fromMSecsSinceEpoch(2'000, Qt::UTC)}));

    m_service.stopLocationUpdates();
    EXPECT_FALSE(m_source->running);
    // This position differs from the last one delivered, so it is the stop that keeps it out and
    // not the check for repeats.
    m_source->sendFix(full);
    EXPECT_EQ(m_positions.size(), 2u);
}

TEST_F(LocationServiceTest, AStartTheSourceRefusesAnswersFalseAndTheNextRequestAsksAgain)
{
    ask();
    m_source->refuseStart = true;
    EXPECT_FALSE(start());
    m_source->answer = Answer::accessDenied;
    // The earlier grant must not survive the refused start; a remembered one would answer granted
    // here without reaching the source.
    EXPECT_EQ(ask(), LocationPermissionStatus::denied);
}

TEST_F(LocationServiceTest, AfterDisposeNothingStartsAndAWaitingRequestIsAnswered)
{
    ask();
    m_source->fail(QGeoPositionInfoSource::ClosedError);
    m_source->answer = Answer::pending;
    auto pending = m_service.requestPermission();
    m_service.dispose();
    // Disposing has to finish the waiting request, as the source never will; otherwise its caller
    // would wait for good.
    EXPECT_EQ(test::runTask(std::move(pending)), LocationPermissionStatus::serviceDisabled);
    EXPECT_FALSE(start());
}

} // namespace
} // namespace qm
