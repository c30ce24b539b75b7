#include "map_view_test_fixture.h"

namespace qm {
namespace {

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
    const auto shapes = pictureShapes(); // the area, then the line
    auto view = makeView({0, 0}, 5);
    view->setLayers({shapes[0]});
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
    view->setLayers(shapes);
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

} // namespace
} // namespace qm
