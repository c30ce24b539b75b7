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

TEST_F(MapViewTest, RefusesCameraMovesUntilLaidOut)
{
    MapOptions options;
    MapView view(options, nullptr, network, cache, Clock::system());
    QSignalSpy ready(&view, &MapView::mapReady);
    EXPECT_FALSE(view.camera().has_value());
    EXPECT_FALSE(view.move({47.5, -122.3}, 9));
    EXPECT_FALSE(view.rotate(10));
    EXPECT_FALSE(view.fitBounds({40, -100, 41, -99}));

    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
    ASSERT_TRUE(view.camera().has_value());
    EXPECT_EQ(view.camera()->center().latitude, 39.8283); // the start camera
    EXPECT_EQ(view.camera()->zoom(), 6.0);

    QSignalSpy changes(&view, &MapView::cameraChanged);
    EXPECT_TRUE(view.move({47.5, -122.3}, 25));
    EXPECT_EQ(view.camera()->zoom(), 18.0) << "clamped to the upper limit";
    EXPECT_TRUE(view.move({47.5, -122.3}, 1));
    EXPECT_EQ(view.camera()->zoom(), 3.0) << "clamped to the lower limit";
    EXPECT_TRUE(view.rotate(-45));
    EXPECT_EQ(view.camera()->rotation(), -45.0);
    ASSERT_EQ(changes.count(), 3);
    EXPECT_FALSE(changes.last().at(1).toBool()) << "programmatic moves are not gestures";
    view.setZoomLimits(5, 12);
    EXPECT_EQ(view.camera()->zoom(), 5.0);
}

TEST_F(MapViewTest, DrawsServedTilesAndAMarkerWhereTheyBelong)
{
    // Quadrants of different colours at zoom 1: the four tiles of the world.
    server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request& r) {
        const TileCoordinates t = tileOf(r.path);
        return pngResponse(t.x == 0 ? kRed : kGreen);
    });
    auto view = makeView({0, 0}, 1);
    MapMarker marker;
    marker.id = QStringLiteral("m1");
    marker.position = {40.0, 90.0};
    marker.size = {20, 20};
    marker.paint = [](QPainter& p, const QSizeF& s) { p.fillRect(QRectF(QPointF(), s), kBlue); };
    const auto headerOptions = [] {
        TileLayerOptions o;
        o.headers = {{"User-Agent", "Quillmarsh test (com.quillmarsh.quillmarsh)"}};
        return o;
    }();
    view->setLayers({tiles(headerOptions), std::make_shared<MarkerLayer>(QStringLiteral("markers"), std::vector<MapMarker>{marker})});
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 4; }));
    ASSERT_TRUE(settle(*view));
    EXPECT_EQ(server.requests().front().header("user-agent"), "Quillmarsh test (com.quillmarsh.quillmarsh)");

    const QImage frame = view->grab().toImage();
    EXPECT_TRUE(near(frame.pixelColor(100, 100), kRed)) << "west half from the x=0 tiles";
    EXPECT_TRUE(near(frame.pixelColor(150, 400), kRed));
    EXPECT_TRUE(near(frame.pixelColor(300, 100), kGreen)) << "east half from the x=1 tiles";
    const QPointF at = view->camera()->latLngToScreen(marker.position);
    EXPECT_TRUE(near(frame.pixelColor(at.toPoint()), kBlue)) << "the marker at its position";
    EXPECT_TRUE(near(frame.pixelColor((at + QPointF(14, 0)).toPoint()), kGreen)) << "and no larger than its box";
}

TEST_F(MapViewTest, AMissingTileKeepsItsParentsImage)
{
    server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request& r) {
        const TileCoordinates t = tileOf(r.path);
        if (t.z == 3 && t.x == 3 && t.y == 3) {
            return FakeHttpServer::Response::text("no such tile", 404);
        }
        return pngResponse(t.z == 2 ? kRed : kGreen);
    });
    auto view = makeView({0, 0}, 2);
    QSignalSpy failed(view.get(), &MapView::tileFailed);
    view->setLayers({tiles()});
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 4; }));
    ASSERT_TRUE(settle(*view));

    ASSERT_TRUE(view->move({0, 0}, 3));
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    ASSERT_TRUE(rest(*view));
    // Zoom 3 around (0, 0): tile 3/3/3 is the top-left quadrant of the 512 px view.
    const QImage frame = view->grab().toImage();
    EXPECT_TRUE(near(frame.pixelColor(128, 128), kRed)) << "the parent's part, not a hole";
    EXPECT_TRUE(near(frame.pixelColor(384, 384), kGreen));
    EXPECT_TRUE(near(frame.pixelColor(384, 128), kGreen));
    EXPECT_EQ(failed.first().at(0).toString(), QStringLiteral("base"));
    EXPECT_EQ(failed.first().at(1).value<TileCoordinates>(), (TileCoordinates{3, 3, 3}));

    // A missing tile is not asked for again, even after the view moves and comes back.
    view->move({0, 1}, 3);
    view->move({0, 0}, 3);
    QTest::qWait(50);
    EXPECT_EQ(server.requestCount(QStringLiteral("/tiles/3/3/3.png")), 1);
}

TEST_F(MapViewTest, RetriesAPassingFailureThenGivesUp)
{
    ManualClock clock;
    server.on("GET", "/tiles/*", std::vector<FakeHttpServer::Response>{FakeHttpServer::Response::text("busy", 503)});
    auto view = makeView({0, 0}, 0, {256, 256}, &clock);
    QSignalSpy failed(view.get(), &MapView::tileFailed);
    view->setLayers({tiles()});
    const QString path = QStringLiteral("/tiles/0/0/0.png");
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(path) == 1 && view->tileLoader().pendingCount() == 0; }));
    clock.advance(999);
    QTest::qWait(20);
    EXPECT_EQ(server.requestCount(path), 1) << "no retry before 1 s";
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(path) == 2 && view->tileLoader().pendingCount() == 0; }));
    EXPECT_EQ(failed.count(), 0);
    clock.advance(4000);
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(server.requestCount(path), 3);
    clock.advance(30'000);
    QTest::qWait(20);
    EXPECT_EQ(server.requestCount(path), 3) << "a failed tile rests for a minute";
    clock.advance(30'000);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(path) == 4; }));
}

TEST_F(MapViewTest, CancelsRequestsForTilesThatLeftTheView)
{
    // Tiles around (0, 0) answer slowly; tiles far east at once.
    server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request& r) {
        const TileCoordinates t = tileOf(r.path);
        FakeHttpServer::Response response = pngResponse(kGreen);
        response.delayMs = t.x < 200 ? 3000 : 0;
        return response;
    });
    TileNetwork slow(nullptr, 2);
    MapOptions options;
    options.initialCenter = {0, 0};
    options.initialZoom = 8;
    MapView view(options, nullptr, slow, cache, Clock::system());
    view.resize(512, 512);
    view.show();
    view.setLayers({tiles()});
    ASSERT_TRUE(waitUntil([&] { return slow.runningCount() == 2 && slow.queuedCount() > 0; }));
    ASSERT_TRUE(view.move({0, 170}, 8));
    view.tileLoader().updateNow();
    ASSERT_TRUE(waitUntil([&] { return view.tileLoader().pendingCount() == 0 && slow.runningCount() == 0; }));
    int oldRequests = 0;
    for (const auto& r : server.requests()) {
        oldRequests += tileOf(r.path).x < 200 ? 1 : 0;
    }
    EXPECT_LE(oldRequests, 2) << "only the two already running may reach the server";
    const auto range = TileRange::visible(*std::dynamic_pointer_cast<TileLayer>(view.layers().front()), *view.camera());
    EXPECT_EQ(static_cast<int>(server.requests().size()) - oldRequests, range.count()) << "the new view loaded whole";
}

TEST_F(MapViewTest, ALineAcrossTheDateLineTakesTheShortSide)
{
    auto view = makeView({0, 180}, 3);
    MapPolyline line;
    line.points = {{0, 170}, {0, -170}};
    line.color = kRed;
    line.width = 8;
    view->setLayers({std::make_shared<PolylineLayer>(QStringLiteral("route"), std::vector<MapPolyline>{line})});
    ASSERT_TRUE(waitUntil([&] { return view->isReady(); }));
    const QImage frame = view->grab().toImage();
    // 20 degrees at zoom 3 is 114 px: the line runs from x 199 to 313 through the centre.
    EXPECT_TRUE(near(frame.pixelColor(256, 256), kRed));
    EXPECT_TRUE(near(frame.pixelColor(210, 256), kRed));
    EXPECT_TRUE(near(frame.pixelColor(300, 256), kRed));
    EXPECT_TRUE(near(frame.pixelColor(150, 256), kBackground)) << "nothing beyond its ends";
    EXPECT_TRUE(near(frame.pixelColor(400, 256), kBackground));
}

