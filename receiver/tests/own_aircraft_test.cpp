#include "flight/own_aircraft.h"
#include "flight/route_resolver.h"

#include "domain/navigation/navigation_calculations.h"

#include <gtest/gtest.h>

#include <set>

using namespace qm;
using namespace qm::receiver;

TEST(OwnAircraftTest, TheDefaultFlightGoesThroughEveryPhaseAndEndsParkedAtItsField)
{
    const auto route = RouteResolver::resolve(QString::fromLatin1(RouteResolver::kDefaultRoute), {});
    OwnAircraft aircraft(route, {});
    aircraft.advance(30);
    EXPECT_EQ(aircraft.state().phase, OwnAircraft::Phase::parked);
    aircraft.start();

    std::set<OwnAircraft::Phase> seen;
    double maxAltitude = 0, maxSpeed = 0, maxClimb = 0;
    double seconds = 0;
    while (aircraft.state().phase != OwnAircraft::Phase::arrived && seconds < 3 * 3600) {
        aircraft.advance(1.0);
        seconds += 1.0;
        const auto& s = aircraft.state();
        seen.insert(s.phase);
        maxAltitude = std::max(maxAltitude, s.altitudeFt);
        maxSpeed = std::max(maxSpeed, s.groundSpeedKt);
        maxClimb = std::max(maxClimb, s.verticalSpeedFpm);
        ASSERT_GE(s.altitudeFt, route.front().elevationFt - 1.0) << "below the field at " << seconds << " s";
    }
    ASSERT_EQ(aircraft.state().phase, OwnAircraft::Phase::arrived) << "still flying after " << seconds << " s";
    for (auto phase : {OwnAircraft::Phase::taxiOut, OwnAircraft::Phase::takeoffRoll, OwnAircraft::Phase::climb,
                       OwnAircraft::Phase::cruise, OwnAircraft::Phase::descent, OwnAircraft::Phase::pattern,
                       OwnAircraft::Phase::landingRoll, OwnAircraft::Phase::taxiIn})
        EXPECT_TRUE(seen.count(phase)) << OwnAircraft::phaseName(phase).toStdString();
    EXPECT_NEAR(maxAltitude, 3500, 1);
    EXPECT_LE(maxSpeed, 110.5);
    EXPECT_LE(maxClimb, 900);
    // Out to Livermore and back: about 40 NM at a light single's speeds.
    EXPECT_GT(seconds, 20 * 60);
    EXPECT_LT(seconds, 60 * 60);
    EXPECT_LT(NavigationCalculations::calculateDistanceNm(aircraft.state().position, route.back().position), 0.5);
    EXPECT_TRUE(aircraft.state().onGround);
}

TEST(OwnAircraftTest, ARouteWithAnUnknownIdentifierOrNoAirportAtItsEndsIsRefusedByName)
{
    for (const char* route : {"KPAO XYZZY KPAO", "XYZZY", ""}) {
        EXPECT_THROW(RouteResolver::resolve(QString::fromLatin1(route), {}), RouteError) << route;
    }
    try {
        RouteResolver::resolve(QStringLiteral("KPAO XYZZY"), {});
    } catch (const RouteError& e) {
        EXPECT_NE(std::string(e.what()).find("XYZZY"), std::string::npos);
    }
}

TEST(OwnAircraftTest, OneAirportIsACircuitAtPatternAltitudeThatFlightDetectionSeesAsAFlight)
{
    const auto route = RouteResolver::resolve(QStringLiteral("KPAO"), {});
    ASSERT_EQ(route.size(), 3u);
    EXPECT_EQ(route.front().ident, QStringLiteral("KPAO"));
    EXPECT_EQ(route.back().ident, QStringLiteral("KPAO"));
    OwnAircraft aircraft(route, {});
    aircraft.start();
    std::set<OwnAircraft::Phase> seen;
    double maxAltitude = 0, seconds = 0, fastSeconds = 0, longestFast = 0;
    while (aircraft.state().phase != OwnAircraft::Phase::arrived && seconds < 3600) {
        aircraft.advance(1.0);
        seconds += 1.0;
        seen.insert(aircraft.state().phase);
        maxAltitude = std::max(maxAltitude, aircraft.state().altitudeFt);
        // A display opens a flight after a spell above 40 kt and closes it once slower than 30 kt.
        fastSeconds = aircraft.state().groundSpeedKt > 40 ? fastSeconds + 1 : 0;
        longestFast = std::max(longestFast, fastSeconds);
    }
    ASSERT_EQ(aircraft.state().phase, OwnAircraft::Phase::arrived);
    for (auto phase : {OwnAircraft::Phase::takeoffRoll, OwnAircraft::Phase::climb, OwnAircraft::Phase::pattern,
                       OwnAircraft::Phase::landingRoll, OwnAircraft::Phase::taxiIn})
        EXPECT_TRUE(seen.count(phase)) << OwnAircraft::phaseName(phase).toStdString();
    EXPECT_LE(maxAltitude, route.front().elevationFt + 1000 + 1);
    EXPECT_GT(maxAltitude, route.front().elevationFt + 900);
    // Under a minute at ten times speed, and fast for long enough (30 s of fixes at ten times)
    // to be taken for a flight.
    EXPECT_LT(seconds, 600);
    EXPECT_GE(longestFast, 300);
    EXPECT_LT(NavigationCalculations::calculateDistanceNm(aircraft.state().position, route.front().position), 0.5);
    EXPECT_LT(aircraft.state().groundSpeedKt, 30);
}
