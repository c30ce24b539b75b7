/*
 * Tests the two map layers of a route: one draws its legs and markers, the other lets a leg be
 * dragged to insert a point. The drag tests play the map's part: they offer a press with
 * pointerWatched(), feed moves until the layer takes the drag over, then release or cancel, and
 * read what the callbacks recorded. The drawing tests check the chosen lines, styles and marker
 * states without painting. The last test paints frames to check that lines copied from a kept
 * picture match lines stroked for the same camera.
 */
#include "presentation/flight_plan/flight_route_layer.h"
#include "presentation/flight_plan/route_drag_layer.h"

#include "platform/map/map_camera.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// A north-up camera over the equator: at zoom 10 one screen pixel is a fixed step of longitude.
MapCamera layerCamera()
{
    return MapCamera({0.0, 0.0}, 10, 0, QSizeF(800, 600));
}

Waypoint layerPoint(const QString& id, LatLng at, WaypointType type = WaypointType::fix)
{
    Waypoint w;
    w.type = type;
    w.identifier = id;
    w.location = at;
    return w;
}

class RouteDragLayerTest : public ::testing::Test {
protected:
    // The callbacks write to lists declared after m_layer, so the layer is first used in the body,
    // when all members exist.
    RouteDragLayerTest()
        : m_layer([this](bool dragging) { m_states.push_back(dragging); },
                  [this](LatLng at, int index) { m_drops.push_back({at, index}); })
    {
        // Two legs along the screen's horizontal middle: x from 200 to 400 to 600 at y 300.
        m_layer.setRoutePoints({m_camera.screenToLatLng({200, 300}), m_camera.screenToLatLng({400, 300}), m_camera.screenToLatLng({600, 300})});
    }
    // Screen point and position come from the same camera, so the two agree in the event.
    MapPointerEvent at(QPointF screen) const { return {screen, m_camera.screenToLatLng(screen), m_camera}; }

    MapCamera m_camera = layerCamera();
    RouteDragLayer m_layer;
    std::vector<bool> m_states;
    std::vector<std::pair<LatLng, int>> m_drops;
};

TEST_F(RouteDragLayerTest, APressWithinTwentyPixelsOfALegIsWatched)
{
    // The limit is inclusive: 20 pixels below the first leg is watched, 20.1 is not.
    EXPECT_TRUE(m_layer.pointerWatched(at({300, 320})));
    EXPECT_EQ(m_layer.pendingSegment(), 0);
    // Ends the first watch so that the next press starts with no pending segment.
    m_layer.watchEnded();
    EXPECT_FALSE(m_layer.pointerWatched(at({300, 320.1})));
    EXPECT_EQ(m_layer.pendingSegment(), -1);
    EXPECT_TRUE(m_layer.pointerWatched(at({500, 290})));
    EXPECT_EQ(m_layer.pendingSegment(), 1);
}

TEST_F(RouteDragLayerTest, TheDragStartsAtTwentyPixelsAndDropsAtTheNextIndex)
{
    ASSERT_TRUE(m_layer.pointerWatched(at({300, 300})));
    // Measured from the press at y 300: 19.9 pixels do not start the drag, 20 do. True means the
    // layer has taken the pointer, and later moves go to pointerMoved().
    EXPECT_FALSE(m_layer.watchedPointerMoved(at({300, 319.9})));
    EXPECT_FALSE(m_layer.isDragging());
    EXPECT_TRUE(m_states.empty());
    EXPECT_TRUE(m_layer.watchedPointerMoved(at({300, 320})));
    EXPECT_TRUE(m_layer.isDragging());
    EXPECT_EQ(m_states, std::vector<bool>{true});
    m_layer.pointerMoved(at({310, 360}));
    m_layer.pointerReleased(at({320, 380}));
    EXPECT_FALSE(m_layer.isDragging());
    EXPECT_EQ(m_states, (std::vector<bool>{true, false}));
    ASSERT_EQ(m_drops.size(), 1U);
    // The dropped point goes between the ends of leg 0, points 0 and 1, so its index is the
    // segment plus one.
    EXPECT_EQ(m_drops[0].second, 1);
    // The place is that of the release, not of the last move.
    EXPECT_NEAR(m_drops[0].first.longitude, m_camera.screenToLatLng({320, 380}).longitude, 1e-9);

    // The last segment of a three-point route reports index 2.
    ASSERT_TRUE(m_layer.pointerWatched(at({500, 300})));
    ASSERT_TRUE(m_layer.watchedPointerMoved(at({500, 330})));
    m_layer.pointerReleased(at({500, 330}));
    EXPECT_EQ(m_drops.back().second, 2);
}

