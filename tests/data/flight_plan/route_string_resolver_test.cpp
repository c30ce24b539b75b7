/*
 * Tests of a resolver that turns typed route text into waypoints. Tokens that name the route's
 * ends, DCT or an airway are dropped, the others are looked up through the fixture's waypoint
 * search, and those not found are returned as unresolved. Both lists keep the order of the text.
 */
#include "data/flight_plan/route_string_resolver.h"

#include "data/flight_plan/waypoint_search_fixture.h"

namespace qm {
namespace {

class RouteStringResolverTest : public test::WaypointSearchFixture {
protected:
    // An end passed as no value skips nothing. alsoSkip takes further names to leave out.
    ResolvedRoute resolve(const QString& text, std::optional<QString> departure, std::optional<QString> destination,
                          QStringList alsoSkip = {})
    {
        RouteStringResolver resolver(service());
        return run(resolver.resolve(text, std::move(departure), std::move(destination), std::move(alsoSkip)));
    }
    static QStringList identifiers(const ResolvedRoute& route)
    {
        QStringList ids;
        for (const Waypoint& w : route.waypoints) {
            ids.append(w.identifier);
        }
        return ids;
    }
};

TEST_F(RouteStringResolverTest, LeavesOutTheEndsDirectAndAirways)
{
    // KSFO and SFO go as the departure, KSAC as the destination, DCT as direct, and V25 and J1 as
    // airways. That leaves OAK and SAU to look up.
    const ResolvedRoute route = resolve(QStringLiteral("KSFO SFO DCT OAK V25 SAU J1 KSAC"), QStringLiteral("KSFO"), QStringLiteral("KSAC"));
    // OAK names the Oakland airport (an airport shadows the VORTAC of its identifier).
    EXPECT_EQ(identifiers(route), (QStringList{"KOAK", "SAU"}));
    ASSERT_EQ(route.waypoints.size(), 2);
    EXPECT_EQ(route.waypoints[0].type, WaypointType::airport);
    EXPECT_EQ(route.waypoints[1].type, WaypointType::navaid);
    EXPECT_DOUBLE_EQ(route.waypoints[1].location.latitude, 37.8550);
    // The route text gives no altitude, so the waypoint is left without one.
    EXPECT_FALSE(route.waypoints[1].altitude);
    EXPECT_TRUE(route.unresolved.isEmpty());
}

TEST_F(RouteStringResolverTest, SkipSetAirwaysAndLookUps)
{
    struct Case {
        const char* text;
        std::optional<QString> departure;
        QStringList waypoints;
        QStringList unresolved;
    };
    // Tokens are split at spaces and tabs and compared in upper case, which is why xyzzy is
    // reported as XYZZY. Skipped tokens never show up as unresolved.
    const Case cases[] = {
        // A three-letter end also skips its K form, and a K end its three letters.
        {"KSFO SFO ARCHI", QStringLiteral("SFO"), {"ARCHI"}, {}},
        {"ksfo sfo archi", QStringLiteral(" ksfo "), {"ARCHI"}, {}},
        // Four characters without a K skip only themselves.
        {"CYVR VR ARCHI", QStringLiteral("CYVR"), {"ARCHI"}, {"VR"}},
        // Airways: one of V, J, Q, T and one to four digits.
        {"Q120 T310 V1234 ARCHI", std::nullopt, {"ARCHI"}, {}},
        {"V12345 A1 VJ1", std::nullopt, {}, {"V12345", "A1", "VJ1"}},
        {"xyzzy", std::nullopt, {}, {"XYZZY"}},
        // A fix named twice is there twice; a coordinate token becomes a coordinate point.
        {"ARCHI BOAKS ARCHI", std::nullopt, {"ARCHI", "BOAKS", "ARCHI"}, {}},
        {"  n37.30w122.15\tDCT  ", std::nullopt, {"N37.30W122.15"}, {}},
        {"", std::nullopt, {}, {}},
        {"DCT SFO J1", QStringLiteral("KSFO"), {}, {}},
    };
    for (const Case& c : cases) {
        const ResolvedRoute route = resolve(QString::fromLatin1(c.text), c.departure, std::nullopt);
        EXPECT_EQ(identifiers(route), c.waypoints) << c.text;
        EXPECT_EQ(route.unresolved, c.unresolved) << c.text;
    }
    const ResolvedRoute coordinate = resolve(QStringLiteral("N37.30W122.15"), std::nullopt, std::nullopt);
    ASSERT_EQ(coordinate.waypoints.size(), 1);
    EXPECT_EQ(coordinate.waypoints[0].type, WaypointType::coordinate);
    // The digits after the point are minutes: 122 degrees 15 minutes is 122.25, negative because
    // it is west.
    EXPECT_DOUBLE_EQ(coordinate.waypoints[0].location.longitude, -122.25);
}

TEST_F(RouteStringResolverTest, UserWaypointsBecomeFixesAndAlsoSkipDropsTheRouteOwnEnds)
{
    addUserWaypoint(QStringLiteral("CAMP"), QStringLiteral("Gravel bar"), 38.0, -122.0);
    // SFO and SAC match neither KOAK nor O27, so only the extra skip list keeps them out of the
    // result.
    const ResolvedRoute route =
        resolve(QStringLiteral("SFO CAMP ARCHI SAC"), QStringLiteral("KOAK"), QStringLiteral("O27"), {QStringLiteral("SFO"), QStringLiteral("SAC")});
    EXPECT_EQ(identifiers(route), (QStringList{"CAMP", "ARCHI"}));
    // A waypoint saved by the user enters the route as a fix.
    EXPECT_EQ(route.waypoints[0].type, WaypointType::fix);
    EXPECT_TRUE(route.unresolved.isEmpty());
}

} // namespace
} // namespace qm
