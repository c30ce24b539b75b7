#include "platform/map/shape_layer_cache.h"

#include "platform/map/polygon_layer.h"
#include "platform/map/turning_composite.h"

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qm {
namespace {

// The map's workers, every one of them held until let go: what is asked of them meanwhile waits
// in their queue.
class HeldWorkers {
public:
    HeldWorkers() : m_count(ShapeLayerCache::workers().maxThreadCount())
    {
        for (int i = 0; i < m_count; ++i) {
            hold();
        }
        m_holding.acquire(m_count);
    }
    ~HeldWorkers()
    {
        m_release.release(m_count);
        ShapeLayerCache::workers().waitForDone();
    }
    // Queues one more hold: the worker that takes it stays there.
    void hold()
    {
        ShapeLayerCache::workers().start([this] {
            m_holding.release();
            m_release.acquire();
        });
    }
    // Lets one go; true once the worker that took the last hold queued is held there.
    void letOneGo() { m_release.release(); }
    bool lastHoldTaken() { return m_holding.tryAcquire(1, 10'000); }

private:
    QSemaphore m_holding;
    QSemaphore m_release;
    int m_count;
};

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

} // namespace
} // namespace qm
