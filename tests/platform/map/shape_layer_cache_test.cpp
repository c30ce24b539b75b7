#include "map_view_test_fixture.h"

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qm {
namespace {

TEST(ShapeLayerCacheTest, AShapesPictureAskedForFirstWaitsBehindTheTurningPictureOfAMovingFrame)
{
    // The shapes' picture for a frame at rest is asked for, then the turning picture a gesture's
    // frames draw from: a free worker makes the turning one first, though it came second.
    MapPolygon area;
    area.points = {{-2, -2}, {-2, 2}, {-3, 0}};
    area.fillColor = Qt::green;
    const std::vector<std::shared_ptr<const MapLayer>> layers{
        std::make_shared<PolygonLayer>(QStringLiteral("area"), std::vector<MapPolygon>{area})};
    const MapCamera camera({0, 0}, 5, 0, QSizeF(256, 256));
    const MapPaintContext context{camera, QRectF(-128, -128, 256, 256), 1.0, nullptr, false};
    ShapeLayerCache shapes;
    TurningComposite turning;
    {
        HeldWorkers held;
        QImage frame(256, 256, QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::transparent);
        {
            QPainter painter(&frame);
            painter.setTransform(camera.localToScreenTransform());
            shapes.paint(painter, context, layers, 0);
        }
        ASSERT_TRUE(shapes.preparing());
        turning.prepare(context, layers, {0}, Qt::black);
        ASSERT_TRUE(turning.preparing());
        // Behind the turning picture, a hold: the worker let go takes the turning picture, then
        // that hold, and nothing more.
        held.hold();
        held.letOneGo();
        ASSERT_TRUE(held.lastHoldTaken());
        EXPECT_FALSE(turning.preparing()) << "the turning picture was made first";
        EXPECT_TRUE(shapes.preparing()) << "the shapes' picture waits behind it";
    }
    shapes.waitForPictures();
    EXPECT_EQ(shapes.renders(), 1);
    EXPECT_EQ(turning.renders(), 1);
}

// A frame of `layers` for `camera` at `ratio`, through `cache`, or drawn straight without one.
QImage frameFor(const MapCamera& camera, qreal ratio, const std::vector<std::shared_ptr<const MapLayer>>& layers, ShapeLayerCache* cache)
{
    const QSizeF size = camera.size();
    QImage frame(static_cast<int>(std::ceil(size.width() * ratio)), static_cast<int>(std::ceil(size.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    frame.fill(kBackground);
    QPainter painter(&frame);
    painter.setTransform(camera.localToScreenTransform());
    const MapPaintContext context{camera, QRectF(camera.screenToLocal({0, 0}), size), ratio, nullptr, false};
    if (cache) {
        cache->paint(painter, context, layers, 0);
    } else {
        for (const auto& layer : layers) {
            painter.save();
            layer->paint(painter, context);
            painter.restore();
        }
    }
    return frame;
}

bool redOrGreen(const QColor& c) { return near(c, kRed) || near(c, kGreen); }

TEST(ShapeLayerCacheTest, AFrameAtRestPutsThePictureWhereADirectDrawingPutsTheShapes)
{
    // The picture, made on a worker, drawn for the camera it was made for and moved by pans
    // within its margin, at one device pixel a logical one and at 125 %: every pixel of a
    // drawing made straight finds its colour within a pixel in the frame.
    const std::vector<std::shared_ptr<MapLayer>> shapes = pictureShapes();
    const std::vector<std::shared_ptr<const MapLayer>> layers(shapes.begin(), shapes.end());
    for (const qreal ratio : {1.0, 1.25}) {
        SCOPED_TRACE(testing::Message() << "at " << ratio * 100 << " %");
        const MapCamera start({0, 0}, 5, 0, QSizeF(400, 300));
        ShapeLayerCache cache;
        frameFor(start, ratio, layers, &cache); // drawn straight, this once, while the picture is made
        cache.waitForPictures();
        for (const QPointF pan : {QPointF(0, 0), QPointF(37, -12), QPointF(-101, 64)}) {
            SCOPED_TRACE(testing::Message() << "a pan by " << pan.x() << "," << pan.y());
            const MapCamera camera = start.panned(pan);
            const QImage drawn = frameFor(camera, ratio, layers, &cache);
            const PixelMatch match = matchWithinAPixel(drawn, frameFor(camera, ratio, layers, nullptr), redOrGreen);
            EXPECT_GT(match.counted, 1000) << "the shapes are in view";
            // At 125 % the picture moves by whole device pixels, the shapes by fractions of one:
            // an antialiased edge pixel or two may differ, nothing more.
            EXPECT_LE(match.differing, ratio == 1.0 ? 0 : 4);
            cache.waitForPictures(); // one made ahead of the pan is left to finish
        }
        EXPECT_EQ(cache.straightDraws(), 1) << "the later frames came from the picture";
    }
}

TEST(ShapeLayerCacheTest, AFrameAtRestPastThePicturePutsWhatItHoldsWhereADirectDrawingPutsIt)
{
    // A pan of 400 pixels, past the picture's margin of 256: until the picture for the view is
    // in, the part of the view the old one holds (the 256 pixels the pan brought in from its
    // left edge) shows it moved alike.
    // West of the centre, where the view comes to lie over the picture's left edge.
    MapPolyline line;
    line.points = {{-5, -15}, {5, -12}};
    line.color = kRed;
    line.width = 5;
    MapPolygon band;
    band.points = {{-3, -18}, {3, -18}, {0, -10}};
    band.fillColor = kGreen;
    const std::vector<std::shared_ptr<const MapLayer>> layers{
        std::make_shared<PolygonLayer>(QStringLiteral("band"), std::vector<MapPolygon>{band}),
        std::make_shared<PolylineLayer>(QStringLiteral("line"), std::vector<MapPolyline>{line})};
    for (const qreal ratio : {1.0, 1.25}) {
        SCOPED_TRACE(testing::Message() << "at " << ratio * 100 << " %");
        const MapCamera start({0, 0}, 5, 0, QSizeF(400, 300));
        ShapeLayerCache cache;
        frameFor(start, ratio, layers, &cache);
        cache.waitForPictures();
        const MapCamera camera = start.panned({400, 0});
        const QImage drawn = frameFor(camera, ratio, layers, &cache);
        EXPECT_EQ(cache.straightDraws(), 1) << "drawn from the picture there is";
        const int from = static_cast<int>(std::ceil((400 - ShapeLayerCache::margin + 6) * ratio));
        const QRect held(from, 0, drawn.width() - from, drawn.height());
        const PixelMatch match = matchWithinAPixel(drawn.copy(held), frameFor(camera, ratio, layers, nullptr).copy(held), redOrGreen);
        EXPECT_GT(match.counted, 500) << "the shapes are in the part it holds";
        EXPECT_LE(match.differing, ratio == 1.0 ? 0 : 4);
        cache.waitForPictures();
    }
}

} // namespace
} // namespace qm