TEST_F(MapViewTest, PolygonsFillAndDotTheirBorders)
{
    auto view = makeView({0, 0}, 5);
    MapPolygon solid;
    solid.points = {{2, -4}, {2, -1}, {-2, -1}, {-2, -4}};
    solid.fillColor = kGreen;
    solid.borderColor = kBlue;
    solid.borderWidth = 4;
    MapPolygon dotted;
    dotted.points = {{2, 1}, {2, 4}, {-2, 4}, {-2, 1}};
    dotted.borderColor = kRed;
    dotted.borderWidth = 4;
    dotted.borderPattern = StrokePattern::dotted;
    view->setLayers({std::make_shared<PolygonLayer>(QStringLiteral("shapes"), std::vector<MapPolygon>{solid, dotted})});
    ASSERT_TRUE(waitUntil([&] { return view->isReady(); }));
    const QImage frame = view->grab().toImage();
    const QPoint inside = view->camera()->latLngToScreen({0, -2.5}).toPoint();
    EXPECT_TRUE(near(frame.pixelColor(inside), kGreen));
    // The solid border runs over the fill's edge all the way round, the closing edge too.
    for (const LatLng& onEdge : {LatLng{2, -2.5}, LatLng{0, -1}, LatLng{0, -4}}) {
        EXPECT_TRUE(near(frame.pixelColor(view->camera()->latLngToScreen(onEdge).toPoint()), kBlue, 30));
    }
    const QPointF westEdge = view->camera()->latLngToScreen({0, -4});
    EXPECT_TRUE(near(frame.pixelColor((westEdge + QPointF(-4, 0)).toPoint()), kBackground)) << "two pixels each side";
    EXPECT_TRUE(near(frame.pixelColor((westEdge + QPointF(4, 0)).toPoint()), kGreen));
    // Along the dotted top edge both dots and gaps appear.
    const QPointF a = view->camera()->latLngToScreen({2, 1.5});
    const QPointF b = view->camera()->latLngToScreen({2, 3.5});
    int red = 0, gap = 0;
    for (int x = int(a.x()); x < int(b.x()); ++x) {
        const QColor c = frame.pixelColor(x, int(std::round(a.y())));
        red += near(c, kRed, 40) ? 1 : 0;
        gap += near(c, kBackground, 10) ? 1 : 0;
    }
    EXPECT_GT(red, 10);
    EXPECT_GT(gap, 10);
    EXPECT_TRUE(near(frame.pixelColor(view->camera()->latLngToScreen({0, 2.5}).toPoint()), kBackground)) << "no fill";
}

TEST_F(MapViewTest, TapsLongPressesAndMarkerTaps)
{
    ManualClock clock;
    auto view = makeView({10, 20}, 6, {400, 400}, &clock);
    int markerTaps = 0;
    MapMarker marker;
    marker.id = QStringLiteral("KPAE");
    marker.position = {10, 20};
    marker.size = {30, 30};
    marker.paint = [](QPainter& p, const QSizeF& s) { p.fillRect(QRectF(QPointF(), s), kBlue); };
    marker.onTap = [&] { ++markerTaps; };
    view->setLayers({std::make_shared<MarkerLayer>(QStringLiteral("airports"), std::vector<MapMarker>{marker})});
    ASSERT_TRUE(waitUntil([&] { return view->isReady(); }));
    QSignalSpy taps(view.get(), &MapView::tapped);
    QSignalSpy longPresses(view.get(), &MapView::longPressed);
    QSignalSpy markerSpy(view.get(), &MapView::markerTapped);

    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(210, 190));
    EXPECT_EQ(markerTaps, 1);
    ASSERT_EQ(markerSpy.count(), 1);
    EXPECT_EQ(markerSpy.first().at(1).toString(), QStringLiteral("KPAE"));
    EXPECT_EQ(taps.count(), 0) << "the marker took the tap";

    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(50, 300));
    ASSERT_EQ(taps.count(), 1);
    const LatLng expected = view->camera()->screenToLatLng(QPointF(50, 300));
    EXPECT_EQ(taps.first().at(1).value<LatLng>(), expected);

    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(100, 100));
    clock.advance(499);
    EXPECT_EQ(longPresses.count(), 0);
    clock.advance(1);
    ASSERT_EQ(longPresses.count(), 1);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(taps.count(), 1) << "a long press is no tap";

    QTest::mouseClick(view.get(), Qt::RightButton, {}, QPoint(120, 80));
    ASSERT_EQ(longPresses.count(), 2) << "a right click counts as a long press";
    EXPECT_EQ(longPresses.last().at(0).toPointF(), QPointF(120, 80));

    // A layer whose markers take no taps (a route's waypoints) over the airport and over bare map:
    // the tap reaches the airport below, or the map.
    struct PassingMarkers : MarkerLayer {
        using MarkerLayer::MarkerLayer;
        bool takesTaps() const override { return false; }
    };
    MapMarker overAirport = marker;
    overAirport.id = QStringLiteral("route_0");
    overAirport.onTap = {};
    MapMarker overMap = overAirport;
    overMap.id = QStringLiteral("route_1");
    overMap.position = view->camera()->screenToLatLng(QPointF(300, 300));
    view->setLayers({std::make_shared<MarkerLayer>(QStringLiteral("airports"), std::vector<MapMarker>{marker}),
                     std::make_shared<PassingMarkers>(QStringLiteral("route"), std::vector<MapMarker>{overAirport, overMap})});
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(210, 190));
    EXPECT_EQ(markerTaps, 2) << "the airport under the route marker took the tap";
    EXPECT_EQ(markerSpy.last().at(0).toString(), QStringLiteral("airports"));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(300, 300));
    ASSERT_EQ(taps.count(), 2) << "the map had the tap on the route marker";
    EXPECT_EQ(markerSpy.count(), 2);
}

TEST_F(MapViewTest, DragAndWheelMoveTheCameraUnlessSwitchedOff)
{
    auto view = makeView({45, -100}, 7, {400, 400});
    ASSERT_TRUE(waitUntil([&] { return view->isReady(); }));
    const LatLng grabbed = view->camera()->screenToLatLng(QPointF(200, 200));
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(view.get(), QPoint(230, 210));
    QTest::mouseMove(view.get(), QPoint(260, 220));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(260, 220));
    const LatLng underPointer = view->camera()->screenToLatLng(QPointF(260, 220));
    EXPECT_NEAR(underPointer.latitude, grabbed.latitude, 1e-9) << "the map follows the pointer";
    EXPECT_NEAR(underPointer.longitude, grabbed.longitude, 1e-9);

    const QPointF pointer(80, 300);
    const LatLng before = view->camera()->screenToLatLng(pointer);
    QWheelEvent wheel(pointer, view->mapToGlobal(pointer), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &wheel);
    EXPECT_DOUBLE_EQ(view->camera()->zoom(), 8.0);
    EXPECT_NEAR(view->camera()->screenToLatLng(pointer).latitude, before.latitude, 1e-9) << "zoom around the pointer";
    EXPECT_NEAR(view->camera()->screenToLatLng(pointer).longitude, before.longitude, 1e-9);

    view->setGestures(MapGestureSets::none());
    const MapCamera still = *view->camera();
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(view.get(), QPoint(300, 300));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(300, 300));
    QApplication::sendEvent(view.get(), &wheel);
    EXPECT_EQ(*view->camera(), still);
}

// Watches presses near one screen point and takes the gesture over once the pointer has moved
// 20 px, as a route leg that can be pulled out does.
class WatchingLayer : public MapLayer {
public:
    explicit WatchingLayer(QPointF hot) : MapLayer(QStringLiteral("watching")), m_hot(hot) {}
    void paint(QPainter&, const MapPaintContext&) const override {}
    bool pointerWatched(const MapPointerEvent& event) override
    {
        m_press = event.screen;
        return QLineF(event.screen, m_hot).length() <= 20;
    }
    bool watchedPointerMoved(const MapPointerEvent& event) override { return (taken = QLineF(event.screen, m_press).length() >= 20); }
    void watchEnded() override { ++ended; }
    void pointerMoved(const MapPointerEvent&) override { ++moves; }
    void pointerReleased(const MapPointerEvent&) override { ++releases; }
    bool taken = false;
    int ended = 0;
    int moves = 0;
    int releases = 0;

private:
    QPointF m_hot;
    QPointF m_press;
};

TEST_F(MapViewTest, AWatchingLayerLetsTapsAndLongPressesThroughAndHoldsThePan)
{
    ManualClock clock;
    auto view = makeView({10, 20}, 6, {400, 400}, &clock);
    auto layer = std::make_shared<WatchingLayer>(QPointF(200, 200));
    view->setLayers({layer});
    ASSERT_TRUE(waitUntil([&] { return view->isReady(); }));
    MapGestures gestures = view->gestures();
    gestures.setFlag(MapGesture::doubleTapZoom, false);
    view->setGestures(gestures);
    QSignalSpy taps(view.get(), &MapView::tapped);
    QSignalSpy longPresses(view.get(), &MapView::longPressed);
    const MapCamera still = *view->camera();

    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(205, 200));
    EXPECT_EQ(taps.count(), 1) << "a tap on the watched spot reaches the map";
    EXPECT_EQ(layer->ended, 1);

    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(200, 205));
    clock.advance(500);
    EXPECT_EQ(longPresses.count(), 1) << "so does a long press";
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(200, 205));

    // Pulled 12 px and let go: the map does not pan, and it is no tap.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(view.get(), QPoint(212, 200));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(212, 200));
    EXPECT_EQ(*view->camera(), still);
    EXPECT_EQ(taps.count(), 1);
    EXPECT_FALSE(layer->taken);

    // Pulled 20 px: the layer takes the gesture, the map still does not pan.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(view.get(), QPoint(220, 200));
    QTest::mouseMove(view.get(), QPoint(260, 230));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(260, 230));
    EXPECT_TRUE(layer->taken);
    EXPECT_EQ(layer->moves, 1);
    EXPECT_EQ(layer->releases, 1);
    EXPECT_EQ(*view->camera(), still);

    // Away from the spot the map pans as always.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(view.get(), QPoint(80, 60));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(80, 60));
    EXPECT_FALSE(*view->camera() == still);
}

