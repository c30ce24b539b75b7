/*
 * Drives a map view, and in one test its tile loader alone, against a fake tile server or a
 * provider in memory, and checks what is drawn, asked for and signalled. A test first sets how
 * tiles are answered, then hands the layers over, which starts the loading, waits for the answers
 * and only then grabs a frame to compare single pixels. Retries, long presses and double clicks
 * run on a manual clock, while answers arrive in real time, so a test waits for an answer before
 * it advances the clock. Two small helper classes stand in for a layer that can take over a
 * gesture and for a tile source that counts its loads.
 */
#include "map_view_test_fixture.h"

namespace qm {
namespace {

// Before the first layout there is no camera, so each camera call returns false and leaves nothing
// behind: the camera that appears later is the start camera, not the refused move to 47.5, -122.3.
TEST_F(MapViewTest, RefusesCameraMovesUntilLaidOut)
{
    MapOptions options;
    MapView view(options, nullptr, network, cache, Clock::system());
    QSignalSpy ready(&view, &MapView::mapReady);
    EXPECT_FALSE(view.camera().has_value());
    EXPECT_FALSE(view.move({47.5, -122.3}, 9));
    EXPECT_FALSE(view.rotate(10));
    EXPECT_FALSE(view.fitBounds({40, -100, 41, -99}));

    // Giving the view a size and showing it brings about the layout, and mapReady must come once
    // for it. The spy was connected before this, so the signal cannot be missed.
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
    ASSERT_TRUE(view.camera().has_value());
    EXPECT_EQ(view.camera()->center().latitude, 39.8283); // the start camera
    EXPECT_EQ(view.camera()->zoom(), 6.0);

    // Connected only now, so the calls refused above and the start camera are not counted. The
    // three changes expected below are the two moves and the rotation.
    QSignalSpy changes(&view, &MapView::cameraChanged);
    EXPECT_TRUE(view.move({47.5, -122.3}, 25));
    EXPECT_EQ(view.camera()->zoom(), 18.0) << "clamped to the upper limit";
    EXPECT_TRUE(view.move({47.5, -122.3}, 1));
    EXPECT_EQ(view.camera()->zoom(), 3.0) << "clamped to the lower limit";
    EXPECT_TRUE(view.rotate(-45));
    EXPECT_EQ(view.camera()->rotation(), -45.0);
    ASSERT_EQ(changes.count(), 3);
    EXPECT_FALSE(changes.last().at(1).toBool()) << "programmatic moves are not gestures";
    // New limits apply to the camera as it stands: the zoom of 3 left by the last move is raised
    // to 5 without another move. This comes after the count of changes, so it does not disturb it.
    view.setZoomLimits(5, 12);
    EXPECT_EQ(view.camera()->zoom(), 5.0);
}

TEST_F(MapViewTest, DrawsServedTilesAndAMarkerWhereTheyBelong)
{
    // Quadrants of different colours at zoom 1: the four tiles of the world.
    server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request& r) {
        // World tiles at zoom 1 are two by two, 256 px each, so x 0 covers the frame's columns 0
        // to 255 and x 1 the rest. A tile drawn in the wrong column shows as the wrong colour.
        const TileCoordinates t = tileOf(r.path);
        return pngResponse(t.x == 0 ? kRed : kGreen);
    });
    auto view = makeView({0, 0}, 1);
    MapMarker marker;
    marker.id = QStringLiteral("m1");
    marker.position = {40.0, 90.0};
    marker.size = {20, 20};
    marker.paint = [](QPainter& p, const QSizeF& s) { p.fillRect(QRectF(QPointF(), s), kBlue); };
    // The lambda is called on the spot, so headerOptions holds the finished options and not a
    // function.
    const auto headerOptions = [] {
        TileLayerOptions o;
        o.headers = {{"User-Agent", "Quillmarsh test (com.quillmarsh.quillmarsh)"}};
        return o;
    }();
    view->setLayers({tiles(headerOptions), std::make_shared<MarkerLayer>(QStringLiteral("markers"), std::vector<MapMarker>{marker})});
    // Four requests are the whole world at zoom 1. Waiting for them first makes sure that loading
    // has begun before the view is asked whether it has settled.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() >= 4; }));
    ASSERT_TRUE(settle(*view));
    EXPECT_EQ(server.requests().front().header("user-agent"), "Quillmarsh test (com.quillmarsh.quillmarsh)");

