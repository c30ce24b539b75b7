/*
 * Checks the camera's arithmetic by round trips and by positions that can be worked out by hand.
 * Geographic positions go through the Web Mercator projection to world pixels, 256 across at zoom
 * 0 and doubling with each level, and from there through centre and rotation to the screen.
 * Operations such as withRotation and zoomedAround return a new camera, so each test can compare
 * the result with the camera it started from. Angular comparisons allow 1e-9 degrees, pixel
 * comparisons 1e-6.
 */
#include "platform/map/map_camera.h"
#include "platform/map/web_mercator.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(MapCameraTest, ProjectionRoundTripsWithinANanodegree)
{
    // Besides ordinary places, these cover both sides of the date line and latitudes just inside
    // Web Mercator's limit of about 85.05 degrees.
    const LatLng positions[] = {{0, 0}, {39.8283, -98.5795}, {-33.9, 151.2}, {85.0, 179.999999}, {-85.0, -180.0}, {47.45, -122.31}};
    const double zooms[] = {0.0, 3.0, 6.37, 12.5, 18.0};
    for (const LatLng& p : positions) {
        for (const double zoom : zooms) {
            const LatLng back = WebMercator::unproject(WebMercator::project(p, zoom), zoom);
            EXPECT_NEAR(back.latitude, p.latitude, 1e-9) << zoom;
            EXPECT_NEAR(back.longitude, p.longitude, 1e-9) << zoom;
            // And through the screen of a turned camera.
            const MapCamera camera({p.latitude + 0.01, p.longitude - 0.01}, zoom + 0.0, 37.0, QSizeF(800, 600));
            // The camera's centre lies 0.01 degrees off in both directions. At zoom 18 that is
            // about 1864 pixels in longitude alone, so the conversion must also hold well outside
            // the 800 by 600 screen.
            const LatLng viaScreen = camera.screenToLatLng(camera.latLngToScreen(p));
            EXPECT_NEAR(viaScreen.latitude, p.latitude, 1e-9) << zoom;
            // Compared modulo a full turn, since -180 and 180 are the same meridian and the way
            // through the screen may give either.
            EXPECT_NEAR(WebMercator::wrapLongitude(viaScreen.longitude - p.longitude), 0.0, 1e-9) << zoom;
        }
    }
}

TEST(MapCameraTest, RotationTurnsTheMapClockwise)
{
    const LatLng centre{40.0, -100.0};
    const LatLng east{40.0, -99.0};
    const LatLng north{41.0, -100.0};
    const MapCamera northUp(centre, 8, 0, QSizeF(400, 400));
    // At zoom 8 the world is 65536 pixels wide, about 182 to a degree, which puts this point near
    // x = 382 with the centre at 200.
    EXPECT_GT(northUp.latLngToScreen(east).x(), 200.0);
    EXPECT_NEAR(northUp.latLngToScreen(east).y(), 200.0, 1e-6);

    // A track of 090 shown up: the camera turns by -90, so east is straight above the centre.
    const MapCamera trackUp = northUp.withRotation(-90.0);
    EXPECT_NEAR(trackUp.latLngToScreen(east).x(), 200.0, 1e-6);
    EXPECT_LT(trackUp.latLngToScreen(east).y(), 200.0);
    // And north points left.
    EXPECT_LT(trackUp.latLngToScreen(north).x(), 200.0);
    EXPECT_NEAR(trackUp.latLngToScreen(north).y(), 200.0, 1e-6);
    // Angles are brought to their equivalent within half a turn: 270 becomes 270 - 360 = -90.
    EXPECT_DOUBLE_EQ(MapCamera(centre, 8, 270.0, QSizeF(10, 10)).rotation(), -90.0);

    // Turning around a focus keeps the position under it.
    const QPointF focus(300, 120);
    const LatLng under = northUp.screenToLatLng(focus);
    const LatLng after = northUp.rotatedAround(focus, 45.0).screenToLatLng(focus);
    EXPECT_NEAR(after.latitude, under.latitude, 1e-9);
    EXPECT_NEAR(after.longitude, under.longitude, 1e-9);
}

