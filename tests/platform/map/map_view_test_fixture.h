#pragma once

// What the map view tests share: tiles served in colours, pixel comparisons and the fixture with
// a view over a fake tile server.

#include "core/utils/clock.h"
#include "platform/map/map_view.h"
#include "platform/map/marker_layer.h"
#include "platform/map/polygon_layer.h"
#include "platform/map/polyline_layer.h"
#include "platform/map/shape_layer_cache.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_loader.h"
#include "platform/map/tile_network.h"
#include "platform/map/tile_painter.h"
#include "platform/map/tile_range.h"
#include "platform/map/turned_picture.h"
#include "platform/map/turning_composite.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <QBuffer>
#include <QPainter>
#include <QLineF>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>

namespace qm {
namespace {

using test::FakeHttpServer;
using test::waitUntil;

const QColor kRed(220, 30, 30);
const QColor kGreen(30, 200, 60);
const QColor kBlue(20, 40, 230);
const QColor kBackground = QColor::fromRgba(0xFF1E293B);

inline QByteArray png(const QColor& color, int size = 256)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline FakeHttpServer::Response pngResponse(const QColor& color)
{
    FakeHttpServer::Response response;
    response.body = png(color);
    return response;
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// How many of the `counted` pixels of `expected` find their colour nowhere within a pixel of
// their place in `drawn` (nearest sampling of a scaled or turned picture moves edges by that).
struct PixelMatch {
    int counted = 0;
    int differing = 0;
};
inline PixelMatch matchWithinAPixel(const QImage& drawn, const QImage& expected, const std::function<bool(const QColor&)>& counted)
{
    PixelMatch match;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QColor want = expected.pixelColor(x, y);
            match.counted += counted(want) ? 1 : 0;
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy) {
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const QPoint at(x + dx, y + dy);
                    matched = drawn.rect().contains(at) && near(drawn.pixelColor(at), want, 40);
                }
            }
            match.differing += matched ? 0 : 1;
        }
    }
    return match;
}

// "/tiles/z/x/y.png" -> {z, x, y}
inline TileCoordinates tileOf(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    return {parts[2].toInt(), parts[3].toInt(), QString(parts[4]).remove(QStringLiteral(".png")).toInt()};
}

// Counts the repaints asked of a widget.
struct UpdateCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::UpdateRequest ? 1 : 0;
        return false;
    }
};

class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    std::unique_ptr<MapView> makeView(LatLng centre, double zoom, QSize size = {512, 512}, Clock* clock = nullptr)
    {
        MapOptions options;
        options.initialCenter = centre;
        options.initialZoom = zoom;
        options.minZoom = 0;
        options.maxZoom = 18;
        // Without double-click zoom a tap is reported at once.
        options.gestures = MapGestureSets::all() & ~MapGestures(MapGesture::doubleTapZoom) & ~MapGestures(MapGesture::fling);
        auto view = std::make_unique<MapView>(options, nullptr, network, cache, clock ? *clock : Clock::system());
        view->resize(size);
        view->show();
        return view;
    }

    std::shared_ptr<TileLayer> tiles(TileLayerOptions options = {})
    {
        options.preloadMargin = 0;
        return TileLayer::fromUrlTemplate(QStringLiteral("base"), server.baseUrl() + QStringLiteral("/tiles/{z}/{x}/{y}.png"), options);
    }

    bool settle(MapView& view)
    {
        return waitUntil([&] { return view.tileLoader().pendingCount() == 0 && network.runningCount() == 0; });
    }
    // Settled, and a moment after the camera last moved, so the view draws itself at rest.
    bool rest(MapView& view) { return settle(view) && waitUntil([&] { return !view.isMoving(); }) && settle(view); }

    FakeHttpServer server;
    TileNetwork network{nullptr, 6};
    TileImageCache cache;
};

// Two shapes for the pictures a view makes of its layers: a red line over a green area.
inline std::vector<std::shared_ptr<MapLayer>> pictureShapes()
{
    MapPolyline line;
    line.points = {{1, -3}, {-1, 0}, {2, 3}};
    line.color = kRed;
    line.width = 5;
    MapPolygon area;
    area.points = {{-2, -2}, {-2, 2}, {-3, 0}};
    area.fillColor = kGreen;
    return {std::make_shared<PolygonLayer>(QStringLiteral("area"), std::vector<MapPolygon>{area}),
        std::make_shared<PolylineLayer>(QStringLiteral("route"), std::vector<MapPolyline>{line})};
}