    const QImage frame = view->grab().toImage();
    EXPECT_TRUE(near(frame.pixelColor(100, 100), kRed)) << "west half from the x=0 tiles";
    EXPECT_TRUE(near(frame.pixelColor(150, 400), kRed));
    EXPECT_TRUE(near(frame.pixelColor(300, 100), kGreen)) << "east half from the x=1 tiles";
    const QPointF at = view->camera()->latLngToScreen(marker.position);
    EXPECT_TRUE(near(frame.pixelColor(at.toPoint()), kBlue)) << "the marker at its position";
    // The box is 20 px wide and centred on the position, so it reaches 10 px to each side. A point
    // 14 px to the east is 4 px outside it and must show the tile.
    EXPECT_TRUE(near(frame.pixelColor((at + QPointF(14, 0)).toPoint()), kGreen)) << "and no larger than its box";
}

TEST_F(MapViewTest, AMissingTileKeepsItsParentsImage)
{
    server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request& r) {
        const TileCoordinates t = tileOf(r.path);
        // Tile 3/3/3 alone is refused. Its parent is 2/1/1, as each coordinate halves rounding
        // down, and that one is served red while level 3 is green, so the colour tells which level
        // filled the gap.
        if (t.z == 3 && t.x == 3 && t.y == 3) {
            return FakeHttpServer::Response::text("no such tile", 404);
        }
        return pngResponse(t.z == 2 ? kRed : kGreen);
    });
    // Level 2 has to be in the cache before the view goes to level 3, or there would be no parent
    // image to fall back on.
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
    // The signal names the layer first and the tile second, so a listener can tell which of
    // several layers has the gap.
    EXPECT_EQ(failed.first().at(1).value<TileCoordinates>(), (TileCoordinates{3, 3, 3}));

    // A missing tile is not asked for again, even after the view moves and comes back.
    view->move({0, 1}, 3);
    view->move({0, 0}, 3);
    // Nothing is expected to happen, so there is no event to wait for: the 50 ms give a wrong
    // second request the time to reach the server and be counted.
    QTest::qWait(50);
    EXPECT_EQ(server.requestCount(QStringLiteral("/tiles/3/3/3.png")), 1);
}

// The schedule checked is: first request, a second 1 s after it failed, a third 4 s after that,
// then the failure is reported, and a fresh attempt comes 60 s later.
TEST_F(MapViewTest, RetriesAPassingFailureThenGivesUp)
{
    ManualClock clock;
    server.on("GET", "/tiles/*", std::vector<FakeHttpServer::Response>{FakeHttpServer::Response::text("busy", 503)});
    auto view = makeView({0, 0}, 0, {256, 256}, &clock);
    QSignalSpy failed(view.get(), &MapView::tileFailed);
    view->setLayers({tiles()});
    const QString path = QStringLiteral("/tiles/0/0/0.png");
    // The request count alone is not enough: the server has counted the request before the loader
    // has its answer. Only with nothing pending has the failure been taken in, so that the delay
    // runs from the clock's present time and the 999 ms below are measured from the right moment.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(path) == 1 && view->tileLoader().pendingCount() == 0; }));
    clock.advance(999);
    QTest::qWait(20);
    EXPECT_EQ(server.requestCount(path), 1) << "no retry before 1 s";
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(path) == 2 && view->tileLoader().pendingCount() == 0; }));
    // While a retry is still to come the failure is not reported; tileFailed waits until the third
    // answer is a failure as well.
    EXPECT_EQ(failed.count(), 0);
    clock.advance(4000);
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(server.requestCount(path), 3);
    clock.advance(30'000);
    QTest::qWait(20);
    EXPECT_EQ(server.requestCount(path), 3) << "a failed tile rests for a minute";
    // The two steps of 30,000 ms add up to the full minute, so the fourth request falls due
    // exactly here and not at the step before.
    clock.advance(30'000);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(path) == 4; }));
}

TEST_F(MapViewTest, CancelsRequestsForTilesThatLeftTheView)
{
    // Tiles around (0, 0) answer slowly; tiles far east at once.
    server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request& r) {
        const TileCoordinates t = tileOf(r.path);
        FakeHttpServer::Response response = pngResponse(kGreen);
        // Zoom 8 has 256 columns. Longitude 0 lies at column 128 and longitude 170 at (170 + 180)
        // / 360 * 256, about 248.9, so column 200 parts the old view from the new one.
        response.delayMs = t.x < 200 ? 3000 : 0;
        return response;
    });
    // At most two requests run at once, which leaves the others of the first view queued, where
    // they can still be dropped. Declared before the view, the network also outlives it, as locals
    // are destroyed in reverse order.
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
    // Has the loader act on the new camera now, so the wait below cannot succeed on a state from
    // before the move.
    view.tileLoader().updateNow();
    ASSERT_TRUE(waitUntil([&] { return view.tileLoader().pendingCount() == 0 && slow.runningCount() == 0; }));
    int oldRequests = 0;
    for (const auto& r : server.requests()) {
        oldRequests += tileOf(r.path).x < 200 ? 1 : 0;
    }
    EXPECT_LE(oldRequests, 2) << "only the two already running may reach the server";
    // The view hands out plain map layers, while the visible range depends on tile settings, hence
    // the cast. The count then has to match exactly: fewer requests would mean a gap, more would
    // mean tiles asked for twice.
    const auto range = TileRange::visible(*std::dynamic_pointer_cast<TileLayer>(view.layers().front()), *view.camera());
    EXPECT_EQ(static_cast<int>(server.requests().size()) - oldRequests, range.count()) << "the new view loaded whole";
}

