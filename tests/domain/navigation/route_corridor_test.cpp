#include "domain/navigation/route_corridor.h"
#include "domain/flight_plan/route_drag_hit_tester.h"

#include <gtest/gtest.h>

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