inline FakeHttpServer::Response levelTwoCheckerboard(const TileCoordinates& t)
{
    const int shift = std::max(0, t.z - 2);
    return pngResponse(t.z < 2 ? kBlue : ((t.x >> shift) + (t.y >> shift)) % 2 == 0 ? kRed : kGreen);
}

// The colour of that checkerboard at a point of the screen; none a pixel or so from an edge.
inline std::optional<QColor> levelTwoCheckerboardAt(const MapCamera& camera, const QPointF& screen)
{
    const QPointF level2 = camera.screenToWorld(screen) / std::exp2(camera.zoom() - 2) / 256.0;
    const double fx = level2.x() - std::floor(level2.x());
    const double fy = level2.y() - std::floor(level2.y());
    const double edge = 1.5 / (256.0 * std::exp2(camera.zoom() - 2));
    if (fx < edge || fx > 1 - edge || fy < edge || fy > 1 - edge || level2.y() < 0 || level2.y() >= 4) {
        return std::nullopt;
    }
    return ((static_cast<int>(std::floor(level2.x())) & 3) + static_cast<int>(std::floor(level2.y()))) % 2 == 0 ? kRed : kGreen;
}

// Checks a frame of the view against the checkerboard, every 8 pixels.
inline void expectLevelTwoCheckerboard(MapView& view, const char* which)
{
    SCOPED_TRACE(which);
    const QImage frame = view.grab().toImage();
    const MapCamera camera = *view.camera();
    int checked = 0;
    for (int y = 4; y < frame.height(); y += 8) {
        for (int x = 4; x < frame.width(); x += 8) {
            if (const auto want = levelTwoCheckerboardAt(camera, QPointF(x, y))) {
                ++checked;
                ASSERT_TRUE(near(frame.pixelColor(x, y), *want)) << "at " << x << ", " << y;
            }
        }
    }
    EXPECT_GT(checked, 3000);
}

// Shapes broad enough that a picture drawn magnified or shrunk moves their middle by less than a
// pixel: its edges may move by one.
inline std::vector<std::shared_ptr<MapLayer>> broadShapes()
{
    MapPolyline line;
    line.points = {{2, -6}, {-2, 0}, {4, 6}};
    line.color = kRed;
    line.width = 12;
    MapPolygon area;
    area.points = {{-4, -4}, {-4, 4}, {-10, 0}};
    area.fillColor = kGreen;
    return {std::make_shared<PolygonLayer>(QStringLiteral("area"), std::vector<MapPolygon>{area}),
        std::make_shared<PolylineLayer>(QStringLiteral("route"), std::vector<MapPolyline>{line})};
}

// The map's picture workers, every one of them held until let go (or the holder goes out of
// scope): what is asked of them meanwhile waits in their queue, but a picture waited for, which
// the waiting thread then makes itself.
class HeldWorkers {
public:
    HeldWorkers()
    {
        const int count = ShapeLayerCache::workers().maxThreadCount();
        for (int i = 0; i < count; ++i) {
            hold();
        }
        m_holding.acquire(count);
    }
    ~HeldWorkers() { release(); }
    // Queues one more hold: the worker that takes it stays there.
    void hold()
    {
        ++m_held;
        ShapeLayerCache::workers().start([this] {
            m_holding.release();
            m_release.acquire();
        });
    }
    // Lets one go; lastHoldTaken() is true once the worker that took the last hold queued is held.
    void letOneGo()
    {
        --m_held;
        m_release.release();
    }
    bool lastHoldTaken() { return m_holding.tryAcquire(1, 10'000); }
    // Lets every one go and waits until they have done what was queued meanwhile.
    void release()
    {
        if (m_held > 0) {
            m_release.release(m_held);
            m_held = 0;
            ShapeLayerCache::workers().waitForDone();
        }
    }

private:
    QSemaphore m_holding;
    QSemaphore m_release;
    int m_held = 0;
};

} // namespace
} // namespace qm