TEST_F(MapViewTest, TilesAskedForAheadOfAPinchAreAskedForOnceAndComeInWhenTheHeadingIsDropped)
{
    // Every answer held back: the requests stay outstanding, so a second one for a tile shows.
    server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request&) {
        FakeHttpServer::Response response = pngResponse(kGreen);
        response.held = true;
        return response;
    });
    ManualClock clock;
    TileLoader loader(cache, network, clock);
    const auto layer = tiles();
    loader.setLayers({layer});
    const LatLng centre{20, 30};
    const MapCamera there(centre, 3.2, 0, QSizeF(512, 512));
    const TileRange range = TileRange::visible(*layer, there);
    // Running and queued requests are counted together, because a held answer keeps its request
    // running and the ones behind it may never leave the queue.
    const auto outstanding = [&] { return network.runningCount() + network.queuedCount(); };
    // A pinch in from level 2 heading to level 3: its tiles are asked for ahead.
    loader.setCamera(MapCamera(centre, 2.2, 0, QSizeF(512, 512)));
    loader.setHeading(there);
    // At least, not exactly: level 2's own tiles may be outstanding as well while the camera is
    // still at 2.2. Once the camera stands at 3.2 the count has to be exact.
    ASSERT_TRUE(waitUntil([&] { return outstanding() >= range.count(); }));
    // The camera gets there: what the heading asked for is not asked for again.
    loader.setCamera(there);
    QTest::qWait(30);
    EXPECT_EQ(outstanding(), range.count()) << "each tile of level 3 asked for once";
    // The pinch stops: the camera's fetcher takes over what was asked for ahead, and all comes in.
    loader.setHeading(std::nullopt);
    QTest::qWait(30);
    EXPECT_EQ(outstanding(), range.count()) << "the view's tiles still on their way";
    const int source = cache.sourceId(layer->identity());
    const auto allIn = [&] {
        for (int y = range.y0; y <= range.y1; ++y) {
            for (int x = range.x0; x <= range.x1; ++x) {
                // The range may run past the edge of the world, while the cache is keyed by
                // columns inside it: level 3 has 1 << 3 = 8 columns, so x 8 would be looked up as
                // column 0.
                if (!cache.contains({source, range.z, TileRange::wrapColumn(x, 1 << range.z), y})) {
                    return false;
                }
            }
        }
        return true;
    };
    EXPECT_TRUE(waitUntil([&] {
        // Released again at each poll: answering the running requests lets queued ones reach the
        // server, and their answers are held in turn. A single release would leave those waiting
        // for good.
        server.releaseHeld();
        return allIn() && outstanding() == 0;
    }));
}