// Serves tiles from memory; an empty tile where the row is odd.
class StripeProvider : public TileProvider {
public:
    QString cacheKey() const override { return QStringLiteral("stripes"); }
    QCoro::Task<QImage> loadTile(TileCoordinates tile) override
    {
        ++loads;
        levels.insert(tile.z);
        if (tile.y % 2 == 1) {
            co_return QImage();
        }
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(kGreen);
        co_return image;
    }
    int loads = 0;
    std::set<int> levels;
};

TEST_F(MapViewTest, CustomProviderTilesAndEmptyTilesShowTheBackground)
{
    auto provider = std::make_shared<StripeProvider>();
    auto view = makeView({0, 0}, 1);
    view->setLayers({TileLayer::fromProvider(QStringLiteral("chart_test"), provider)});
    ASSERT_TRUE(waitUntil([&] { return provider->loads >= 4 && view->tileLoader().pendingCount() == 0; }));
    const QImage frame = view->grab().toImage();
    EXPECT_TRUE(near(frame.pixelColor(100, 100), kGreen)) << "row 0";
    EXPECT_TRUE(near(frame.pixelColor(100, 400), kBackground)) << "row 1 is empty: transparent";
    const int loads = provider->loads;
    view->setLayers({TileLayer::fromProvider(QStringLiteral("chart_test"), provider)});
    QTest::qWait(20);
    EXPECT_EQ(provider->loads, loads) << "a rebuilt layer with the same key keeps its tiles";
}

TEST_F(MapViewTest, ACoarseBackgroundLayerFetchesOnlyItsLevel)
{
    auto provider = std::make_shared<StripeProvider>();
    auto view = makeView({39, -98}, 8);
    TileLayerOptions options;
    options.fixedFetchZoom = 5;
    options.keepMargin = 20;
    options.preloadMargin = 3;
    view->setLayers({TileLayer::fromProvider(QStringLiteral("chart_bg_vfr"), provider, options)});
    ASSERT_TRUE(waitUntil([&] { return provider->loads > 0 && view->tileLoader().pendingCount() == 0; }));
    QTest::qWait(20);
    EXPECT_EQ(provider->levels, std::set<int>{5});
    EXPECT_LE(provider->loads, 49) << "the view's tile and its preload ring, no more";
    const QImage frame = view->grab().toImage();
    EXPECT_TRUE(near(frame.pixelColor(256, 256), kGreen) || near(frame.pixelColor(256, 256), kBackground));
}

TEST_F(MapViewTest, ATapWaitsForADoubleClickWhichZoomsIn)
{
    ManualClock clock;
    MapOptions options;
    options.initialCenter = {40, -100};
    options.initialZoom = 7.4;
    MapView view(options, nullptr, network, cache, clock);
    view.resize(400, 400);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.isReady(); }));
    QSignalSpy taps(&view, &MapView::tapped);

    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 120));
    EXPECT_EQ(taps.count(), 0) << "a second click may still come";
    clock.advance(QApplication::doubleClickInterval());
    EXPECT_EQ(taps.count(), 1);

    const QPointF at(300, 80);
    const LatLng under = view.camera()->screenToLatLng(at);
    // As a window system delivers it: press, release, double click, release.
    QTest::mouseClick(&view, Qt::LeftButton, {}, at.toPoint());
    QTest::mouseDClick(&view, Qt::LeftButton, {}, at.toPoint());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at.toPoint());
    clock.advance(QApplication::doubleClickInterval());
    EXPECT_EQ(taps.count(), 1) << "a double click is no tap";
    EXPECT_DOUBLE_EQ(view.camera()->zoom(), 8.0) << "one whole level in";
    EXPECT_NEAR(view.camera()->screenToLatLng(at).latitude, under.latitude, 1e-9);
    EXPECT_NEAR(view.camera()->screenToLatLng(at).longitude, under.longitude, 1e-9);
}

TEST_F(MapViewTest, AWideViewOfTheWholeWorldShowsEveryCopyAndAsksForEachTileOnce)
{
    auto provider = std::make_shared<StripeProvider>();
    auto view = makeView({0, 0}, 0, {700, 256});
    view->setLayers({TileLayer::fromProvider(QStringLiteral("world"), provider)});
    ASSERT_TRUE(waitUntil([&] { return provider->loads > 0 && view->tileLoader().pendingCount() == 0; }));
    QTest::qWait(20);
    EXPECT_EQ(provider->loads, 1) << "one tile at zoom 0, however many copies show";
    const QImage frame = view->grab().toImage();
    EXPECT_TRUE(near(frame.pixelColor(350, 128), kGreen));
    EXPECT_TRUE(near(frame.pixelColor(20, 128), kGreen)) << "the copy to the west";
    EXPECT_TRUE(near(frame.pixelColor(680, 128), kGreen)) << "the copy to the east";
}

// A red line and a green area round (0, 0), as the shape picture holds them.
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

TEST_F(MapViewTest, APanMovesTheShapePictureAndShowsWhatAFreshDrawingShows)
{
    const auto layers = pictureShapes();
    // North up, and turned as in track-up mode.
    for (const double rotation : {0.0, 30.0}) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        auto view = makeView({0, 0}, 5);
        ASSERT_TRUE(view->rotate(rotation));
        view->setLayers(layers);
        view->grab(); // drawn straight, this once, while the picture is made on a worker
        EXPECT_EQ(view->shapeCache().straightDraws(), 1);
        view->shapeCache().waitForPictures();
        view->grab();
        EXPECT_EQ(view->shapeCache().renders(), 1);
        for (const QPointF delta : {QPointF(37, -12), QPointF(-80, 45), QPointF(5, 5)}) {
            const MapCamera moved = view->camera()->panned(delta);
            view->move(moved.center(), moved.zoom());
            view->grab();
            // The picture made ahead of the pan on a worker, once it is in: until then the old
            // one is drawn moved, and what lies beyond its margin may still be missing.
            view->shapeCache().waitForPictures();
            const QImage panned = view->grab().toImage();
            auto fresh = makeView(moved.center(), moved.zoom());
            ASSERT_TRUE(fresh->rotate(rotation));
            fresh->setLayers(layers);
            const QImage expected = fresh->grab().toImage(); // its straight drawing
            int differing = 0;
            int red = 0;
            for (int y = 0; y < expected.height(); y += 2) {
                for (int x = 0; x < expected.width(); x += 2) {
                    differing += near(panned.pixelColor(x, y), expected.pixelColor(x, y), 40) ? 0 : 1;
                    red += near(panned.pixelColor(x, y), kRed) ? 1 : 0;
                }
            }
            EXPECT_GT(red, 100) << "the line is there";
            // A picture made ahead of the pan, for where the pan was going, is drawn at most half a
            // pixel off: the antialiased edges of the line along its whole length may differ.
            EXPECT_LT(differing, 200) << "only antialiased edges may differ, by a subpixel shift";
        }
        // A quick pan may have a picture made ahead of it; none is painted on a frame.
        EXPECT_EQ(view->shapeCache().straightDraws(), 1) << "pans move the picture";
        view->shapeCache().waitForPictures();
        view->grab();
        int made = view->shapeCache().renders();
        view->move(view->camera()->center(), 6);
        const QImage scaled = view->grab().toImage();
        EXPECT_EQ(view->shapeCache().straightDraws(), 1) << "a new zoom draws the old picture scaled meanwhile";
        int redScaled = 0;
        for (int y = 0; y < scaled.height(); y += 2) {
            for (int x = 0; x < scaled.width(); x += 2) {
                redScaled += near(scaled.pixelColor(x, y), kRed) ? 1 : 0;
            }
        }
        EXPECT_GT(redScaled, 100) << "the line shows while its new picture is made";
        QTest::qWait(MapView::settleMs + 50); // the zoom stops: the frame at rest asks for a picture
        view->grab();
        view->shapeCache().waitForPictures();
        view->grab();
        // At least one new picture: a pan's prediction may have had another made ahead meanwhile.
        EXPECT_GT(view->shapeCache().renders(), made) << "a new zoom paints anew, on a worker";
        made = view->shapeCache().renders();
        view->rotate(rotation + 10);
        view->grab(); // the turning frame comes from the turning picture
        view->grab(); // and so does a frame asked for before the turn has stopped
        QTest::qWait(MapView::settleMs + 50); // the turn stops: the frame at rest asks for a picture
        view->grab();
        view->shapeCache().waitForPictures();
        view->grab();
        EXPECT_GT(view->shapeCache().renders(), made) << "so does a new rotation";
        EXPECT_EQ(view->shapeCache().straightDraws(), 1);
    }
}