TEST_F(RouteDragLayerTest, ACancelledDragInsertsNothing)
{
    ASSERT_TRUE(m_layer.pointerWatched(at({300, 300})));
    ASSERT_TRUE(m_layer.watchedPointerMoved(at({300, 340})));
    m_layer.pointerCancelled();
    // The callback still gets false, so its listener is not left in the dragging state.
    EXPECT_EQ(m_states, (std::vector<bool>{true, false}));
    EXPECT_TRUE(m_drops.empty());
    EXPECT_FALSE(m_layer.isDragging());
    // A release without a drag only forgets the press.
    ASSERT_TRUE(m_layer.pointerWatched(at({300, 300})));
    m_layer.pointerReleased(at({300, 300}));
    EXPECT_EQ(m_layer.pendingSegment(), -1);
    EXPECT_TRUE(m_drops.empty());
}

TEST(RouteDragPreviewTest, DashesEveryThirteenPixels)
{
    // A dash of 8 pixels and a gap of 5 repeat: 0 to 8, then 13 to 21, cut off at the line's end
    // at 20.
    const auto dashes = RouteDragLayer::dashes({0, 0}, {20, 0});
    ASSERT_EQ(dashes.size(), 2U);
    EXPECT_DOUBLE_EQ(dashes[0].first.x(), 0);
    EXPECT_DOUBLE_EQ(dashes[0].second.x(), 8);
    EXPECT_DOUBLE_EQ(dashes[1].first.x(), 13);
    EXPECT_DOUBLE_EQ(dashes[1].second.x(), 20);
    // This line is about 0.7 pixels long, too short for a dash.
    EXPECT_TRUE(RouteDragLayer::dashes({0, 0}, {0.5, 0.5}).empty());
}

TEST(FlightRouteLayerTest, TrackingDrawsFlownLegsGreyAndDashedAndTheCurrentLegBright)
{
    const std::vector<Waypoint> route = {layerPoint(QStringLiteral("A"), {0, 0}), layerPoint(QStringLiteral("B"), {0, 1}),
                                         layerPoint(QStringLiteral("C"), {0, 2}), layerPoint(QStringLiteral("D"), {0, 3})};
    ActiveNavigationState navigation;
    navigation.status = ActiveNavigationStatus::tracking;
    navigation.waypoints = route;
    // Leg i joins waypoints i and i + 1. With B reached and leg 1 current, leg 0 is flown, leg 1
    // runs from B to C, and C is the next marker.
    navigation.completedWaypointIndices = {1};
    navigation.metrics.currentLegIndex = 1;
    FlightRouteLayer layer(std::nullopt, route, navigation);
    ASSERT_EQ(layer.lines().size(), 3U);
    EXPECT_EQ(layer.lines()[0].style, (LegStyle{QColor(0x64, 0x74, 0x8B), 2.0, true, 0.0}));
    EXPECT_EQ(layer.lines()[1].style, (LegStyle{QColor(0xE8, 0x79, 0xF9), 4.0, false, 1.0}));
    EXPECT_EQ(layer.lines()[2].style, (LegStyle{QColor(0xD9, 0x46, 0xEF), 3.0, false, 1.0}));
    EXPECT_EQ(layer.markerStatuses()[1], WaypointStatus::completed);
    EXPECT_EQ(layer.markerStatuses()[2], WaypointStatus::next);

    // Arrived: the one static line and future markers.
    navigation.status = ActiveNavigationStatus::arrived;
    FlightRouteLayer arrived(std::nullopt, route, navigation);
    ASSERT_EQ(arrived.lines().size(), 1U);
    EXPECT_EQ(arrived.lines()[0].points.size(), 4U);
    EXPECT_EQ(arrived.lines()[0].outline, QColor(0x70, 0x1A, 0x75));
    EXPECT_EQ(arrived.markerStatuses()[1], WaypointStatus::future);
}

TEST(FlightRouteLayerTest, TheEditingRouteWinsEvenWhenEmpty)
{
    FlightPlan plan;
    plan.waypoints = {layerPoint(QStringLiteral("A"), {0, 0}), layerPoint(QStringLiteral("B"), {0, 1})};
    // Without an editing route the plan's waypoints are used. An empty editing route is still a
    // route and hides them, which is why the argument is optional.
    EXPECT_EQ(FlightRouteLayer(plan, std::nullopt, std::nullopt).route().size(), 2U);
    const FlightRouteLayer empty(plan, std::vector<Waypoint>{}, std::nullopt);
    EXPECT_TRUE(empty.route().empty());
    EXPECT_TRUE(empty.markers().empty());
    const FlightRouteLayer single(std::nullopt, std::vector<Waypoint>{layerPoint(QStringLiteral("A"), {0, 0})}, std::nullopt);
    EXPECT_TRUE(single.lines().empty());
    EXPECT_EQ(single.markers().size(), 1U);
    EXPECT_FALSE(single.takesTaps()) << "a tap on a waypoint reaches the map";
}