TEST_F(MapViewTest, ALineAcrossTheDateLineTakesTheShortSide)
{
    auto view = makeView({0, 180}, 3);
    MapPolyline line;
    // Taken as plain numbers the ends are 340 degrees apart, and a line drawn that way would run
    // off both sides of the frame, through x 150 and x 400, and miss the centre.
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
    // Four corners, the first not repeated at the end. The edge from the last corner back to the
    // first, along longitude -4, exists only if the layer closes the outline, and it is one of the
    // edges sampled below.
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
    // A border of 4 px centred on the edge reaches 2 px each way, so 4 px to the west is bare map
    // and 4 px to the east is fill.
    EXPECT_TRUE(near(frame.pixelColor((westEdge + QPointF(-4, 0)).toPoint()), kBackground)) << "two pixels each side";
    EXPECT_TRUE(near(frame.pixelColor((westEdge + QPointF(4, 0)).toPoint()), kGreen));
    // Along the dotted top edge both dots and gaps appear.
    const QPointF a = view->camera()->latLngToScreen({2, 1.5});
    // The samples start and stop half a degree short of the corners, where the side borders would
    // add red. At zoom 5 a degree is 8192 / 360, about 22.8 px, so some 45 pixels are looked at.
    const QPointF b = view->camera()->latLngToScreen({2, 3.5});
    int red = 0, gap = 0;
    for (int x = int(a.x()); x < int(b.x()); ++x) {
        const QColor c = frame.pixelColor(x, int(std::round(a.y())));
        red += near(c, kRed, 40) ? 1 : 0;
        // Gaps are judged more strictly than dots, 10 against 40, so a half covered pixel at a
        // dot's edge does not pass for a gap.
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

    // The marker sits at the view's centre, (200, 200), and is 30 px wide, so it spans 185 to 215
    // each way and the click 10 px off centre still hits it.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(210, 190));
    EXPECT_EQ(markerTaps, 1);
    ASSERT_EQ(markerSpy.count(), 1);
    EXPECT_EQ(markerSpy.first().at(1).toString(), QStringLiteral("KPAE"));
    EXPECT_EQ(taps.count(), 0) << "the marker took the tap";

    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(50, 300));
    ASSERT_EQ(taps.count(), 1);
    const LatLng expected = view->camera()->screenToLatLng(QPointF(50, 300));
    // Compared exactly: the camera has not moved since the click, so converting the same point
    // gives the same numbers.
    EXPECT_EQ(taps.first().at(1).value<LatLng>(), expected);

    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(100, 100));
    // A press becomes a long press at 500 ms: 499 must do nothing and one more must fire it, with
    // the button still down.
    clock.advance(499);
    EXPECT_EQ(longPresses.count(), 0);
    clock.advance(1);
    ASSERT_EQ(longPresses.count(), 1);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(taps.count(), 1) << "a long press is no tap";

    QTest::mouseClick(view.get(), Qt::RightButton, {}, QPoint(120, 80));
    // The clock has not been advanced since the release, so the right click is reported at once,
    // without the 500 ms.
    ASSERT_EQ(longPresses.count(), 2) << "a right click counts as a long press";
    EXPECT_EQ(longPresses.last().at(0).toPointF(), QPointF(120, 80));

    // A layer whose markers take no taps (a route's waypoints) over the airport and over bare map:
    // the tap reaches the airport below, or the map.
    struct PassingMarkers : MarkerLayer {
        using MarkerLayer::MarkerLayer;
        // Turns the whole layer away from hit testing, so a marker of it is still drawn but the
        // search for a target goes on beneath it.
        bool takesTaps() const override { return false; }
    };
    MapMarker overAirport = marker;
    overAirport.id = QStringLiteral("route_0");
    // The copy would otherwise carry the airport's callback along, and markerTaps could not tell
    // which of the two markers had been hit.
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
    // Still the two airport taps: the tap that went through to the map must not be reported as a
    // marker tap too.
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
    // The point first grabbed has to lie under the pointer at the end. A drag that lost the pixels
    // needed to recognise it, or that counted one of the two moves twice, would be off.
    const LatLng underPointer = view->camera()->screenToLatLng(QPointF(260, 220));
    EXPECT_NEAR(underPointer.latitude, grabbed.latitude, 1e-9) << "the map follows the pointer";
    EXPECT_NEAR(underPointer.longitude, grabbed.longitude, 1e-9);

    const QPointF pointer(80, 300);
    const LatLng before = view->camera()->screenToLatLng(pointer);
    // The angle is in eighths of a degree, 120 to a usual wheel notch, so 240 is two notches. Zoom
    // 7 becomes 8, which makes a notch half a level.
    QWheelEvent wheel(pointer, view->mapToGlobal(pointer), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &wheel);
    EXPECT_DOUBLE_EQ(view->camera()->zoom(), 8.0);
    EXPECT_NEAR(view->camera()->screenToLatLng(pointer).latitude, before.latitude, 1e-9) << "zoom around the pointer";
    EXPECT_NEAR(view->camera()->screenToLatLng(pointer).longitude, before.longitude, 1e-9);

    // The same drag and the same wheel event are sent again below, so an unchanged camera is due
    // to the switched off gestures and not to other input.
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
    // The press point is kept even when the answer is no. Only a press within 20 px of the hot
    // spot is watched, and the distance pulled is later measured from the press, not from the
    // spot.
    bool pointerWatched(const MapPointerEvent& event) override
    {
        m_press = event.screen;
        return QLineF(event.screen, m_hot).length() <= 20;
    }
    // Assigns and returns in one: the view is told whether the layer takes over, and the test can
    // read the last answer. The bound is inclusive, so a pull of exactly 20 px takes the gesture
    // and one of 12 px does not.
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
    // With double tap zoom on, a tap is held back until a second click can no longer come. Off, it
    // is reported on release and can be counted straight away.
    gestures.setFlag(MapGesture::doubleTapZoom, false);
    view->setGestures(gestures);
    QSignalSpy taps(view.get(), &MapView::tapped);
    QSignalSpy longPresses(view.get(), &MapView::longPressed);
    const MapCamera still = *view->camera();

    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(205, 200));
    EXPECT_EQ(taps.count(), 1) << "a tap on the watched spot reaches the map";
    // The watch has to end even though the layer did not take the gesture, or it would go on
    // waiting for a pull that is over.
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
    // The 12 px pull is where both sides hold back: too short for the layer, yet the map neither
    // pans nor counts a tap, as the press was watched.
    EXPECT_FALSE(layer->taken);

    // Pulled 20 px: the layer takes the gesture, the map still does not pan.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(view.get(), QPoint(220, 200));
    QTest::mouseMove(view.get(), QPoint(260, 230));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(260, 230));
    EXPECT_TRUE(layer->taken);
    // One, not two: the move to (220, 200) went to watchedPointerMoved and decided the takeover,
    // and only the move after it arrives as an ordinary pointer move.
    EXPECT_EQ(layer->moves, 1);
    EXPECT_EQ(layer->releases, 1);
    EXPECT_EQ(*view->camera(), still);

    // Away from the spot the map pans as always.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(view.get(), QPoint(80, 60));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(80, 60));
    // The press at (50, 50) is about 212 px from the hot spot, far outside the 20 px, so the layer
    // declines it and the pan is not held.
    EXPECT_FALSE(*view->camera() == still);
}