// A run whose layers change (one added) is not drawn straight on that frame: the picture there
// is stands in until the new one, made on a worker, is swapped in on a later frame.
TEST_F(MapViewTest, AChangedRunShowsItsLastPictureUntilItsNewOneIsReady)
{
    MapPolyline red;
    red.points = {{1, -3}, {-1, 0}, {2, 3}};
    red.color = kRed;
    red.width = 5;
    MapPolygon area;
    area.points = {{-2, -2}, {-2, 2}, {-3, 0}};
    area.fillColor = kGreen;
    const auto polygons = std::make_shared<PolygonLayer>(QStringLiteral("area"), std::vector<MapPolygon>{area});
    auto view = makeView({0, 0}, 5);
    view->setLayers({polygons});
    view->grab();
    view->shapeCache().waitForPictures();
    view->grab();
    const auto count = [](const QImage& image, const QColor& color) {
        int n = 0;
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                n += near(image.pixelColor(x, y), color) ? 1 : 0;
            }
        }
        return n;
    };
    view->setLayers({polygons, std::make_shared<PolylineLayer>(QStringLiteral("route"), std::vector<MapPolyline>{red})});
    const QImage meanwhile = view->grab().toImage();
    EXPECT_EQ(view->shapeCache().straightDraws(), 1) << "only the very first frame was drawn straight";
    EXPECT_GT(count(meanwhile, kGreen), 100) << "the area shows from its picture";
    view->shapeCache().waitForPictures();
    const QImage ready = view->grab().toImage();
    EXPECT_GT(count(ready, kRed), 100) << "the new picture holds the line";
    EXPECT_GT(count(ready, kGreen), 100);
    EXPECT_EQ(view->shapeCache().straightDraws(), 1);
}

// A layer the turning picture can't hold: drawn anew every frame, over the picture.
class CentreDotLayer : public MapLayer {
public:
    CentreDotLayer() : MapLayer(QStringLiteral("dot")) {}
    void paint(QPainter& painter, const MapPaintContext&) const override
    {
        ++paints;
        painter.fillRect(QRectF(-6, -6, 12, 12), kBlue);
    }
    mutable int paints = 0;
};

TEST_F(MapViewTest, TurningFramesSampleOneNorthUpPictureAndMatchADirectDrawing)
{
    MapPolyline line;
    line.points = {{1, -3}, {-1, 0}, {2, 3}};
    line.color = kRed;
    line.width = 5;
    MapPolygon area;
    area.points = {{-2, -2}, {-2, 2}, {-3, 0}};
    area.fillColor = kGreen;
    MapMarker marker;
    marker.position = {-1, -2};
    marker.paint = [](QPainter& p, const QSizeF& size) { p.fillRect(QRectF(QPointF(), size), QColor(240, 200, 0)); };
    auto dot = std::make_shared<CentreDotLayer>();
    const auto layers = std::vector<std::shared_ptr<MapLayer>>{
        std::make_shared<PolygonLayer>(QStringLiteral("area"), std::vector<MapPolygon>{area}),
        std::make_shared<PolylineLayer>(QStringLiteral("route"), std::vector<MapPolyline>{line}),
        std::make_shared<MarkerLayer>(QStringLiteral("marks"), std::vector<MapMarker>{marker}), dot};
    auto view = makeView({0, 0}, 5);
    view->setLayers(layers);
    view->grab();
    view->rotate(1); // the first turning frame has the picture made, on a worker
    view->grab();
    view->turningComposite().waitForPicture();
    ASSERT_EQ(view->turningComposite().renders(), 1);
    const int dotPaints = dot->paints;
    int frames = 0;
    for (const auto& [rotation, pan] : std::vector<std::pair<double, QPointF>>{{-35.0, {0, 0}}, {70.0, {12, -30}}, {180.0, {-40, 20}}}) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        const MapCamera moved = view->camera()->panned(pan);
        view->move(moved.center(), moved.zoom());
        view->rotate(rotation);
        const QImage turned = view->grab().toImage();
        ++frames;
        auto fresh = makeView(view->camera()->center(), 5);
        fresh->rotate(rotation);
        fresh->setLayers({layers[0], layers[1], layers[2], std::make_shared<CentreDotLayer>()});
        const QImage expected = fresh->grab().toImage(); // drawn straight
        ASSERT_EQ(turned.size(), expected.size());
        const PixelMatch match = matchWithinAPixel(turned, expected, [](const QColor& c) {
            return near(c, kRed) || near(c, kGreen) || near(c, kBlue);
        });
        EXPECT_GT(match.counted, 1000) << "the shapes are in view";
        EXPECT_LT(match.differing, match.counted / 10) << "edges may move by a pixel, nothing more";
        EXPECT_TRUE(near(turned.pixelColor(256, 256), kBlue)) << "the layer above the picture is drawn on top";
    }
    EXPECT_EQ(view->turningComposite().renders(), 1) << "turns and small pans only sample the picture";
    EXPECT_EQ(dot->paints, dotPaints + frames);
    // A new zoom while turning paints the picture anew; so do new layers.
    view->move(view->camera()->center(), 5.5);
    view->rotate(12);
    view->grab();
    view->turningComposite().waitForPicture();
    EXPECT_EQ(view->turningComposite().renders(), 2);
    view->setLayers({layers[0], layers[1]});
    view->rotate(20);
    view->grab();
    view->turningComposite().waitForPicture();
    EXPECT_EQ(view->turningComposite().renders(), 3);
}

TEST_F(MapViewTest, ALayerReplacedEveryFewFramesWhileTurningLeavesThePictureBeneathItAlone)
{
    MapPolyline line;
    line.points = {{1, -3}, {-1, 0}, {2, 3}};
    line.color = kRed;
    line.width = 5;
    auto route = std::make_shared<PolylineLayer>(QStringLiteral("route"), std::vector<MapPolyline>{line});
    const auto traffic = [](double longitude) {
        MapMarker marker;
        marker.position = {0, longitude};
        marker.paint = [](QPainter& p, const QSizeF& size) { p.fillRect(QRectF(QPointF(), size), kBlue); };
        return std::make_shared<MarkerLayer>(QStringLiteral("traffic"), std::vector<MapMarker>{marker});
    };
    auto view = makeView({0, 0}, 5);
    view->setLayers({route, traffic(0)});
    view->grab();
    double longitude = 0;
    for (int frame = 1; frame <= 12; ++frame) {
        if (frame % 3 == 0) {
            // A new traffic state: a new layer under the same key.
            longitude += 0.5;
            view->setLayers({route, traffic(longitude)});
        }
        view->rotate(frame * 2.0);
        const QImage turned = view->grab().toImage();
        const QPointF at = view->camera()->latLngToScreen({0, longitude});
        EXPECT_TRUE(near(turned.pixelColor(at.toPoint()), kBlue)) << "frame " << frame << ": the target where it is now";
        view->turningComposite().waitForPicture(); // as a frame's time would let it
    }
    // The first picture held the traffic; once it was replaced, the picture holds the route
    // alone and the traffic is drawn over it: no picture for each new state.
    EXPECT_EQ(view->turningComposite().renders(), 2);
}

TEST_F(MapViewTest, AViewInsideAWindowDrawsItsLinesInsideItsOwnArea)
{
    // Lines are written into the window's pixels directly: at the view's place, and never over
    // what lies beside it, even where a line runs on beyond the view.
    QWidget window;
    window.resize(400, 300);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    MapOptions options;
    options.initialCenter = {0, 0};
    options.initialZoom = 5;
    MapView view(options, &window, network, cache, Clock::system());
    view.setGeometry(50, 40, 200, 150);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return view.isReady(); }));
    MapPolyline line;
    line.points = {{0, -40}, {0, 40}};
    line.color = kRed;
    line.width = 6;
    view.setLayers({std::make_shared<PolylineLayer>(QStringLiteral("route"), std::vector<MapPolyline>{line})});
    for (const double rotation : {0.0, 30.0}) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        ASSERT_TRUE(view.rotate(rotation));
        const QImage frame = window.grab().toImage();
        const QPointF centre = QPointF(50, 40) + view.camera()->latLngToScreen({0, 0});
        EXPECT_TRUE(near(frame.pixelColor(centre.toPoint()), kRed)) << "the line at its place in the window";
        int outside = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                if (!QRect(50, 40, 200, 150).contains(x, y)) {
                    outside += frame.pixelColor(x, y) == QColor(Qt::white) ? 0 : 1;
                }
            }
        }
        EXPECT_EQ(outside, 0) << "nothing beside the view";
    }
}