// The layer drawn into a frame of the camera, its lines through their picture.
QImage routeFrame(const FlightRouteLayer& layer, const MapCamera& camera, bool moving)
{
    QImage image(camera.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x1E, 0x29, 0x3B));
    QPainter painter(&image);
    const QSizeF size = camera.size();
    // In a turned view the visible area is a tilted rectangle in local coordinates, so the area to
    // paint is the box around its four corners.
    const QPolygonF corners{camera.screenToLocal({0, 0}), camera.screenToLocal({size.width(), 0}),
        camera.screenToLocal({size.width(), size.height()}), camera.screenToLocal({0, size.height()})};
    painter.setTransform(camera.localToScreenTransform());
    layer.paint(painter, MapPaintContext{camera, corners.boundingRect(), 1.0, nullptr, moving});
    return image;
}

// The largest difference in one colour channel: (30, 41, 59) and (33, 41, 50) give 9.
int channelGap(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

TEST(FlightRouteLayerTest, LinesDrawnFromTheirPictureLandWhereStrokedLinesDo)
{
    const MapCamera rest = layerCamera();
    std::vector<Waypoint> route;
    for (const QPointF at : {QPointF(120, 480), QPointF(300, 150), QPointF(520, 420), QPointF(700, 90)}) {
        route.push_back(layerPoint(QStringLiteral("P%1").arg(route.size()), rest.screenToLatLng(at)));
    }
    ActiveNavigationState navigation;
    navigation.status = ActiveNavigationStatus::tracking;
    navigation.waypoints = route;
    navigation.completedWaypointIndices = {1};
    navigation.metrics.currentLegIndex = 1;
    const FlightRouteLayer layer(std::nullopt, route, navigation); // a flown leg dashed, the current one bright
    struct Step {
        const char* what;
        MapCamera camera;
        bool moving;
        bool exact; // whole pixels: the same pixels as stroked, but for blending's rounding
        int pictures; // made so far
    };
    // One layer passes through the steps in this order, so the counts add up: the pans and the
    // pinch reuse the first picture, the rest after the pinch makes the second, and turning makes
    // none.
    const Step steps[] = {
        {"at rest", rest, false, true, 1},
        {"a pan of whole pixels", rest.panned({37, -21}), true, true, 1},
        {"a pan between pixels", rest.panned({12.5, 3.25}), true, false, 1},
        {"a pinch", rest.zoomedAround({500, 200}, 10.2), true, false, 1},
        {"at rest after the pinch", rest.zoomedAround({500, 200}, 10.2), false, true, 2},
        // Stroked straight; its turned markers are sampled nearest, pixels on a boundary aside.
        {"turning", rest.withRotation(25), true, false, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const QImage drawn = routeFrame(layer, step.camera, step.moving);
        EXPECT_EQ(layer.linesPictures(), step.pictures);
        // The lines stroked for this very camera: a new layer at rest draws its picture for it
        // and copies it as it is.
        const FlightRouteLayer stroked(std::nullopt, route, navigation);
        const QImage expected = routeFrame(stroked, step.camera, false);
        EXPECT_EQ(stroked.linesPictures(), 1);
        int lit = 0;
        int differing = 0;
        const QRgb background = QColor(0x1E, 0x29, 0x3B).rgb();
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb want = expected.pixel(x, y);
                // Counts route pixels, those that stand out clearly from the background.
                lit += channelGap(want, background) > 40 ? 1 : 0;
                // A gap of 3 allows for rounding. Inexact steps may also match a neighbour one
                // pixel away with a gap up to 40, since a moved or scaled picture blurs its edges.
                bool matched = channelGap(drawn.pixel(x, y), want) <= 3;
                for (int dy = -1; dy <= 1 && !matched && !step.exact; ++dy) {
                    for (int dx = -1; dx <= 1 && !matched; ++dx) {
                        matched = drawn.rect().contains(x + dx, y + dy) && channelGap(drawn.pixel(x + dx, y + dy), want) <= 40;
                    }
                }
                differing += matched ? 0 : 1;
            }
        }
        // Two empty frames would match as well, so enough lit pixels are required.
        EXPECT_GT(lit, 2000) << "the route is in view";
        if (step.exact) {
            EXPECT_EQ(differing, 0);
        } else {
            // A picture moved by a fraction of a pixel or scaled keeps its edges within a pixel.
            EXPECT_LT(differing, lit / 20);
        }
    }
}

} // namespace
} // namespace qm