// Serves tiles from memory; an empty tile where the row is odd.
class StripeProvider : public TileProvider {
public:
    // The same for each instance, so layers built anew around this source find the tiles an
    // earlier layer loaded.
    QString cacheKey() const override { return QStringLiteral("stripes"); }
    QCoro::Task<QImage> loadTile(TileCoordinates tile) override
    {
        // Counted before the check for odd rows, so an empty tile counts as a load like a filled
        // one, and loads equals the number of tiles asked for.
        ++loads;
        levels.insert(tile.z);
        if (tile.y % 2 == 1) {
            // A null image means there is no picture for this tile, which is an answer and not a
            // failure.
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
    // A new layer object with the same id and provider, as rebuilding the layers gives. Loads must
    // stay as they are, since tiles are found by the cache key and not by the layer object.
    view->setLayers({TileLayer::fromProvider(QStringLiteral("chart_test"), provider)});
    QTest::qWait(20);
    EXPECT_EQ(provider->loads, loads) << "a rebuilt layer with the same key keeps its tiles";
}

TEST_F(MapViewTest, ACoarseBackgroundLayerFetchesOnlyItsLevel)
{
    auto provider = std::make_shared<StripeProvider>();
    auto view = makeView({39, -98}, 8);
    TileLayerOptions options;
    // Level 5 is drawn at zoom 8, so one tile is stretched to 256 * 2^3 = 2048 px and the 512 px
    // view falls within a single one.
    options.fixedFetchZoom = 5;
    options.keepMargin = 20;
    options.preloadMargin = 3;
    view->setLayers({TileLayer::fromProvider(QStringLiteral("chart_bg_vfr"), provider, options)});
    ASSERT_TRUE(waitUntil([&] { return provider->loads > 0 && view->tileLoader().pendingCount() == 0; }));
    QTest::qWait(20);
    EXPECT_EQ(provider->levels, std::set<int>{5});
    // A margin of 3 tiles on each side of that one makes 1 + 2 * 3 = 7 a side, and 7 * 7 = 49.
    EXPECT_LE(provider->loads, 49) << "the view's tile and its preload ring, no more";
    const QImage frame = view->grab().toImage();
    EXPECT_TRUE(near(frame.pixelColor(256, 256), kGreen) || near(frame.pixelColor(256, 256), kBackground));
}

TEST_F(MapViewTest, ATapWaitsForADoubleClickWhichZoomsIn)
{
    ManualClock clock;
    MapOptions options;
    options.initialCenter = {40, -100};
    // Deliberately between levels: zooming in by exactly one would end at 8.4, whereas the double
    // click is to end on the whole level 8.
    options.initialZoom = 7.4;
    MapView view(options, nullptr, network, cache, clock);
    view.resize(400, 400);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.isReady(); }));
    QSignalSpy taps(&view, &MapView::tapped);

    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 120));
    EXPECT_EQ(taps.count(), 0) << "a second click may still come";
    // The wait is the platform's own double click time, so the test asks for it instead of
    // assuming a number.
    clock.advance(QApplication::doubleClickInterval());
    EXPECT_EQ(taps.count(), 1);

    const QPointF at(300, 80);
    const LatLng under = view.camera()->screenToLatLng(at);
    // As a window system delivers it: press, release, double click, release.
    QTest::mouseClick(&view, Qt::LeftButton, {}, at.toPoint());
    QTest::mouseDClick(&view, Qt::LeftButton, {}, at.toPoint());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at.toPoint());
    // Lets the waiting time run out once more, so a tap still held back from the first click of
    // the pair would come out now and raise the count.
    clock.advance(QApplication::doubleClickInterval());
    EXPECT_EQ(taps.count(), 1) << "a double click is no tap";
    EXPECT_DOUBLE_EQ(view.camera()->zoom(), 8.0) << "one whole level in";
    EXPECT_NEAR(view.camera()->screenToLatLng(at).latitude, under.latitude, 1e-9);
    EXPECT_NEAR(view.camera()->screenToLatLng(at).longitude, under.longitude, 1e-9);
}