TEST(MapCameraTest, ZoomAroundAPointKeepsThatPointStill)
{
    const MapCamera camera({47.0, -122.0}, 9.3, 20.0, QSizeF(640, 480));
    // Away from the screen's centre at (320, 240), so the camera's centre has to shift for the
    // position under the focus to stay.
    const QPointF focus(100, 400);
    const LatLng under = camera.screenToLatLng(focus);
    const MapCamera zoomed = camera.zoomedAround(focus, 11.7);
    EXPECT_DOUBLE_EQ(zoomed.zoom(), 11.7);
    EXPECT_NEAR(zoomed.screenToLatLng(focus).latitude, under.latitude, 1e-9);
    EXPECT_NEAR(zoomed.screenToLatLng(focus).longitude, under.longitude, 1e-9);
}

TEST(MapCameraTest, FitShowsTheWholeBoundsAndNoMore)
{
    struct Case {
        LatLngBounds bounds;
        double rotation;
        QMarginsF padding;
    };
    const Case cases[] = {
        {{30.0, -110.0, 45.0, -80.0}, 0.0, {}},
        {{30.0, -110.0, 45.0, -80.0}, 30.0, {40, 20, 10, 60}},
        {LatLngBounds::fromPoints({{21.3, -157.9}, {-17.5, 177.4}}), 0.0, {16, 16, 16, 16}}, // across the date line
    };
    const QSizeF size(800, 600);
    for (const Case& c : cases) {
        const MapCamera camera = MapCamera::fit(c.bounds, c.padding, size, c.rotation, 3, 18);
        // QMarginsF takes left, top, right, bottom, so {40, 20, 10, 60} leaves the area from (40,
        // 20) to (790, 540).
        const QRectF allowed(QPointF(c.padding.left(), c.padding.top()),
            QPointF(size.width() - c.padding.right(), size.height() - c.padding.bottom()));
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        // All four corners are needed: once the map is turned, any of them may be the outermost on
        // a side.
        for (const LatLng& corner : {LatLng{c.bounds.north, c.bounds.west}, LatLng{c.bounds.north, c.bounds.east},
                 LatLng{c.bounds.south, c.bounds.west}, LatLng{c.bounds.south, c.bounds.east}}) {
            const QPointF p = camera.latLngToScreen(corner);
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        EXPECT_GE(left, allowed.left() - 1e-6);
        EXPECT_LE(right, allowed.right() + 1e-6);
        EXPECT_GE(top, allowed.top() - 1e-6);
        EXPECT_LE(bottom, allowed.bottom() + 1e-6);
        // Tight on one axis.
        EXPECT_TRUE(std::abs((right - left) - allowed.width()) < 1e-6 || std::abs((bottom - top) - allowed.height()) < 1e-6);
    }
    // A single point gets the highest zoom; a world-sized box the lowest.
    EXPECT_DOUBLE_EQ(MapCamera::fit({47, -122, 47, -122}, {}, size, 0, 3, 18).zoom(), 18.0);
    // The world is 2048 pixels wide at zoom 3 and does not fit into 800, so the lower zoom limit
    // wins over showing the whole box.
    EXPECT_DOUBLE_EQ(MapCamera::fit({-80, -180, 80, 180}, {}, size, 0, 3, 18).zoom(), 3.0);
}

TEST(MapCameraTest, VisibleBoundsAcrossTheDateLineKeepEastBeyond180)
{
    const MapCamera camera({0.0, 179.0}, 5, 0, QSizeF(512, 512));
    const LatLngBounds b = camera.visibleBounds();
    EXPECT_LT(b.west, 179.0);
    EXPECT_GT(b.east, 180.0);
    // The world is 256 * 32 = 8192 pixels wide at zoom 5, so 512 pixels span 22.5 degrees, from
    // 167.75 to 190.25. Wrapping east to -169.75 would make this difference negative.
    EXPECT_NEAR(b.east - b.west, 512.0 / (256.0 * 32.0) * 360.0, 1e-9);
}

} // namespace
} // namespace qm