TEST_F(MapViewTest, TurnedAndScaledFramesDrawEachTileWhereItBelongs)
{
    // Level 2 in a checkerboard of red and green; tile 2/1/1 is missing, so its parent (level 1,
    // all blue) stands in; tile 2/2/1 is held back until frames have been drawn without it.
    server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request& r) {
        const TileCoordinates t = tileOf(r.path);
        if (t.z == 2 && t.x == 1 && t.y == 1) {
            return FakeHttpServer::Response::text("no such tile", 404);
        }
        FakeHttpServer::Response response = pngResponse(t.z == 1 ? kBlue : (t.x + t.y) % 2 == 0 ? kRed : kGreen);
        response.held = t.z == 2 && t.x == 2 && t.y == 1;
        return response;
    });
    // The colour a frame must show at a screen point, or none when the point is near a tile edge.
    const auto expectedAt = [](const MapCamera& camera, const QPointF& screen, bool lateTileIn) -> std::optional<QColor> {
        const QPointF level2 = camera.screenToWorld(screen) / std::exp2(camera.zoom() - 2) / 256.0;
        const double fx = level2.x() - std::floor(level2.x());
        const double fy = level2.y() - std::floor(level2.y());
        if (fx < 0.04 || fx > 0.96 || fy < 0.04 || fy > 0.96 || level2.y() < 0 || level2.y() >= 4) {
            return std::nullopt;
        }
        const int x = static_cast<int>(std::floor(level2.x())) & 3;
        const int y = static_cast<int>(std::floor(level2.y()));
        if ((x == 1 && y == 1) || (x == 2 && y == 1 && !lateTileIn)) {
            return kBlue;
        }
        return (x + y) % 2 == 0 ? kRed : kGreen;
    };
    auto view = makeView({0, 0}, 1);
    QSignalSpy failed(view.get(), &MapView::tileFailed);
    view->setLayers({tiles()});
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 4; }));
    ASSERT_TRUE(settle(*view)); // the parents
    view->move({0, 0}, 1.8);
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1 && view->tileLoader().pendingCount() == 1; }));
    struct Frame {
        double zoom;
        double rotation;
        bool lateTileIn;
    };
    for (const Frame& f : {Frame{1.8, 0, false}, Frame{2.3, 30, false}, Frame{2.3, 30, true}, Frame{2.0, -70, true},
             Frame{2.4, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << f.zoom << ", rotation " << f.rotation);
        if (f.lateTileIn) {
            server.releaseHeld();
            ASSERT_TRUE(settle(*view));
        }
        view->rotate(f.rotation);
        view->move({0, 0}, f.zoom);
        const MapCamera camera = *view->camera();
        // The frame as the camera gets there, the same again (kept), and once more (the kept one).
        for (const char* which : {"first", "second", "third"}) {
            SCOPED_TRACE(which);
            const QImage frame = view->grab().toImage();
            int checked = 0;
            for (int y = 8; y < 512; y += 16) {
                for (int x = 8; x < 512; x += 16) {
                    const auto want = expectedAt(camera, QPointF(x, y), f.lateTileIn);
                    if (!want) {
                        continue;
                    }
                    ++checked;
                    ASSERT_TRUE(near(frame.pixelColor(x, y), *want)) << "at " << x << ", " << y;
                }
            }
            EXPECT_GT(checked, 500);
        }
    }
}

TEST_F(MapViewTest, TurningFramesSettleIntoTheSmoothFrameOfTheirCamera)
{
    // Tiles in two colours split down the middle, so that how a frame samples them shows; a
    // line and a marker over them.
    server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request& r) {
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(kRed);
        QPainter(&image).fillRect(0, 0, 128, 256, (tileOf(r.path).x % 2) == 0 ? kGreen : kBlue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        FakeHttpServer::Response response;
        response.body = bytes;
        return response;
    });
    MapMarker marker;
    marker.position = {12, 22};
    marker.paint = [](QPainter& p, const QSizeF& size) {
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(QPointF(), size));
    };
    MapPolyline line;
    line.points = {{5, 15}, {14, 26}};
    line.color = kGreen;
    line.width = 4;
    const std::vector<std::shared_ptr<MapLayer>> layers{tiles(),
        std::make_shared<PolylineLayer>(QStringLiteral("route"), std::vector<MapPolyline>{line}),
        std::make_shared<MarkerLayer>(QStringLiteral("marks"), std::vector<MapMarker>{marker})};
    ManualClock clock;
    auto view = makeView({10, 20}, 3.3, {512, 512}, &clock);
    view->setLayers(layers);
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    ASSERT_TRUE(settle(*view));
    for (const double rotation : {10.0, 10.5, 11.0, 11.5}) {
        view->rotate(rotation);
        view->grab();
    }
    // Tiles the turn brought into view are in, so that no arrival asks for a repaint.
    view->tileLoader().updateNow();
    ASSERT_TRUE(settle(*view));
    QCoreApplication::processEvents();
    UpdateCounter updates;
    view->installEventFilter(&updates);
    clock.advance(MapView::settleMs - 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(updates.count, 0) << "not while a turn may go on";
    clock.advance(1);
    QCoreApplication::processEvents();
    EXPECT_GE(updates.count, 1) << "a repaint once the turn stops";
    // That frame shows the shapes' last picture turned while their picture at rest is made; the
    // frame after it swaps that in.
    view->grab();
    view->shapeCache().waitForPictures();
    view->tileLoader().painter().waitForComposites();
    view->grab();
    // The workers may still be making the turning picture the view keeps ready at rest, and the
    // shapes' picture at rest can come in behind it: the frame once they are all in is compared.
    view->turningComposite().waitForPicture();
    view->shapeCache().waitForPictures();
    view->tileLoader().painter().waitForComposites();
    view->grab();
    const QImage turned = view->grab().toImage();
    // A view that has been at that camera all along, drawn twice so its frame is the kept one.
    auto still = makeView({10, 20}, 3.3);
    still->rotate(11.5);
    still->setLayers(layers);
    ASSERT_TRUE(settle(*still));
    still->grab();
    still->shapeCache().waitForPictures();
    still->tileLoader().painter().waitForComposites();
    still->grab();
    const QImage expected = still->grab().toImage();
    ASSERT_EQ(turned.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            differing += turned.pixel(x, y) == expected.pixel(x, y) ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(clock.pendingTimers(), 0) << "a frame at rest asks for no other";
}

// Records whether each frame it is painted in is a turning one.
struct TurningProbeLayer : MapLayer {
    TurningProbeLayer() : MapLayer(QStringLiteral("probe")) {}
    void paint(QPainter&, const MapPaintContext& context) const override { frames.push_back(context.turning); }
    mutable std::vector<bool> frames;
};

TEST_F(MapViewTest, AFrameAskedForWhileATurnMayGoOnIsDrawnAsATurningFrame)
{
    // A tile arriving or a picture made mid-turn repaints at the same rotation: that frame turns
    // like its neighbours (nearest, from the turning picture) rather than drawing everything at
    // rest, and the frame at rest comes once the turn has stopped.
    MapPolyline line;
    line.points = {{1, -3}, {-1, 0}, {2, 3}};
    line.color = kRed;
    line.width = 5;
    auto probe = std::make_shared<TurningProbeLayer>();
    ManualClock clock;
    auto view = makeView({0, 0}, 5, {512, 512}, &clock);
    view->setLayers({std::make_shared<PolylineLayer>(QStringLiteral("route"), std::vector<MapPolyline>{line}), probe});
    view->grab();
    view->rotate(10);
    view->grab();
    view->turningComposite().waitForPicture();
    const QImage turned = view->grab().toImage(); // the same rotation, the turn not yet over
    clock.advance(MapView::settleMs);
    QCoreApplication::processEvents();
    view->grab();
    ASSERT_GE(probe->frames.size(), 4u); // the settling repaint may come before the grab
    EXPECT_EQ(std::vector<bool>(probe->frames.begin(), probe->frames.begin() + 3), (std::vector<bool>{false, true, true}));
    EXPECT_FALSE(probe->frames.back()) << "at rest once the turn has stopped";
    EXPECT_EQ(view->turningComposite().renders(), 1) << "the repaint samples the turn's picture";
    // The repainted turning frame puts the line where a turning frame of a fresh view does.
    auto fresh = makeView({0, 0}, 5, {512, 512}, &clock);
    fresh->setLayers({std::make_shared<PolylineLayer>(QStringLiteral("route"), std::vector<MapPolyline>{line})});
    fresh->grab();
    fresh->rotate(10);
    fresh->grab();
    fresh->turningComposite().waitForPicture();
    const QImage expected = fresh->grab().toImage();
    int red = 0;
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            red += near(expected.pixelColor(x, y), kRed) ? 1 : 0;
            differing += turned.pixel(x, y) == expected.pixel(x, y) ? 0 : 1;
        }
    }
    EXPECT_GT(red, 200) << "the line is in view";
    EXPECT_EQ(differing, 0);
}

TEST_F(MapViewTest, TheBackgroundShowsWhereTilesLeaveAGapAndNowhereElse)
{
    // Every tile served and opaque; near the pole the view reaches past the top of the world.
    server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request&) { return pngResponse(kGreen); });
    auto view = makeView({84, 0}, 2);
    view->setLayers({tiles()});
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    ASSERT_TRUE(settle(*view));
    for (const double rotation : {0.0, 20.0}) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        view->rotate(rotation);
        const QImage nearPole = view->grab().toImage();
        EXPECT_TRUE(near(nearPole.pixelColor(256, 5), kBackground)) << "beyond the top of the world";
        EXPECT_TRUE(near(nearPole.pixelColor(256, 500), kGreen));
        view->move({0, 0}, 2);
        view->tileLoader().updateNow();
        ASSERT_TRUE(settle(*view));
        const QImage covered = view->grab().toImage();
        int background = 0;
        for (int y = 0; y < covered.height(); y += 3) {
            for (int x = 0; x < covered.width(); x += 3) {
                background += near(covered.pixelColor(x, y), kGreen) ? 0 : 1;
            }
        }
        EXPECT_EQ(background, 0) << "tiles everywhere";
        view->move({84, 0}, 2);
        view->tileLoader().updateNow();
        ASSERT_TRUE(settle(*view));
    }
}

