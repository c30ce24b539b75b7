#include "map_view_test_fixture.h"

#include <QSemaphore>

namespace qm {
namespace {

// Waits until the view, at rest off north, holds the picture turned to its bearing, and draws a
// frame from it.
void holdTurnedPicture(MapView& view)
{
    view.grab();
    const TurnedPicture& turned = view.turningComposite().turnedPicture();
    ASSERT_TRUE(waitUntil([&] {
        view.turningComposite().waitForPicture();
        turned.waitForPicture();
        view.grab();
        return turned.holding() && turned.renders() >= 1;
    }));
    turned.waitForPicture();
    view.grab(); // takes it in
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
    view->rotate(0);
    ASSERT_TRUE(rest(*view));
    view->grab();
    EXPECT_FALSE(turned.holding()) << "at rest north up its memory goes back";
}

TEST_F(MapViewTest, ASlowTurnHasTheNextTurnedPictureMadeBeforeTheViewTurnsFarFromIt)
{
    // A standard-rate turn, at a bearing a turned picture is drawn from: the view turns a
    // fiftieth of a degree every 8 ms. Its room to move would hold the view for many degrees, but
    // a frame far from the picture's bearing reads it in short runs: the next one is made before
    // the view turns past maxRunAngle from it, and the frames land where a fresh drawing puts the
    // shapes.
    const auto layers = pictureShapes();
    auto view = makeView({0, 0}, 5);
    view->rotate(25);
    view->setLayers(layers);
    ASSERT_NO_FATAL_FAILURE(holdTurnedPicture(*view));
    const TurnedPicture& turned = view->turningComposite().turnedPicture();
    const int renders = turned.renders();
    constexpr double kStep = 0.02;
    const double turn = 2.5 * TurnedPicture::maxRunAngle;
    double rotation = 25.0;
    for (int frame = 0; rotation > 25.0 - turn; ++frame) {
        rotation -= kStep;
        view->rotate(rotation);
        view->grab();
        turned.waitForPicture(); // as a frame's time would let it
        QThread::msleep(8);
    }
    EXPECT_GE(turned.renders() - renders, 2) << "pictures made along the turn, not one for all of it";
    auto fresh = makeView(view->camera()->center(), 5);
    fresh->rotate(rotation);
    const int sampled = turned.sampledFrames();
    view->rotate(rotation - kStep / 2);
    fresh->rotate(rotation - kStep / 2);
    expectLikeAFreshDrawing(*view, layers, *fresh, "a frame late in the turn");
    EXPECT_EQ(turned.sampledFrames(), sampled + 1) << "drawn from a turned picture";
}

TEST_F(MapViewTest, AtRestAtABearingTheViewTurnedToItIsKeptAndATurnStartsFromIt)
{
    // Track up, the map rests at the aircraft's track: the view turned to it is made at rest, and
    // the first frames of a turn draw from it where a fresh drawing puts the shapes, rather than
    // sampling the north-up picture pixel by pixel while it is made.
    const auto layers = pictureShapes();
    auto view = makeView({0, 0}, 5);
    view->rotate(25);
    view->setLayers(layers);
    ASSERT_NO_FATAL_FAILURE(holdTurnedPicture(*view));
    const TurnedPicture& turned = view->turningComposite().turnedPicture();
    const int renders = turned.renders();
    const MapCamera start = *view->camera();
    for (const double rotation : {24.95, 24.9, 24.85}) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        const int sampled = turned.sampledFrames();
        view->rotate(rotation);
        auto fresh = makeView(start.center(), 5);
        fresh->rotate(rotation);
        expectLikeAFreshDrawing(*view, layers, *fresh, "a frame of the turn");
        EXPECT_EQ(turned.sampledFrames(), sampled + 1) << "drawn from the picture turned at rest";
    }
    EXPECT_EQ(turned.renders(), renders) << "the turn starts from the picture made at rest";
    view->rotate(0);
    ASSERT_TRUE(rest(*view));
    view->grab();
    EXPECT_FALSE(turned.holding()) << "at rest north up its memory goes back";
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
    const std::vector<std::shared_ptr<MapLayer>> layers = broadShapes();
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
