/*
 * Feeds simulated device fixes and route edits to ActiveNavigationBloc and checks when it moves to
 * the next leg, reports arrival or leaving the route, or ignores a position. A fix passes from the
 * fake source through the location service and the location holder to navigation, while routes
 * reach it through the flight-plan holder. Service, location and navigation share one manual
 * clock, so throttling and fix age depend on how far a test advances it. A test calls navigate()
 * before it reads nav(), which dereferences the navigation holder.
 */
#include "presentation/flight_plan/active_navigation_bloc.h"

#include "flight_plan_test_rig.h"
#include "domain/navigation/navigation_calculations.h"
#include "presentation/location/location_bloc.h"
#include "support/equator_route.h"
#include "support/fake_position_source.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QGeoCoordinate>

namespace qm {
namespace {

using test::waitUntil;

// Degrees of arc per nautical mile on the navigation sphere.
constexpr double kDegPerNm = 1.0 / (NavigationCalculations::earthRadiusNm * 3.14159265358979323846 / 180.0);

// Active navigation over a flight-plan holder and a location holder fed by a fake platform
// source, all on one manual clock.
class ActiveNavigationBlocTest : public test::FlightPlanTestRig {
protected:
    void SetUp() override
    {
        // The service calls this factory for its position source and the fixture keeps only a
        // plain pointer to it. The pointer is null until then, so tracking must be running before
        // a test sends a fix.
        m_service = std::make_unique<LocationService>(m_clock, [this](QObject* parent) { return m_source = new test::FakePositionSource(parent); });
        m_location = std::make_unique<LocationBloc>(*m_service, m_clock);
        m_location->add(StartLocationTracking{});
        ASSERT_TRUE(waitUntil([&] { return m_location->state().status == LocationStatus::tracking; }));
        m_clock.advance(1'000);
        m_flightPlans = &makeBloc(FlightPlanBloc::CurrentRouteRow::ignored);
    }
    // Navigation was built on the location holder and closes before it. It is null when a test has
    // already closed and reset it.
    void TearDown() override
    {
        if (m_navigation) {
            m_navigation->close();
        }
        m_location->close();
    }

    void setRoute(const std::vector<Waypoint>& waypoints)
    {
        FlightPlan plan;
        plan.id = QStringLiteral("p");
        plan.waypoints = waypoints;
        m_flightPlans->add(SelectFlightPlan{plan});
    }
    // The route goes into the flight-plan holder before navigation is built, so navigation starts
    // on it without a StartNavigation event.
    ActiveNavigationBloc& navigate(const std::vector<Waypoint>& waypoints)
    {
        setRoute(waypoints);
        m_navigation = std::make_unique<ActiveNavigationBloc>(*m_flightPlans, *m_location, m_clock);
        return *m_navigation;
    }
    // A device fix at the position, `ageMs` old, at the ground speed in knots (none: no speed).
    void fix(LatLng at, std::optional<double> knots, qint64 ageMs = 0)
    {
        QGeoPositionInfo info(QGeoCoordinate(at.latitude, at.longitude, 1000.0),
                              QDateTime::fromMSecsSinceEpoch(m_clock.nowMs() - ageMs, Qt::UTC));
        // Qt carries ground speed in metres per second, so 4 knots is stored as about 2.06. With
        // no value the attribute stays unset, which is not the same as a speed of 0.
        if (knots) {
            info.setAttribute(QGeoPositionInfo::GroundSpeed, *knots / ActiveNavigationBloc::kKnotsPerMetrePerSecond);
        }
        m_source->sendFix(info);
    }
    // A fix after the throttle has let go.
    void nextFix(LatLng at, std::optional<double> knots, qint64 ageMs = 0)
    {
        m_clock.advance(ActiveNavigationBloc::kThrottleMs);
        fix(at, knots, ageMs);
    }
    const ActiveNavigationState& nav() const { return m_navigation->state(); }
    // A degree of longitude spans as much as a degree of latitude only on the equator, where the
    // routes lie. A negative distance gives a point short of the waypoint: -0.4 from B is 9.6 NM
    // from A.
    static LatLng east(const Waypoint& w, double nm) { return {w.location.latitude, w.location.longitude + nm * kDegPerNm}; }
    static LatLng north(LatLng p, double nm) { return {p.latitude + nm * kDegPerNm, p.longitude}; }

    std::unique_ptr<LocationService> m_service;
    test::FakePositionSource* m_source = nullptr;
    std::unique_ptr<LocationBloc> m_location;
    FlightPlanBloc* m_flightPlans = nullptr;
    std::unique_ptr<ActiveNavigationBloc> m_navigation;
    // [A, B, C], 10 NM legs eastward along the equator.
    const std::vector<Waypoint> m_abc = test::equatorRoute({10, 10});
};

TEST_F(ActiveNavigationBlocTest, OneWaypointIsNotARoute)
{
    ActiveNavigationBloc& bloc = navigate({});
    test::LogCapture logs;
    bloc.add(StartNavigation{{m_abc.front()}});
    EXPECT_TRUE(logs.contains(QStringLiteral("ActiveNavigationBloc: Need at least 2 waypoints to navigate")));
    EXPECT_EQ(nav().status, ActiveNavigationStatus::inactive);
}

TEST_F(ActiveNavigationBlocTest, FixesAreTakenAtMostTwiceASecond)
{
    navigate(m_abc);
    ASSERT_EQ(nav().status, ActiveNavigationStatus::tracking);
    // The platform drops a fix that repeats the last one, so each is a little further on.
    m_clock.advance(1'000);
    fix(east(m_abc[0], 2.0), 0);
    const auto first = nav().lastPositionUpdate;
    ASSERT_TRUE(first);
    m_clock.advance(300);
    fix(east(m_abc[0], 2.1), 0);
    EXPECT_EQ(nav().lastPositionUpdate, first); // dropped
    // The limit counts from the last fix taken, not the last one received: the next fix comes 300
    // ms after the dropped one, a gap that was too short before, yet it is accepted.
    m_clock.advance(300); // 600 ms after the first
    fix(east(m_abc[0], 2.2), 0);
    EXPECT_NE(nav().lastPositionUpdate, first);
}

TEST_F(ActiveNavigationBlocTest, BelowFiveKnotsTheFiguresMoveButTheLegsDoNot)
{
    navigate(m_abc);
    nextFix(east(m_abc[0], 2), 4);
    const double before = nav().metrics.distanceToNextNm;
    // The distance to B falls from 8 to 0.4 NM. At 5.01 knots the same spot moves navigation to
    // the next leg; at 4 it must not.
    nextFix(east(m_abc[1], -0.4), 4); // within capture distance of B
    EXPECT_EQ(nav().metrics.currentLegIndex, 0);
    EXPECT_TRUE(nav().completedWaypointIndices.empty());
    EXPECT_EQ(nav().status, ActiveNavigationStatus::tracking);
    EXPECT_NEAR(nav().metrics.groundSpeedKts, 4.0, 1e-6);
    EXPECT_LT(nav().metrics.distanceToNextNm, before);
    // Without a speed both time estimates must be zero rather than keep those from the 4 knot fix.
    nextFix(east(m_abc[0], 3), std::nullopt);
    EXPECT_EQ(nav().metrics.eteToNext, std::chrono::seconds(0));
    EXPECT_EQ(nav().metrics.eteRemaining, std::chrono::seconds(0));
}

TEST_F(ActiveNavigationBlocTest, SequencingAtFiveKnots)
{
    struct Case {
        const char* name;
        std::function<LatLng(const std::vector<Waypoint>&)> at;
        ActiveNavigationStatus status;
        // Leg n runs from waypoint n to n + 1, so leg 1, B to C, is the last one here.
        int leg;
        std::vector<int> completed;
    };
    // From five knots up the start waypoint counts as completed even when nothing has been
    // captured, hence {0} in the last two cases. On arrival the leg stays at 1 and C is not added
    // to the completed list. The abeam points are about 7 NM from B, too far to capture it, so the
    // cross-track distance alone decides between 5.1 and 4.9.
    const std::vector<Case> cases = {
        {"0.4 NM before B", [](const auto& r) { return east(r[1], -0.4); }, ActiveNavigationStatus::tracking, 1, {0, 1}},
        {"0.3 NM before C", [](const auto& r) { return east(r[2], -0.3); }, ActiveNavigationStatus::arrived, 1, {0, 1}},
        {"5.1 NM abeam", [](const auto& r) { return north(east(r[0], 5), 5.1); }, ActiveNavigationStatus::offRoute, 0, {0}},
        {"4.9 NM abeam", [](const auto& r) { return north(east(r[0], 5), 4.9); }, ActiveNavigationStatus::tracking, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the previous case's fast fix in the location holder before navigation is
        // rebuilt. The case index shifts the point by 0 to 0.03 NM so that it is no repeat, and c
        // must stay a reference for the subtraction to give that index.
        nextFix(east(m_abc[0], 0.01 * static_cast<double>(&c - cases.data())), 0); // back at the start, no speed
        navigate(m_abc);
        nextFix(c.at(m_abc), 5.01);
        EXPECT_EQ(nav().status, c.status);
        EXPECT_EQ(nav().metrics.currentLegIndex, c.leg);
        EXPECT_EQ(nav().completedWaypointIndices, c.completed);
        if (c.status == ActiveNavigationStatus::tracking && c.leg == 1) {
            EXPECT_EQ(nav().getWaypointStatus(1), WaypointStatus::completed);
            EXPECT_EQ(nav().getWaypointStatus(2), WaypointStatus::next);
            EXPECT_TRUE(nav().hasValidMetrics());
        }
        // After arrival even 0 and 1, which are in the completed list, report future.
        if (c.status == ActiveNavigationStatus::arrived) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(nav().getWaypointStatus(i), WaypointStatus::future);
            }
        }
        m_navigation->close();
        m_navigation.reset();
    }
}

TEST_F(ActiveNavigationBlocTest, AnOldFixOnlyMarksThePositionStale)
{
    navigate(m_abc);
    nextFix(east(m_abc[0], 2), 100);
    // Has to be a copy, as nav() returns a reference to the live state.
    const ActiveNavigationState fresh = nav();
    // The second round, 0.05 NM further back so that it is no repeat, shows that a position
    // already marked stale does not let the next old fix through.
    for (int i = 0; i < 2; ++i) {
        nextFix(east(m_abc[1], -0.2 - 0.05 * i), 100, 11'000); // would capture B if it were used
        EXPECT_TRUE(nav().isGpsStale);
        EXPECT_EQ(nav().metrics, fresh.metrics);
        EXPECT_EQ(nav().completedWaypointIndices, fresh.completedWaypointIndices);
        EXPECT_EQ(nav().lastPositionUpdate, fresh.lastPositionUpdate);
    }
    nextFix(east(m_abc[0], 3), 100);
    EXPECT_FALSE(nav().isGpsStale);
    EXPECT_NE(nav().lastPositionUpdate, fresh.lastPositionUpdate);
}

TEST_F(ActiveNavigationBlocTest, MovedWaypointsStartSequencingAfreshAnAltitudeChangeDoesNot)
{
    const std::vector<Waypoint> abcd = test::equatorRoute({10, 10, 10});
    navigate(abcd);
    nextFix(east(abcd[1], -0.4), 100);
    ASSERT_EQ(nav().metrics.currentLegIndex, 1);
    ASSERT_EQ(nav().completedWaypointIndices, (std::vector<int>{0, 1}));

    m_flightPlans->add(UpdateWaypointAltitude{3, 4500});
    EXPECT_EQ(nav().metrics.currentLegIndex, 1);
    EXPECT_EQ(nav().completedWaypointIndices, (std::vector<int>{0, 1}));

    // Direct to C from a point beside the route: [GPS, C, D], flown from its first leg.
    const LatLng here = north(east(abcd[1], 1), 2);
    m_flightPlans->add(DirectToRouteWaypoint{2, here});
    EXPECT_EQ(nav().metrics.currentLegIndex, 0);
    EXPECT_TRUE(nav().completedWaypointIndices.empty());
    // C is about 9.2 NM away from here (9 along, 2 across), beyond capture, so navigation stays on
    // the leg from the GPS point to C.
    nextFix(here, 100);
    ASSERT_TRUE(nav().metrics.nextWaypoint);
    EXPECT_EQ(nav().metrics.nextWaypoint->identifier, abcd[2].identifier);
    EXPECT_EQ(nav().status, ActiveNavigationStatus::tracking);
}

TEST_F(ActiveNavigationBlocTest, ARouteShorterThanTwoStopsNavigation)
{
    navigate(m_abc);
    ASSERT_EQ(nav().status, ActiveNavigationStatus::tracking);
    // The higher index goes first, since removing 1 would shift C down to it. Only A is left.
    m_flightPlans->add(RemoveWaypoint{2});
    m_flightPlans->add(RemoveWaypoint{1});
    EXPECT_EQ(nav().status, ActiveNavigationStatus::inactive);
    EXPECT_TRUE(nav().waypoints.empty());
    nextFix(east(m_abc[0], 1), 100);
    EXPECT_FALSE(nav().lastPositionUpdate);
}

TEST_F(ActiveNavigationBlocTest, StepsForwardAndBackStayOnTheRoute)
{
    navigate(m_abc);
    m_navigation->add(GoToPreviousWaypoint{});
    EXPECT_EQ(nav().metrics.currentLegIndex, 0);
    // A manual step completes just the waypoint it steps past, giving {1}, whereas a fix near B
    // gives {0, 1}. The second step finds no leg after 1 and stays there.
    m_navigation->add(AdvanceToNextWaypoint{});
    EXPECT_EQ(nav().metrics.currentLegIndex, 1);
    EXPECT_EQ(nav().completedWaypointIndices, std::vector<int>{1});
    m_navigation->add(AdvanceToNextWaypoint{});
    EXPECT_EQ(nav().metrics.currentLegIndex, 1);
    EXPECT_EQ(enumToString(WaypointStatus::next), QStringLiteral("WaypointStatus.next"));
}

} // namespace
} // namespace qm