// Every level in the same checkerboard of level 2's tiles, so that a frame shows the same colours
// wherever it takes its tiles from (a level's own, a parent's, a composite of either).
FakeHttpServer::Response levelTwoCheckerboard(const TileCoordinates& t)
{
    const int shift = std::max(0, t.z - 2);
    return pngResponse(t.z < 2 ? kBlue : ((t.x >> shift) + (t.y >> shift)) % 2 == 0 ? kRed : kGreen);
}

// The colour of that checkerboard at a point of the screen; none a pixel or so from an edge.
std::optional<QColor> levelTwoCheckerboardAt(const MapCamera& camera, const QPointF& screen)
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
void expectLevelTwoCheckerboard(MapView& view, const char* which)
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

TEST_F(MapViewTest, APinchAcrossTileLevelsDrawsCompositesMadeOnAWorkerWhereTheyBelong)
{
    // Level 3 is held back until the pinch has crossed to it.
    server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request& r) {
        FakeHttpServer::Response response = levelTwoCheckerboard(tileOf(r.path));
        response.held = tileOf(r.path).z == 3;
        return response;
    });
    auto view = makeView({20, 30}, 2);
    const TilePainter& painter = view->tileLoader().painter();
    view->setLayers({tiles()});
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    ASSERT_TRUE(settle(*view));
    view->move({20, 30}, 2.3);
    expectLevelTwoCheckerboard(*view, "the first scaled frame, tile by tile while its composite is made");
    painter.waitForComposites();
    expectLevelTwoCheckerboard(*view, "from the composite made on the worker");
    // None when the frames came from the view's bottom picture, scaled, as a loaded machine may
    // have them.
    EXPECT_LE(painter.compositesMade(), 1);
    // Across to level 3, whose tiles are not in yet: level 2's composite stands in, scaled.
    const int madeBefore = painter.compositesMade();
    view->move({20, 30}, 2.6);
    expectLevelTwoCheckerboard(*view, "the level before's composite, scaled");
    EXPECT_EQ(painter.compositesMade(), madeBefore) << "no composite is made on the frame that needs it";
    painter.waitForComposites();
    expectLevelTwoCheckerboard(*view, "level 3's composite, of level 2's tiles");
    // Frames drawn from the view's bottom picture, scaled, need no composite of their own.
    EXPECT_LE(painter.compositesMade(), 2);
    // Level 3's tiles arrive: the cells they cover are drawn again into the composite there is.
    server.releaseHeld();
    ASSERT_TRUE(settle(*view));
    expectLevelTwoCheckerboard(*view, "with level 3's own tiles");
    EXPECT_LE(painter.compositesMade(), 2) << "arrivals are drawn into the composite, not a new one";
    // Back out and turned: whatever composite there is, or the tiles one by one, where they belong.
    view->rotate(30);
    view->move({20, 30}, 2.4);
    expectLevelTwoCheckerboard(*view, "turned, zooming out");
    painter.waitForComposites();
    expectLevelTwoCheckerboard(*view, "turned, from its own composite");
}

TEST_F(MapViewTest, ATurningPictureMadeForAnotherZoomIsDrawnScaledWhereItBelongs)
{
    server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request& r) { return levelTwoCheckerboard(tileOf(r.path)); });
    auto view = makeView({20, 30}, 2.2);
    view->setLayers({tiles()});
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    ASSERT_TRUE(settle(*view));
    view->grab();
    view->rotate(1);
    expectLevelTwoCheckerboard(*view, "drawn as usual while the turning picture is made");
    view->turningComposite().waitForPicture();
    const int made = view->turningComposite().renders(); // the view at rest may have had one made
    ASSERT_GE(made, 1);
    // The pinch goes on before that picture is used: it is for zoom 2.2, the frame is at 2.45,
    // and draws it scaled to its own zoom while the picture for that is made.
    view->move({20, 30}, 2.45);
    view->rotate(2);
    expectLevelTwoCheckerboard(*view, "a frame at another zoom");
    // Its own picture, once made, is sampled.
    view->turningComposite().waitForPicture();
    view->rotate(3);
    expectLevelTwoCheckerboard(*view, "from the picture for its zoom");
    EXPECT_EQ(view->turningComposite().renders(), made + 1);
}

// A frame drawn from a picture against one drawn straight for the same camera: every pixel finds
// its colour within a pixel (nearest sampling of a scaled picture moves edges by that), and the
// shapes lie within a logical pixel (`ratio` device pixels) of where they belong.
void expectSameShapesWithinAPixel(const QImage& drawn, const QImage& expected, qreal ratio = 1.0)
{
    ASSERT_EQ(drawn.size(), expected.size());
    const PixelMatch match = matchWithinAPixel(drawn, expected, [](const QColor& c) { return near(c, kRed) || near(c, kGreen); });
    EXPECT_GT(match.counted, 1000) << "the shapes are in view";
    // A picture drawn scaled widens its line by the zoom's factor and has no smoothed edge pixels
    // of its own: those may differ, the rest not.
    EXPECT_LT(match.differing, match.counted / 5) << "edges may move by a pixel, nothing more";
    // And the shapes lie where they belong: the middle of each colour within a pixel.
    for (const QColor& colour : {kRed, kGreen}) {
        const auto middle = [&](const QImage& image) {
            QPointF sum;
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (near(image.pixelColor(x, y), colour)) {
                        sum += QPointF(x, y);
                        ++count;
                    }
                }
            }
            return count > 0 ? sum / count : QPointF(-1000, -1000);
        };
        const QPointF offset = middle(drawn) - middle(expected);
        EXPECT_LE(std::hypot(offset.x(), offset.y()), ratio) << "colour " << colour.name().toStdString();
    }
}

// The frame drawn by `view` against one a fresh view draws straight for the same camera.
void expectLikeAFreshDrawing(MapView& view, const std::vector<std::shared_ptr<MapLayer>>& layers, MapView& fresh, const char* what)
{
    SCOPED_TRACE(what);
    const QImage drawn = view.grab().toImage();
    ASSERT_EQ(fresh.camera()->zoom(), view.camera()->zoom());
    fresh.setLayers(layers);
    const QImage expected = fresh.grab().toImage(); // its first frame: drawn straight
    expectSameShapesWithinAPixel(drawn, expected);
}

TEST_F(MapViewTest, PansAndPinchesDrawThePictureMadeAtRestWhereAFreshDrawingPutsTheShapes)
{
    // The view at rest has the bottom picture made ahead; the frames of a pan and of a pinch (a
    // zoom about a point off the centre) then draw that picture moved and scaled, and the shapes
    // land where a view drawing them straight puts them.
    const auto layers = pictureShapes();
    auto view = makeView({0, 0}, 5);
    view->setLayers(layers);
    view->grab();
    view->turningComposite().waitForPicture();
    ASSERT_EQ(view->turningComposite().renders(), 1);
    ASSERT_EQ(view->turningComposite().sampledFrames(), 0) << "at rest the layers are drawn crisp";
    const MapCamera start = *view->camera();
    struct Step {
        const char* what;
        QPointF pan;
        double zoom;
    };
    int frames = 0;
    for (const Step& step : {Step{"a pan", {40, -25}, 5.0}, Step{"a pinch in", {0, 0}, 5.3}, Step{"a pinch out", {0, 0}, 4.8},
             Step{"a pinch while panning", {-30, 20}, 5.15}}) {
        const MapCamera moved = start.panned(step.pan).zoomedAround(QPointF(380, 140), step.zoom);
        view->move(moved.center(), moved.zoom());
        expectLikeAFreshDrawing(*view, layers, *makeView(moved.center(), moved.zoom()), step.what);
        ++frames;
        EXPECT_EQ(view->turningComposite().sampledFrames(), frames) << step.what << ": drawn from the picture";
    }
}

TEST_F(MapViewTest, ATurnDrawsAPictureTurnedToItsBearingWhereAFreshDrawingPutsTheShapes)
{
    // While the map turns, the view turned to about its bearing is made from the north-up picture;
    // the next frames draw from it, at a few degrees off its bearing and moved a little, and the
    // shapes land where a view drawing them straight at that bearing puts them.
    const auto layers = pictureShapes();
    auto view = makeView({0, 0}, 5);
    view->setLayers(layers);
    view->grab();
    view->turningComposite().waitForPicture();
    view->rotate(40);
    view->grab(); // from the north-up picture, while the turned one is made
    const TurnedPicture& turned = view->turningComposite().turnedPicture();
    turned.waitForPicture();
    ASSERT_GE(turned.renders(), 1);
    ASSERT_EQ(turned.sampledFrames(), 0);
    const MapCamera start = *view->camera();
    for (const auto& [rotation, pan] : std::vector<std::pair<double, QPointF>>{{41.0, {0, 0}}, {43.5, {0, 0}}, {38.0, {3, -2}}, {46.0, {0, 0}}}) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        const int sampled = turned.sampledFrames();
        const MapCamera moved = start.panned(pan);
        view->move(moved.center(), moved.zoom());
        view->rotate(rotation);
        auto fresh = makeView(view->camera()->center(), 5);
        fresh->rotate(rotation);
        expectLikeAFreshDrawing(*view, layers, *fresh, "a turned frame");
        EXPECT_EQ(turned.sampledFrames(), sampled + 1) << "drawn from the turned picture";
        turned.waitForPicture(); // as a frame's time would let it
    }
    EXPECT_EQ(view->turningComposite().renders(), 1) << "the north-up picture is not painted again";
    ASSERT_TRUE(rest(*view));
    view->grab();
    EXPECT_FALSE(turned.holding()) << "at rest its memory goes back";
}