TEST_F(MapViewTest, AWideViewOfTheWholeWorldShowsEveryCopyAndAsksForEachTileOnce)
{
    auto provider = std::make_shared<StripeProvider>();
    // At zoom 0 the world is 256 px wide, so the middle copy covers x 222 to 478 of the 700, with
    // part of another copy on each side. All three are the same tile, 0/0/0.
    auto view = makeView({0, 0}, 0, {700, 256});
    view->setLayers({TileLayer::fromProvider(QStringLiteral("world"), provider)});
    ASSERT_TRUE(waitUntil([&] { return provider->loads > 0 && view->tileLoader().pendingCount() == 0; }));
    // Gives a repeated load for one of the side copies time to show before the loads are counted.
    QTest::qWait(20);
    EXPECT_EQ(provider->loads, 1) << "one tile at zoom 0, however many copies show";
    const QImage frame = view->grab().toImage();
    EXPECT_TRUE(near(frame.pixelColor(350, 128), kGreen));
    EXPECT_TRUE(near(frame.pixelColor(20, 128), kGreen)) << "the copy to the west";
    EXPECT_TRUE(near(frame.pixelColor(680, 128), kGreen)) << "the copy to the east";
}

// A red line and a green area round (0, 0), as the shape picture holds them.

} // namespace
} // namespace qm
