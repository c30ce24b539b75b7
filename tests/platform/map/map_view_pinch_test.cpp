#include "map_view_test_fixture.h"

namespace qm {
namespace {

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

TEST_F(MapViewTest, APinchTowardsATileLevelFirstHasAPictureOfItsLevelSharpUpToTheCrossingMade)
{
    // The picture at rest is made three quarters of a level below the crossing to level 6: shown
    // magnified that far, its lines would come out thick. The pinch heads for the crossing, so
    // the picture made first is one of level 5 that holds every frame up to it, sharp: with no
    // other picture coming in, every frame until the crossing is drawn from it, and the tiles and
    // the shapes over them land where a direct drawing puts them.
    const QColor yellow(230, 200, 40);
    const auto layer = tiles();
    const int source = cache.sourceId(layer->identity());
    for (int z = 4; z <= 7; ++z) {
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(z == 6 ? yellow : kBlue);
        for (int y = (1 << z) / 2 - 4; y < (1 << z) / 2 + 4; ++y) {
            for (int x = (1 << z) / 2 - 4; x < (1 << z) / 2 + 4; ++x) {
                cache.insert({source, z, x, y}, image);
            }
        }
    }
    std::vector<std::shared_ptr<MapLayer>> layers{layer};
    for (auto& shape : broadShapes()) {
        layers.push_back(std::move(shape));
    }
    ManualClock clock;
    auto view = makeView({0, 0}, 4.75, {512, 512}, &clock);
    view->setLayers(layers);
    view->grab();
    clock.advance(1000); // at rest
    view->grab();
    view->turningComposite().waitForPicture();
    // The pinch sets off towards level 6: the picture it has made is of level 5.
    clock.advance(16);
    view->move({0, 0}, 4.95);
    view->grab();
    view->turningComposite().waitForPicture();
    struct Frame {
        double zoom;
        QImage drawn;
    };
    std::vector<Frame> frames;
    {
        HeldWorkers held;
        for (int i = 0; i <= 9; ++i) {
            const double zoom = 5.0 + 0.05 * i;
            clock.advance(16);
            view->move({0, 0}, zoom);
            const int sampled = view->turningComposite().sampledFrames();
            frames.push_back({zoom, view->grab().toImage()});
            EXPECT_EQ(view->turningComposite().sampledFrames(), sampled + 1)
                << "at zoom " << zoom << " drawn from a picture, the one shown of zoom " << view->turningComposite().pictureZoom();
            EXPECT_LE(zoom - view->turningComposite().pictureZoom(), TurningComposite::zoomOutAhead + 1e-9);
        }
    }
    for (const Frame& frame : frames) {
        SCOPED_TRACE("at zoom " + std::to_string(frame.zoom));
        auto fresh = makeView({0, 0}, frame.zoom, {512, 512});
        fresh->setLayers(layers);
        const QImage expected = fresh->grab().toImage();
        // Shown shrunk, the picture's lines are a little thinner than a direct drawing's: their
        // edges move by a pixel, no more.
        const PixelMatch match = matchWithinAPixel(frame.drawn, expected, [](const QColor& c) { return near(c, kRed) || near(c, kGreen); });
        EXPECT_GT(match.counted, 1000) << "the shapes are in view";
        EXPECT_LT(match.differing, match.counted / 5);
        EXPECT_TRUE(near(frame.drawn.pixelColor(8, 8), kBlue) && near(expected.pixelColor(8, 8), kBlue)) << "level 5's tiles";
    }
}

TEST_F(MapViewTest, APinchInHasTheNextLevelsPictureMadeWithItsTilesAndShowsItPastTheCrossing)
{
    // Level 3's tiles are held back by the server until the pinch is on its way. The picture of
    // level 3 shows them: a slow pinch has it wait for them, a fast one (no time to wait) has it
    // made again once they are in (one showing their parents is no longer what a direct drawing
    // shows). With no other picture coming in after, the frames past the crossing are drawn from
    // it, each tile where it belongs.
    struct Pinch {
        const char* what;
        double step;      // levels a frame
        double releaseAt; // the zoom the tiles come at
        double holdAt;    // from there on no picture comes in
    };
    for (const Pinch& pinch : {Pinch{"a slow pinch", 0.02, 2.19, 2.33}, Pinch{"a fast pinch", 0.15, 2.05, 2.2}}) {
        SCOPED_TRACE(pinch.what);
        cache.clear();
        server.clearRequests();
        server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request& r) {
            const TileCoordinates tile = tileOf(r.path);
            FakeHttpServer::Response response = levelTwoCheckerboard(tile);
            response.held = tile.z == 3;
            return response;
        });
        ManualClock clock;
        auto view = makeView({20, 30}, 2.0, {512, 512}, &clock);
        view->setLayers({tiles()});
        ASSERT_TRUE(settle(*view));
        clock.advance(1000); // at rest
        view->grab();
        view->turningComposite().waitForPicture();
        double zoom = 2.0;
        // Waiting for a picture runs it here when no worker is free: not while the workers are held.
        const auto frame = [&](bool waitForPicture) {
            clock.advance(16);
            zoom += pinch.step;
            view->move({20, 30}, zoom);
            view->grab();
            if (waitForPicture) {
                view->turningComposite().waitForPicture();
            }
            QCoreApplication::processEvents();
        };
        while (zoom < pinch.releaseAt) {
            frame(true);
        }
        ASSERT_TRUE(waitUntil([&] {
            return std::any_of(server.requests().begin(), server.requests().end(), [](const auto& r) { return tileOf(r.path).z == 3; });
        })) << "level 3 asked for ahead";
        server.onRequest("GET", "/tiles/*", [](const FakeHttpServer::Request& r) { return levelTwoCheckerboard(tileOf(r.path)); });
        server.releaseHeld();
        ASSERT_TRUE(waitUntil([&] { return network.runningCount() == 0 && network.queuedCount() == 0; }));
        do {
            frame(true);
        } while (zoom < pinch.holdAt);
        HeldWorkers held;
        while (zoom < 2.64) {
            frame(false);
            if (zoom > 2.5) {
                const std::string what = "at zoom " + std::to_string(zoom);
                const int sampled = view->turningComposite().sampledFrames();
                expectLevelTwoCheckerboard(*view, what.c_str());
                EXPECT_EQ(view->turningComposite().sampledFrames(), sampled + 1)
                    << what << " drawn from a picture, the one shown of zoom " << view->turningComposite().pictureZoom();
            }
        }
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

} // namespace
} // namespace qm