// Lines and areas all over a picture's reach, so that what a moved picture kept of the one before
// and what it painted anew both show in the view.
std::pair<std::vector<MapPolyline>, std::vector<MapPolygon>> shapesAllOverThePicture()
{
    std::vector<MapPolyline> lines;
    for (int i = -12; i <= 12; ++i) {
        MapPolyline across;
        across.points = {{i * 1.7, -40}, {i * 1.7 + 3, 40}};
        across.color = kRed;
        across.width = 5;
        lines.push_back(across);
    }
    std::vector<MapPolygon> areas;
    for (int i = -6; i <= 6; ++i) {
        MapPolygon area;
        area.points = {{-30, i * 6.0}, {30, i * 6.0 + 1.5}, {30, i * 6.0 + 3}};
        area.fillColor = kGreen;
        areas.push_back(area);
    }
    return {lines, areas};
}

TEST_F(MapViewTest, APanBeyondThePictureMovesItAndWhatItKeptLandsWhereADirectDrawingPutsIt)
{
    const auto [lines, areas] = shapesAllOverThePicture();
    const auto layers = std::vector<std::shared_ptr<MapLayer>>{std::make_shared<PolygonLayer>(QStringLiteral("areas"), areas),
        std::make_shared<PolylineLayer>(QStringLiteral("lines"), lines)};
    auto view = makeView({0, 0}, 5);
    view->setLayers(layers);
    view->grab();
    view->turningComposite().waitForPicture();
    // Pans of 170 pixels, each past half the picture's room to move, some turning as they go.
    const std::vector<std::pair<double, QPointF>> steps{{0, {170, 0}}, {0, {170, 40}}, {-20, {-60, 170}}, {30, {-170, -170}}};
    for (const auto& [rotation, pan] : steps) {
        const MapCamera moved = view->camera()->panned(pan);
        view->move(moved.center(), moved.zoom());
        view->rotate(rotation);
        view->grab(); // has the next picture made
        view->turningComposite().waitForPicture();
        const int sampled = view->turningComposite().sampledFrames();
        auto fresh = makeView(view->camera()->center(), 5);
        fresh->rotate(rotation);
        const std::string what = "a pan by " + std::to_string(pan.x()) + "," + std::to_string(pan.y());
        expectLikeAFreshDrawing(*view, layers, *fresh, what.c_str());
        EXPECT_EQ(view->turningComposite().sampledFrames(), sampled + 1) << what << ": drawn from the moved picture";
    }
    EXPECT_GE(view->turningComposite().movedRenders(), 3) << "the pictures were moved, not painted whole";
}

TEST_F(MapViewTest, APictureFinishedForACameraLeftBehindIsDrawnForTheCameraNow)
{
    // The picture is made for where the view was; the view has moved and zoomed by the time it
    // is ready. It is drawn moved and scaled to the camera now, or not at all, never placed as if
    // it had been made for this camera.
    const auto layers = pictureShapes();
    auto view = makeView({0, 0}, 5);
    view->setLayers(layers);
    view->grab(); // the picture for here is being made
    const MapCamera moved = view->camera()->panned({90, 60}).zoomedAround(QPointF(100, 400), 5.25);
    view->move(moved.center(), moved.zoom());
    view->turningComposite().waitForPicture();
    expectLikeAFreshDrawing(*view, layers, *makeView(moved.center(), moved.zoom()), "the picture for the old camera, moved and scaled");
    EXPECT_EQ(view->turningComposite().sampledFrames(), 1);
    // Far beyond it: the layers are drawn straight until the picture around the view is ready.
    const MapCamera far = view->camera()->panned({1500, 0});
    view->move(far.center(), far.zoom());
    MapPolyline line;
    line.points = {far.center(), {far.center().latitude + 5, far.center().longitude + 5}};
    line.color = kRed;
    line.width = 6;
    MapPolygon area;
    area.points = {far.center(), {far.center().latitude - 5, far.center().longitude}, {far.center().latitude, far.center().longitude - 5}};
    area.fillColor = kGreen;
    const std::vector<std::shared_ptr<MapLayer>> there{std::make_shared<PolygonLayer>(QStringLiteral("area"), std::vector<MapPolygon>{area}),
        std::make_shared<PolylineLayer>(QStringLiteral("route"), std::vector<MapPolyline>{line})};
    view->setLayers(there);
    expectLikeAFreshDrawing(*view, there, *makeView(far.center(), far.zoom()), "other layers, past the picture's edge");
    EXPECT_EQ(view->turningComposite().sampledFrames(), 1) << "a picture of other layers is never shown";
}

TEST_F(MapViewTest, APinchHasThePictureForTheZoomItHeadsToMadeAheadAndDrawsItWhereItBelongsAcrossTheZoom)
{
    // Frames 16 ms apart, each a fiftieth of a level further, about a point off the centre: the
    // next picture is made for the zoom the pinch will be at when it is ready, and every frame
    // drawn from a picture for another zoom puts the shapes where a direct drawing does. The
    // shapes are broad, as a magnified picture's edges may move by a pixel.
    MapPolyline line;
    line.points = {{2, -6}, {-2, 0}, {4, 6}};
    line.color = kRed;
    line.width = 12;
    MapPolygon area;
    area.points = {{-4, -4}, {-4, 4}, {-10, 0}};
    area.fillColor = kGreen;
    const std::vector<std::shared_ptr<MapLayer>> layers{std::make_shared<PolygonLayer>(QStringLiteral("area"), std::vector<MapPolygon>{area}),
        std::make_shared<PolylineLayer>(QStringLiteral("route"), std::vector<MapPolyline>{line})};
    ManualClock clock;
    auto view = makeView({0, 0}, 5, {512, 512}, &clock);
    view->setLayers(layers);
    view->grab();
    view->turningComposite().waitForPicture();
    const MapCamera start = *view->camera();
    struct Pinch {
        const char* what;
        double step; // levels a frame
    };
    for (const Pinch& pinch : {Pinch{"a pinch out", -0.02}, Pinch{"a pinch in", 0.02}}) {
        SCOPED_TRACE(pinch.what);
        view->move(start.center(), start.zoom());
        clock.advance(1000); // at rest
        view->grab();
        view->turningComposite().waitForPicture();
        double zoom = start.zoom();
        const int made = view->turningComposite().renders();
        const auto frame = [&] {
            clock.advance(16);
            zoom += pinch.step;
            const MapCamera moved = start.zoomedAround(QPointF(380, 140), zoom);
            view->move(moved.center(), moved.zoom());
            view->grab();
        };
        // The picture at rest holds the view for a while; then the next one is asked for.
        while (view->turningComposite().renders() == made && !view->turningComposite().preparing() && std::abs(zoom - 5) < 1) {
            frame();
        }
        const double asked = zoom;
        view->turningComposite().waitForPicture();
        frame();
        const double ahead = view->turningComposite().pictureZoom() - asked;
        EXPECT_GE(ahead * (pinch.step > 0 ? 1 : -1), 0.1) << "made for where the pinch heads, " << ahead << " levels from the zoom it was asked at";
        for (int i = 0; i < 3; ++i) {
            const int sampled = view->turningComposite().sampledFrames();
            const std::string what = std::string(pinch.what) + " at zoom " + std::to_string(zoom) + ", the picture's "
                + std::to_string(view->turningComposite().pictureZoom());
            const MapCamera moved = *view->camera();
            expectLikeAFreshDrawing(*view, layers, *makeView(moved.center(), moved.zoom()), what.c_str());
            EXPECT_EQ(view->turningComposite().sampledFrames(), sampled + 1) << what << ": drawn from the picture";
            for (int k = 0; k < 4; ++k) {
                frame();
            }
        }
    }
}

