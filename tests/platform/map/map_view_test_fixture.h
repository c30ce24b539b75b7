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

QByteArray png(const QColor& color, int size = 256)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

FakeHttpServer::Response pngResponse(const QColor& color)
{
    FakeHttpServer::Response response;
    response.body = png(color);
    return response;
}

bool near(const QColor& a, const QColor& b, int tolerance = 8)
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
PixelMatch matchWithinAPixel(const QImage& drawn, const QImage& expected, const std::function<bool(const QColor&)>& counted)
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
TileCoordinates tileOf(const QString& path)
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
std::vector<std::shared_ptr<MapLayer>> pictureShapes()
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

} // namespace
} // namespace qm
