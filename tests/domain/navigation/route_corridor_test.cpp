#include "domain/navigation/route_corridor.h"
#include "domain/flight_plan/route_drag_hit_tester.h"
#include "domain/navigation/navigation_calculations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qm {

TEST(RouteCorridorTest, BoxWidensWithLatitude)
{
    const LatLngBounds atEquator = RouteCorridor({{0, 0}}, 25).boundingBox();
    EXPECT_NEAR(atEquator.north, 25.0 / 60, 1e-9);
    EXPECT_NEAR(atEquator.east, 25.0 / 60, 1e-9);
    const LatLngBounds at60 = RouteCorridor({{60, 10}}, 25).boundingBox();
    EXPECT_NEAR(at60.east - 10, 2 * 25.0 / 60, 1e-9);
    EXPECT_NEAR(at60.north - 60, 25.0 / 60, 1e-9);
    EXPECT_EQ(RouteCorridor({{90, 0}}, 5).boundingBox().east, 360.0);

    const RouteCorridor empty({}, 25);
    EXPECT_EQ(empty.boundingBox(), LatLngBounds{});
    EXPECT_EQ(empty.midpoint(), LatLng{});

    const RouteCorridor route({{39, -105}, {40, -104}}, 6);
    EXPECT_EQ(route.midpoint(), (LatLng{39.5, -104.5}));
    EXPECT_TRUE(route.containsPoint({40.1, -104}));
    EXPECT_TRUE(route.containsPoint({40.1, -105.1})); // the box, not the line
    EXPECT_FALSE(route.containsPoint({40.2, -104}));
}

namespace {

constexpr double kCorridorTestRad = std::numbers::pi / 180.0;

// The point `distanceNm` from `from` on the initial bearing, on the sphere the navigation
// calculations use.
LatLng corridorTestDestination(LatLng from, double bearingDeg, double distanceNm)
{
    const double d = distanceNm / NavigationCalculations::earthRadiusNm;
    const double la = from.latitude * kCorridorTestRad;
    const double th = bearingDeg * kCorridorTestRad;
    const double la2 = std::asin(std::sin(la) * std::cos(d) + std::cos(la) * std::sin(d) * std::cos(th));
    const double lo2 = from.longitude * kCorridorTestRad
        + std::atan2(std::sin(th) * std::sin(d) * std::cos(la), std::cos(d) - std::sin(la) * std::sin(la2));
    double lon = lo2 / kCorridorTestRad;
    lon = std::remainder(lon, 360.0);
    return {la2 / kCorridorTestRad, lon};
}

bool corridorTestHolds(const LatLngBounds& box, LatLng p)
{
    return p.latitude >= box.south && p.latitude <= box.north
        && ((p.longitude >= box.west && p.longitude <= box.east) || (p.longitude + 360 >= box.west && p.longitude + 360 <= box.east));
}

} // namespace

// Every point abeam a leg at the corridor's width lies in that leg's box, wherever the great
// circle bows: long legs across the latitudes, a leg over the date line, one near the pole.
TEST(RouteCorridorTest, EachLegBoxHoldsItsWholeCorridor)
{
    struct Leg {
        const char* name;
        LatLng from;
        LatLng to;
    };
    const std::vector<Leg> legs = {
        {"short diagonal", {39.0, -105.0}, {39.3, -104.6}},
        {"600 NM along 50N", {50.0, -120.0}, {50.0, -104.0}},
        {"north to south", {45.0, -100.0}, {35.0, -100.5}},
        {"across the date line", {10.0, 179.5}, {10.5, -179.0}},
        {"near the pole", {84.0, 0.0}, {84.0, 90.0}},
    };
    const double width = 4.0;
    for (const Leg& leg : legs) {
        const std::vector<LatLngBounds> boxes = RouteCorridor({leg.from, leg.to}, width).legBoxes();
        ASSERT_EQ(boxes.size(), 1u) << leg.name;
        const double length = NavigationCalculations::calculateDistanceNm(leg.from, leg.to);
        for (int k = 0; k <= 20; ++k) {
            // The foot on the leg, then out at the width square to the track either side.
            const double along = length * k / 20.0;
            const LatLng foot = along < length ? corridorTestDestination(leg.from, NavigationCalculations::calculateBearingDegrees(leg.from, leg.to), along) : leg.to;
            const double track = along < length ? NavigationCalculations::calculateBearingDegrees(foot, leg.to)
                                                : NavigationCalculations::calculateBearingDegrees(leg.from, leg.to);
            for (double side : {-90.0, 90.0}) {
                const LatLng abeam = corridorTestDestination(foot, track + side, width * 0.999);
                EXPECT_TRUE(corridorTestHolds(boxes[0], abeam))
                    << leg.name << " at " << along << " NM, " << abeam.latitude << "," << abeam.longitude;
            }
        }
    }
    EXPECT_TRUE(RouteCorridor({{39, -105}}, 4).legBoxes().empty());
}

// A dog-leg's corner, far from both legs, is in the route's box but in no leg's.
TEST(RouteCorridorTest, LegBoxesLeaveOutTheDogLegCorner)
{
    const RouteCorridor dogLeg({{40.0, -105.0}, {40.0, -104.0}, {41.0, -104.0}}, 4);
    const LatLng corner{40.8, -104.8};
    EXPECT_TRUE(dogLeg.containsPoint(corner));
    const std::vector<LatLngBounds> boxes = dogLeg.legBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const LatLngBounds& box : boxes) {
        EXPECT_FALSE(corridorTestHolds(box, corner));
    }
    // Each box is its own leg's, a little over 4 NM wide on every side.
    EXPECT_NEAR(boxes[0].south, 40.0 - 5.0 / 60, 0.02);
    EXPECT_LT(boxes[0].north, 40.1);
    EXPECT_GT(boxes[1].west, -104.15);
}

TEST(RouteDragHitTest, FindsSegmentWithinTwentyPixels)
{
    const std::vector<QPointF> line{{0, 0}, {100, 0}, {100, 100}};
    EXPECT_FALSE(findNearestSegment({0, 0}, {{0, 0}}).has_value());
    EXPECT_EQ(findNearestSegment({50, 20}, line), SegmentHitResult{0});
    EXPECT_FALSE(findNearestSegment({50, 20.5}, line).has_value());
    EXPECT_EQ(findNearestSegment({110, 50}, line), SegmentHitResult{1});
    // Equidistant from both segments at the corner: the first wins.
    EXPECT_EQ(findNearestSegment({110, -10}, line), SegmentHitResult{0});
    // A zero-length segment measures to its point.
    EXPECT_EQ(findNearestSegment({5, 5}, {{0, 0}, {0, 0}}), SegmentHitResult{0});
}

} // namespace qm