TEST_F(MapViewTest, AtAFractionalDisplayScaleMovedPicturesLandWhereADirectDrawingPutsTheShapes)
{
    // At 125 % a logical pixel is not a whole device pixel: the picture is moved by steps of a few
    // logical pixels that are, so that what it keeps of the one before lands on whole pixels, and
    // every frame drawn from it matches the shapes drawn straight.
    constexpr qreal ratio = 1.25;
    const auto [lines, areas] = shapesAllOverThePicture();
    const std::vector<std::shared_ptr<const MapLayer>> layers{std::make_shared<PolygonLayer>(QStringLiteral("areas"), areas),
        std::make_shared<PolylineLayer>(QStringLiteral("lines"), lines)};
    const std::vector<quint64> revisions(layers.size(), 0);
    const auto viewportOf = [](const MapCamera& camera) {
        const QSizeF size = camera.size();
        return QPolygonF({camera.screenToLocal({0, 0}), camera.screenToLocal({size.width(), 0}),
                   camera.screenToLocal({size.width(), size.height()}), camera.screenToLocal({0, size.height()})})
            .boundingRect();
    };
    const auto image = [] {
        QImage frame(640, 640, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        frame.fill(kBackground);
        return frame;
    };
    TurningComposite composite;
    MapCamera camera({0, 0}, 5, 0, QSizeF(512, 512));
    composite.prepare({camera, viewportOf(camera), ratio, nullptr, false}, layers, revisions, kBackground);
    composite.waitForPicture();
    // Pans of 250 pixels, each past half the picture's room to move, by whole and odd pixels.
    for (const QPointF pan : {QPointF(250, 0), QPointF(251, 43), QPointF(-61, 250), QPointF(-250, -253)}) {
        camera = camera.panned(pan);
        const MapPaintContext context{camera, viewportOf(camera), ratio, nullptr, true};
        composite.prepare(context, layers, revisions, kBackground, true); // has the next picture made
        composite.waitForPicture();
        const std::string what = "a pan by " + std::to_string(pan.x()) + "," + std::to_string(pan.y());
        SCOPED_TRACE(what);
        QImage drawn = image();
        {
            QPainter painter(&drawn);
            painter.setTransform(camera.localToScreenTransform());
            const int sampled = composite.sampledFrames();
            ASSERT_TRUE(composite.paint(painter, context, layers, revisions, kBackground)) << "drawn from the picture";
            EXPECT_EQ(composite.sampledFrames(), sampled + 1);
        }
        QImage expected = image();
        {
            QPainter painter(&expected);
            painter.setTransform(camera.localToScreenTransform());
            const MapPaintContext straight{camera, viewportOf(camera), ratio, nullptr, false};
            for (const auto& layer : layers) {
                painter.save();
                layer->paint(painter, straight);
                painter.restore();
            }
        }
        expectSameShapesWithinAPixel(drawn, expected, ratio);
    }
    EXPECT_GE(composite.movedRenders(), 3) << "the pictures were moved, not painted whole";
}

TEST_F(MapViewTest, APinchAcrossATileLevelShowsTheLevelADirectDrawingShows)
{
    // Level 1 blue, level 2 red, every tile in the cache: a frame at a zoom that draws level 2
    // shows red, whatever picture the pinch made before; a frame at a zoom that draws level 1
    // shows blue. Frames 16 ms apart as a pinch draws them, the pictures made ahead waited for;
    // and a jump across the level, drawn straight while the tiles' composite of the level before
    // is all there is.
    ManualClock clock;
    const int source = cache.sourceId(tiles()->identity());
    QImage blue(256, 256, QImage::Format_RGB32);
    blue.fill(kBlue);
    QImage red(256, 256, QImage::Format_RGB32);
    red.fill(kRed);
    for (int z = 0; z <= 3; ++z) {
        for (int y = 0; y < (1 << z); ++y) {
            for (int x = 0; x < (1 << z); ++x) {
                cache.insert({source, z, x, y}, z == 2 ? red : blue);
            }
        }
    }
    struct Pinch {
        const char* what;
        double from;
        double step;
        int sampled; // at least, of the frames
    };
    for (const Pinch& pinch : {Pinch{"in, from level 1 to level 2", 1.3, 0.03, 9}, Pinch{"out, from level 2 to level 1", 1.7, -0.03, 9},
             Pinch{"a jump in", 1.35, 0.3, 0}, Pinch{"a jump out", 1.65, -0.3, 0}}) {
        SCOPED_TRACE(pinch.what);
        auto view = makeView({0, 0}, pinch.from, {300, 300}, &clock);
        view->setLayers({tiles()});
        view->grab();
        clock.advance(1000); // at rest
        view->grab(); // the picture is made ahead, and the tiles' composite
        view->turningComposite().waitForPicture();
        view->tileLoader().painter().waitForComposites();
        view->grab();
        int sampled = 0;
        for (double zoom = pinch.from; std::abs(zoom - 1.5) < 0.25; zoom += pinch.step) {
            clock.advance(16);
            view->move({0, 0}, zoom);
            const int before = view->turningComposite().sampledFrames();
            const QImage frame = view->grab().toImage();
            sampled += view->turningComposite().sampledFrames() - before;
            const QColor want = std::lround(zoom) == 2 ? kRed : kBlue;
            EXPECT_TRUE(near(frame.pixelColor(150, 150), want) && near(frame.pixelColor(10, 290), want))
                << "at zoom " << zoom << " the level a direct drawing shows, not " << frame.pixelColor(150, 150).name().toStdString()
                << (view->turningComposite().sampledFrames() > before ? ", from a picture of zoom " + std::to_string(view->turningComposite().pictureZoom()) : ", drawn straight");
            view->turningComposite().waitForPicture();
        }
        EXPECT_GE(sampled, pinch.sampled) << "most frames of a pinch drawn from a picture";
    }
}

TEST_F(MapViewTest, APinchHeadingToAnotherTileLevelAsksForItsTilesBeforeItGetsThere)
{
    server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request& r) { return levelTwoCheckerboard(tileOf(r.path)); });
    ManualClock clock;
    auto view = makeView({20, 30}, 2.0, {512, 512}, &clock);
    view->setLayers({tiles()});
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    ASSERT_TRUE(settle(*view));
    const auto levelThreeAsked = [&] {
        for (const auto& request : server.requests()) {
            if (tileOf(request.path).z == 3) {
                return true;
            }
        }
        return false;
    };
    ASSERT_FALSE(levelThreeAsked());
    // A pinch in, a fiftieth of a level a frame 16 ms apart, stopped before it draws level 3.
    double zoom = 2.0;
    while (zoom < 2.46 && !levelThreeAsked()) {
        clock.advance(16);
        zoom += 0.02;
        view->move({20, 30}, zoom);
        view->grab();
        QCoreApplication::processEvents();
        waitUntil([&] { return levelThreeAsked(); }, 20);
    }
    EXPECT_TRUE(levelThreeAsked()) << "level 3 asked for by zoom " << zoom;
    EXPECT_LT(zoom, 2.46);
    ASSERT_TRUE(settle(*view));
    // Once the pinch stops, nothing more is asked for ahead: the frame at rest is of level 2.
    clock.advance(MapView::settleMs);
    QCoreApplication::processEvents();
    const auto asked = server.requests().size();
    view->grab();
    ASSERT_TRUE(settle(*view));
    EXPECT_EQ(server.requests().size(), asked);
    expectLevelTwoCheckerboard(*view, "at rest, below level 3");
}

TEST_F(MapViewTest, APanKeepsItsPictureThroughTilesElsewhereAndNotThroughOneItShows)
{
    server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request&) { return pngResponse(kRed); });
    // Small enough that the pans below stay on the four tiles in view: no tile comes in for them.
    auto view = makeView({0, 0}, 2, {200, 200});
    auto layer = tiles();
    // Every tile of the picture's reach, and their parents, are in: none comes in on its own.
    const int source = cache.sourceId(layer->identity());
    QImage red(256, 256, QImage::Format_RGB32);
    red.fill(kRed);
    for (int z = 0; z <= 2; ++z) {
        for (int y = 0; y < (1 << z); ++y) {
            for (int x = 0; x < (1 << z); ++x) {
                cache.insert({source, z, x, y}, red);
            }
        }
    }
    view->setLayers({layer});
    ASSERT_TRUE(settle(*view));
    view->grab(); // at rest: the picture is made ahead
    view->turningComposite().waitForPicture();
    const int made = view->turningComposite().renders();
    const auto panBy = [&](QPointF delta) {
        const MapCamera moved = view->camera()->panned(delta);
        EXPECT_TRUE(view->move(moved.center(), moved.zoom()));
        return view->grab().toImage();
    };
    panBy({10, 0});
    EXPECT_EQ(view->turningComposite().sampledFrames(), 1);
    // A tile of the source on another level: what the picture shows is as it was.
    QImage blue(256, 256, QImage::Format_RGB32);
    blue.fill(kBlue);
    cache.insert({source, 5, 0, 0}, blue);
    QImage frame = panBy({10, 0});
    EXPECT_EQ(view->turningComposite().sampledFrames(), 2) << "still drawn from the picture";
    EXPECT_EQ(view->turningComposite().renders(), made) << "and no new one made for it";
    EXPECT_TRUE(near(frame.pixelColor(100, 100), kRed));
    // A tile in view comes in anew: the frame shows it, never the picture without it.
    QImage green(256, 256, QImage::Format_RGB32);
    green.fill(kGreen);
    cache.insert({source, 2, 1, 2}, green); // under the view's middle
    frame = panBy({-5, 0});
    EXPECT_TRUE(near(frame.pixelColor(100, 100), kGreen)) << "the tile that came in";
    EXPECT_TRUE(near(frame.pixelColor(20, 20), kRed));
    EXPECT_EQ(view->turningComposite().sampledFrames(), 2);
    view->turningComposite().waitForPicture();
    frame = panBy({-5, 0});
    EXPECT_EQ(view->turningComposite().sampledFrames(), 3) << "the picture made with it";
    EXPECT_TRUE(near(frame.pixelColor(100, 100), kGreen));
}

} // namespace
} // namespace qm
