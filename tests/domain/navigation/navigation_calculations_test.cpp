/*
 * Pins the great-circle arithmetic of navigation: distance and bearing, position relative to a
 * leg, distance and time still to fly, and the choice of the leg being flown. Many routes lie
 * along the equator or a meridian, where one degree is about 60.04 NM and results can be checked
 * by hand. The functions get their whole input as arguments, so the cases do not depend on each
 * other. Empty routes, zero-length legs, indexes out of range and values that are not numbers have
 * defined results, which the tests fix as well.
 */
#include "domain/navigation/navigation_calculations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace qm {

namespace {

using Nav = NavigationCalculations;

// Nautical miles in one degree of arc on the navigation sphere.
constexpr double kNmPerDegree = 3440.065 * std::numbers::pi / 180.0;
// Comparisons such as < and == are false for this value, so a check like "x <= 0" alone would let
// it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Gives a difference in latitude; it fits longitude only on the equator, where a degree is equally
// long. 0.5 NM is about 0.00833 degrees.
double degreesForNm(double nm)
{
    return nm / kNmPerDegree;
}

} // namespace

TEST(NavigationCalculationsTest, DistanceAndBearing)
{
    struct Case {
        const char* name;
        LatLng from;
        LatLng to;
        double distanceNm;
        double bearing;
    };
    const Case cases[] = {
        {"same point", {37.5, -122.3}, {37.5, -122.3}, 0.0, 0.0},
        {"one degree north along a meridian", {0, 0}, {1, 0}, 60.04, 0.0},
        {"due east on the equator", {0, 0}, {0, 1}, 60.04, 90.0},
        {"due south", {1, 5}, {0, 5}, 60.04, 180.0},
        {"due west reads 270, never -90", {0, 0}, {0, -1}, 60.04, 270.0},
        {"east across the date line", {0, 179.5}, {0, -179.5}, 60.04, 90.0},
        {"west across the date line", {0, -179.5}, {0, 179.5}, 60.04, 270.0},
        // The bearing is a hair west of north; adding a turn rounds it to 360, which is north.
        {"a hair west of north", {0, 0}, {1, -1e-17}, 60.04, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table rounds to two decimals (60.04 for 60.0405), hence the loose tolerance; the
        // check after the loop compares the full value.
        EXPECT_NEAR(Nav::calculateDistanceNm(c.from, c.to), c.distanceNm, 0.005);
        const double bearing = Nav::calculateBearingDegrees(c.from, c.to);
        EXPECT_NEAR(bearing, c.bearing, 1e-9);
        // The tolerance above would accept a bearing a hair below 0, so the range from 0 up to but
        // not including 360 is checked separately.
        EXPECT_GE(bearing, 0.0);
        EXPECT_LT(bearing, 360.0);
    }
    EXPECT_DOUBLE_EQ(Nav::calculateDistanceNm({0, 0}, {1, 0}), kNmPerDegree);
}

TEST(NavigationCalculationsTest, LegGeometry)
{
    const LatLng north0{0, 0};
    const LatLng north1{1, 0};
    struct Case {
        const char* name;
        LatLng position;
        LatLng legStart;
        LatLng legEnd;
        // Positive to the right of the course, negative to the left: 0.1 degrees is 6.004 NM.
        double crossTrackNm;
        // Signed and not limited to the leg: half a degree behind the start is -30.02 NM, and 1.5
        // degrees along is 90.06 NM on a leg of 60.04 NM. Only the progress is held between 0 and
        // 1.
        double alongTrackNm;
        double progress;
        // Set per row, because the expected figures are rounded differently: -975.7 has one
        // decimal and needs 0.05.
        double tolerance;
    };
    const Case cases[] = {
        {"right of a northbound leg", {0.5, 0.1}, north0, north1, 6.004, 30.02, 0.5, 0.01},
        {"left of a northbound leg", {0.5, -0.1}, north0, north1, -6.004, 30.02, 0.5, 0.01},
        {"on the course line", {0.25, 0}, north0, north1, 0.0, 15.01, 0.25, 0.01},
        {"behind the start", {-0.5, 0}, north0, north1, 0.0, -30.02, 0.0, 0.01},
        {"past the end", {1.5, 0}, north0, north1, 0.0, 90.06, 1.0, 0.01},
        {"at the start", north0, north0, north1, 0.0, 0.0, 0.0, 1e-9},
        // Far abeam the start, cos δ / cos x rounds to a hair above 1: the along-track distance
        // is 0 there, not "not a number".
        {"exactly abeam the start", {16.25, 0}, {0, 0}, {0, 1}, -975.7, 0.0, 0.0, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Nav::calculateCrossTrackDistanceNm(c.position, c.legStart, c.legEnd), c.crossTrackNm, c.tolerance);
        EXPECT_NEAR(Nav::calculateAlongTrackDistanceNm(c.position, c.legStart, c.legEnd), c.alongTrackNm, c.tolerance);
        EXPECT_NEAR(Nav::calculateLegProgress(c.position, c.legStart, c.legEnd), c.progress, c.tolerance);
    }
    // Progress is a share of the leg's length, which is 0 here, so the result is fixed at 1
    // however far away the position is.
    EXPECT_EQ(Nav::calculateLegProgress({3, 3}, north0, north0), 1.0) << "a leg of length 0 counts as flown";
}

TEST(NavigationCalculationsTest, RemainingDistance)
{
    const std::vector<LatLng> route = {{0, 0}, {0, 1}, {1, 1}};
    // Lies on neither leg, so the direct distance to a point differs from the distance along the
    // leg.
    const LatLng position{0.1, 0.5};
    const double toP1 = Nav::calculateDistanceNm(position, route[1]);
    const double toP2 = Nav::calculateDistanceNm(position, route[2]);
    const double p1ToP2 = Nav::calculateDistanceNm(route[1], route[2]);

    // Index i stands for the leg from point i to point i + 1. The result is the direct distance to
    // that leg's end plus the full length of the legs after it.
    EXPECT_DOUBLE_EQ(Nav::calculateRemainingDistanceNm(position, route, 0), toP1 + p1ToP2);
    EXPECT_DOUBLE_EQ(Nav::calculateRemainingDistanceNm(position, route, 1), toP2);
    EXPECT_DOUBLE_EQ(Nav::calculateRemainingDistanceNm(position, route, 2), toP2);
    EXPECT_DOUBLE_EQ(Nav::calculateRemainingDistanceNm(position, route, 9), toP2) << "index beyond the last leg";
    // A negative index gives 0, while one that is too large measures to the last point.
    EXPECT_EQ(Nav::calculateRemainingDistanceNm(position, route, -1), 0.0);
    EXPECT_EQ(Nav::calculateRemainingDistanceNm(position, {}, 0), 0.0);
}

TEST(NavigationCalculationsTest, TimeEnroute)
{
    using std::chrono::seconds;
    struct Case {
        const char* name;
        double distanceNm;
        double groundSpeedKt;
        seconds expected;
    };
    // Time is distance over speed in hours, times 3600: 60 / 120 gives 1800 s. 4 / 128 gives
    // exactly 112.5 s, which tells rounding away from zero (113) from rounding to even (112). A
    // result of 0 also stands for "no estimate". The huge distance has to be capped before
    // conversion, since turning a double beyond the integer's range into an integer is undefined.
    const Case cases[] = {
        {"60 NM at 120 kt", 60, 120, seconds(1800)},
        {"standing still", 60, 0, seconds(0)},
        {"negative ground speed", 60, -90, seconds(0)},
        {"nothing to fly", 0, 120, seconds(0)},
        {"negative distance", -5, 120, seconds(0)},
        {"distance not a number", kNaN, 120, seconds(0)},
        {"speed not a number", 60, kNaN, seconds(0)},
        {"112.5 s rounds half away from zero", 4, 128, seconds(113)},
        {"a crawl over a huge distance saturates", 1e300, 1, seconds(std::numeric_limits<seconds::rep>::max())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Nav::calculateEte(c.distanceNm, c.groundSpeedKt), c.expected);
    }
}

TEST(NavigationCalculationsTest, WithinWaypoint)
{
    const LatLng waypoint{45, 7};
    EXPECT_TRUE(Nav::isWithinWaypoint(waypoint, waypoint));
    // 0.49 and 0.51 NM bracket the 0.5 NM radius; the offset runs along the meridian, so it is the
    // whole distance.
    EXPECT_TRUE(Nav::isWithinWaypoint({45 + degreesForNm(0.49), 7}, waypoint));
    EXPECT_FALSE(Nav::isWithinWaypoint({45 + degreesForNm(0.51), 7}, waypoint));
    EXPECT_FALSE(Nav::isWithinWaypoint({kNaN, 7}, waypoint));
}

TEST(NavigationCalculationsTest, LegStatus)
{
    // Eastbound along the equator, legs of 60.04 NM: leg i runs from longitude i to i + 1.
    const std::vector<LatLng> route = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
    // Doubles back: leg 1 returns from (0, 1) towards (0.1, 0), close north of leg 0.
    const std::vector<LatLng> zigzag = {{0, 0}, {0, 1}, {0.1, 0}, {0.1, -1}};
    // One point makes no leg, yet the leg index is 0 and arrival still depends on the radius.
    const std::vector<LatLng> single = {{10, 10}};
    // East one degree, then north one degree.
    const std::vector<LatLng> corner = {{0, 0}, {0, 1}, {1, 1}};

    struct Case {
        const char* name;
        LatLng position;
        std::vector<LatLng> points;
        int currentLeg;
        // In the order arrived, leg index, off route.
        LegStatus expected;
    };
    // Arrival at the last point comes first, whatever the current leg. Next, being within 0.5 NM
    // of the current leg's end moves on by one. Otherwise the nearest leg from the current one
    // onwards is taken: at (0.09, 0.5) on the zigzag, leg 0 is 5.4 NM away and leg 1 about 2.4 NM,
    // so leg 1 wins. The off-route limit lies between the 4 and 6 NM rows. On the corner, leg 0's
    // circle is 3 degrees away and leg 1's only about 0.2.
    const Case cases[] = {
        {"empty route", {0, 0}, {}, 0, {false, -1, false}},
        {"single point far away", {0, 0}, single, 0, {false, 0, false}},
        {"single point within 0.5 NM", {10 + degreesForNm(0.4), 10}, single, 0, {true, 0, false}},
        {"0.4 NM from the last point", {0, 3 - degreesForNm(0.4)}, route, 0, {true, 2, false}},
        {"0.4 NM from the last point, abeam", {degreesForNm(0.4), 3}, route, 2, {true, 2, false}},
        {"0.5 NM short of the current leg's end advances", {0, 1 - degreesForNm(0.5 - 1e-9)}, route, 0,
            {false, 1, false}},
        {"0.51 NM short of the current leg's end stays", {0, 1 - degreesForNm(0.51)}, route, 0, {false, 0, false}},
        {"on course mid-leg", {0.01, 0.5}, route, 0, {false, 0, false}},
        {"4 NM abeam is still on route", {degreesForNm(4), 1.5}, route, 1, {false, 1, false}},
        {"6 NM abeam every leg is off route", {degreesForNm(6), 1.5}, route, 0, {false, 1, true}},
        {"6 NM south of the second leg is off route", {-degreesForNm(6), 1.5}, route, 1, {false, 1, true}},
        {"skips ahead to the leg it is flying", {0.01, 2.5}, route, 0, {false, 2, false}},
        {"never moves backwards", {0.01, 0.5}, route, 2, {false, 2, false}},
        {"index past the last leg is clamped", {0.01, 2.5}, route, 10, {false, 2, false}},
        {"negative index is clamped", {0.01, 0.5}, route, -3, {false, 0, false}},
        {"nearest qualifying leg wins", {0.09, 0.5}, zigzag, 0, {false, 1, false}},
        {"far north of the first leg", {5, 0.5}, route, 0, {false, 0, true}},
        // Past the end of both legs: the leg whose great circle passes nearest is taken.
        {"no leg abeam: the nearest great circle", {3, 1.2}, corner, 0, {false, 1, true}},
        {"position not a number stays put", {kNaN, kNaN}, route, 1, {false, 1, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LegStatus status = Nav::determineLegStatus(c.position, c.points, c.currentLeg);
        EXPECT_EQ(status.arrived, c.expected.arrived);
        EXPECT_EQ(status.legIndex, c.expected.legIndex);
        EXPECT_EQ(status.offRoute, c.expected.offRoute);
    }
}

} // namespace qm
