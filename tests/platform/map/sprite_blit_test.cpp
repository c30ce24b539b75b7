#include "platform/map/sprite_blit.h"

#include "platform/map/map_camera.h"
#include "platform/map/marker_layer.h"
#include "platform/map/turned_sprites.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// Opaque pixels that name their own place, inside a transparent border.
QImage spriteNamedPixels(int width, int height, int border)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = border; y < height - border; ++y) {
        for (int x = border; x < width - border; ++x) {
            image.setPixel(x, y, 0xFF000000u | (QRgb(y) << 12) | QRgb(x));
        }
    }
    return image;
}

// Where the exact centre falls on one axis: -1 outside [0, last], else the pixel; `ambiguous`
// when within a hair of a pixel boundary (fixed-point rounding may take either side).
int spriteAxis(double exact, int last, bool& ambiguous)
{
    const double hair = 1.0 / 512.0;
    const auto at = [last](double v) { return v < 0 || v >= last + 1 ? -1 : static_cast<int>(std::floor(v)); };
    ambiguous = ambiguous || at(exact - hair) != at(exact + hair);
    return at(exact);
}

struct SpriteCase {
    const char* name;
    double degrees;
    double scale; // target pixels per image pixel
    QPointF at;   // where the image's origin lands
    QRect rect;   // the target pixels drawn
};

class SpriteBlitTest : public testing::TestWithParam<SpriteCase> {};

TEST_P(SpriteBlitTest, EachPixelTakesTheNearestImagePixelAndNothingOutsideIsTouched)
{
    const SpriteCase& c = GetParam();
    const QImage image = spriteNamedPixels(37, 23, 3);
    const QRect opaque = SpriteBlit::opaqueBounds(image);
    ASSERT_EQ(opaque, QRect(3, 3, 31, 17));
    QTransform toTarget;
    toTarget.translate(c.at.x(), c.at.y());
    toTarget.rotate(c.degrees);
    toTarget.scale(c.scale, c.scale);
    const SpriteBlit::Placed sprite = SpriteBlit::place(image, opaque, toTarget);
    const QTransform toImage = toTarget.inverted();

    const QRgb untouched = 0xFF123456u;
    QImage target(90, 80, QImage::Format_RGB32);
    target.fill(untouched);
    SpriteBlit::draw(target.bits(), target.bytesPerLine(), c.rect, sprite);
    int wrong = 0;
    int drawn = 0;
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            const QRgb got = target.pixel(x, y);
            if (!c.rect.contains(x, y)) {
                wrong += got != untouched ? 1 : 0;
                continue;
            }
            const QPointF exact = toImage.map(QPointF(x + 0.5, y + 0.5));
            bool ambiguous = false;
            const int ix = spriteAxis(exact.x(), image.width() - 1, ambiguous);
            const int iy = spriteAxis(exact.y(), image.height() - 1, ambiguous);
            const QRgb want = ix < 0 || iy < 0 || image.pixel(ix, iy) == 0 ? untouched : image.pixel(ix, iy);
            drawn += want != untouched ? 1 : 0;
            if (got != want && !ambiguous && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " got " << std::hex << got << " want " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(drawn, 100) << "the case draws something";

    // Drawn in pieces (bands, or the rects of a clip), each pixel comes out the same.
    QImage pieces(target.size(), QImage::Format_RGB32);
    pieces.fill(untouched);
    for (const QRect& piece : {QRect(c.rect.left(), c.rect.top(), c.rect.width(), 7),
             QRect(c.rect.left(), c.rect.top() + 7, 13, c.rect.height() - 7),
             QRect(c.rect.left() + 13, c.rect.top() + 7, c.rect.width() - 13, c.rect.height() - 7)}) {
        SpriteBlit::draw(pieces.bits(), pieces.bytesPerLine(), piece & c.rect, sprite);
    }
    EXPECT_EQ(pieces, target);
}

INSTANTIATE_TEST_SUITE_P(Turns, SpriteBlitTest,
    testing::Values(SpriteCase{"upright", 0.0, 1.0, {20.4, 30.7}, QRect(0, 0, 90, 80)},
        // Moved by whole pixels, as markers are on every frame but a turning one.
        SpriteCase{"onWholePixels", 0.0, 1.0, {20.0, 30.0}, QRect(0, 0, 90, 80)},
        SpriteCase{"onWholePixelsAcrossTheEdges", 0.0, 1.0, {-9.0, 61.0}, QRect(2, 3, 80, 70)},
        SpriteCase{"turned", 25.0, 1.0, {40.0, 10.0}, QRect(0, 0, 90, 80)},
        SpriteCase{"turnedBackHighDensity", -71.5, 2.0, {20.0, 75.0}, QRect(0, 0, 90, 80)},
        SpriteCase{"upsideDown", 180.0, 1.0, {60.3, 50.2}, QRect(0, 0, 90, 80)},
        SpriteCase{"quarterTurn", 90.0, 1.5, {50.0, 5.0}, QRect(0, 0, 90, 80)},
        // Cut by the edges of what may be drawn.
        SpriteCase{"acrossTheEdges", 133.0, 2.0, {30.0, 20.0}, QRect(10, 4, 50, 40)},
        SpriteCase{"partlyBeyondTheTarget", 40.0, 1.0, {-12.0, 15.0}, QRect(0, 0, 90, 80)}),
    [](const testing::TestParamInfo<SpriteCase>& info) { return std::string(info.param.name); });

TEST(SpriteBlit, BlendsSourceOverAsQPainterDoes)
{
    // Every alpha over every kind of background, drawn where no sampling question arises.
    QImage image(256, 8, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int a = 0; a < 256; ++a) {
            const QColor colour = QColor::fromHsv((a * 7 + y * 40) % 360, 200 + y * 5, 255, a);
            image.setPixel(a, y, qPremultiply(colour.rgba()));
        }
    }
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage background(270, 20, format);
        for (int y = 0; y < background.height(); ++y) {
            for (int x = 0; x < background.width(); ++x) {
                const int a = format == QImage::Format_RGB32 ? 255 : (x * 5 + y * 11) % 256;
                background.setPixel(x, y, qPremultiply(qRgba((x * 13) % 256, (y * 29) % 256, (x + y) % 256, a)));
            }
        }
        QImage expected = background;
        {
            QPainter painter(&expected);
            painter.drawImage(QPoint(5, 6), image);
        }
        QImage blitted = background;
        SpriteBlit::draw(blitted.bits(), blitted.bytesPerLine(), blitted.rect(),
            SpriteBlit::place(image, SpriteBlit::opaqueBounds(image), QTransform::fromTranslate(5, 6)));
        EXPECT_EQ(blitted, expected) << "format " << format;
    }
    QImage clear(6, 5, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    EXPECT_TRUE(SpriteBlit::opaqueBounds(clear).isEmpty());
    EXPECT_EQ(SpriteBlit::place(clear, QRect(), QTransform()).image, nullptr) << "nothing to draw";
}

// Markers as the map's traffic draws them: an arrowhead turned by track, text plates above and
// below touching the box's edges, antialiased.
std::vector<MapMarker> spriteTestMarkers(const MapCamera& camera)
{
    std::vector<MapMarker> markers;
    const QSizeF size = camera.size();
    const QPointF places[] = {{0.3, 0.4}, {0.31, 0.42}, {0.7, 0.2}, {0.5, 0.5}, {0.02, 0.5}, {0.98, 0.97}, {0.5, 0.0}, {0.8, 0.75}};
    int n = 0;
    for (const QPointF place : places) {
        MapMarker marker;
        marker.id = QString::number(n);
        marker.position = camera.screenToLatLng(QPointF(place.x() * size.width(), place.y() * size.height()));
        marker.size = n % 3 == 0 ? QSizeF(80, 60) : QSizeF(27.5, 19);
        marker.look = QStringLiteral("sprite_test_%1").arg(n % 4);
        const double track = 35.0 * n;
        marker.paint = [track, n](QPainter& p, const QSizeF& box) {
            p.save();
            p.translate(box.width() / 2, box.height() / 2);
            p.rotate(track);
            QPainterPath arrow;
            arrow.moveTo(0, -box.height() * 0.4);
            arrow.lineTo(box.width() * 0.2, box.height() * 0.3);
            arrow.lineTo(-box.width() * 0.2, box.height() * 0.3);
            arrow.closeSubpath();
            p.setPen(QPen(Qt::black, 3));
            p.setBrush(QColor::fromHsv((n * 50) % 360, 220, 240));
            p.drawPath(arrow);
            p.restore();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(15, 23, 42, 204));
            p.drawRoundedRect(QRectF(box.width() * 0.3, 0, box.width() * 0.4, 9), 3, 3);
            p.setPen(Qt::white);
            p.drawText(QRectF(0, box.height() - 12, box.width(), 12), Qt::AlignCenter, QStringLiteral("N%1").arg(100 + n));
        };
        markers.push_back(std::move(marker));
        ++n;
    }
    return markers;
}

// A frame of the layer over the background (its device pixel ratio kept): through QPainter
// (a clip leaves the drawing to it), or written into the pixels as the map draws it.
QImage drawMarkerFrame(const MarkerLayer& layer, const MapPaintContext& context, const QImage& background, bool viaQPainter)
{
    QImage frame = background.copy();
    frame.setDevicePixelRatio(background.devicePixelRatio());
    QPainter painter(&frame);
    if (viaQPainter) {
        painter.setClipRect(QRectF(QPointF(0, 0), context.camera.size()));
    }
    painter.setTransform(context.camera.localToScreenTransform());
    layer.paint(painter, context);
    return frame;
}

TEST(MarkerLayerTurned, TurningFramesDrawMarkersAsQPainterDoesWhereverTheyAre)
{
    for (const qreal ratio : {1.0, 2.0}) {
        for (const double rotation : {25.0, -71.5, 133.0, 180.0, 0.5}) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", rotation " << rotation);
            const MapCamera camera({39.5, -98.5}, 9.0, rotation, QSizeF(301, 203));
            const MarkerLayer layer(QStringLiteral("traffic"), spriteTestMarkers(camera));
            const QPointF corners[] = {camera.screenToLocal({0, 0}), camera.screenToLocal({301, 0}),
                camera.screenToLocal({0, 203}), camera.screenToLocal({301, 203})};
            const MapPaintContext context{camera, QPolygonF({corners[0], corners[1], corners[3], corners[2]}).boundingRect(), ratio,
                nullptr, true};
            QImage background(QSize(std::ceil(301 * ratio), std::ceil(203 * ratio)), QImage::Format_ARGB32_Premultiplied);
            // One colour (the blending over any background is checked above): a pixel that took
            // its neighbour's picture pixel then shows what the neighbour shows.
            background.fill(QColor(0x1E, 0x29, 0x3B));
            background.setDevicePixelRatio(ratio);
            const QImage expected = drawMarkerFrame(layer, context, background, true);
            const QImage turned = drawMarkerFrame(layer, context, background, false);
            int markerPixels = 0;
            int differing = 0;
            int unexplained = 0;
            for (int y = 0; y < expected.height(); ++y) {
                for (int x = 0; x < expected.width(); ++x) {
                    const QRgb want = expected.pixel(x, y);
                    markerPixels += want != background.pixel(x, y) ? 1 : 0;
                    const QRgb got = turned.pixel(x, y);
                    if (got == want) {
                        continue;
                    }
                    ++differing;
                    // Nearest sampling may take the neighbouring picture pixel where a centre lies
                    // on a boundary: what is drawn here is then mostly drawn beside it. (Turned, a
                    // picture pixel is taken by one, two or no target pixels; which of them, on a
                    // boundary, is the sampler's choice: the sampler's own test checks each pixel.)
                    bool neighbour = false;
                    for (int dy = -1; dy <= 1 && !neighbour; ++dy) {
                        for (int dx = -1; dx <= 1 && !neighbour; ++dx) {
                            neighbour = expected.rect().contains(x + dx, y + dy) && expected.pixel(x + dx, y + dy) == got;
                        }
                    }
                    unexplained += neighbour || got == background.pixel(x, y) ? 0 : 1;

                }
            }
            EXPECT_GT(markerPixels, 1500) << "the markers are in view";
            EXPECT_LE(differing, markerPixels / 50) << "pixels on a sampling boundary only";
            EXPECT_LE(unexplained, markerPixels / 200) << "and nearly all of them as drawn beside them";
        }
    }
}

// How many of the pixels `drawn` changes over the background find no like pixel within a device
// pixel in `expected`, and how many it changes.
std::pair<int, int> markerPixelsUnmatched(const QImage& drawn, const QImage& expected, const QImage& background)
{
    int unmatched = 0;
    int changed = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb got = drawn.pixel(x, y);
            if (got == background.pixel(x, y)) {
                continue;
            }
            ++changed;
            bool like = false;
            for (int dy = -1; dy <= 1 && !like; ++dy) {
                for (int dx = -1; dx <= 1 && !like; ++dx) {
                    if (expected.rect().contains(x + dx, y + dy)) {
                        const QRgb want = expected.pixel(x + dx, y + dy);
                        like = std::abs(qRed(want) - qRed(got)) + std::abs(qGreen(want) - qGreen(got)) + std::abs(qBlue(want) - qBlue(got)) <= 90;
                    }
                }
            }
            unmatched += like ? 0 : 1;
        }
    }
    return {unmatched, changed};
}

TEST(MarkerLayerTurned, ThroughASteadyTurnMarkersComeFromPicturesTurnedOnceAndStayWithinAPixel)
{
    // A turn in flight (a twentieth of a degree a frame, either way) has each marker's picture
    // turned for several frames at once and copied on whole pixels; a quick one (two degrees a
    // frame, the map spun by hand) samples each picture turned into every frame. Either way, every frame shows the
    // symbols within a device pixel of where sampling them exactly puts them.
    struct TurnCase {
        double step; // degrees a frame
        qreal ratio;
        bool kept;   // pictures turned once serve several frames
    };
    for (const TurnCase& c : {TurnCase{0.05, 1.0, true}, TurnCase{-0.05, 2.0, true}, TurnCase{2.0, 1.0, false}}) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", ratio " << c.ratio);
        TurnedSprites& sprites = TurnedSprites::ofThisThread();
        sprites.clear();
        const int turnedBefore = sprites.turnedCount();
        const MapCamera first({39.5, -98.5}, 9.0, 25.0, QSizeF(301, 203));
        const MarkerLayer layer(QStringLiteral("traffic"), spriteTestMarkers(first));
        // Another marker layer drawn in the same frames (the own ship over the traffic): its
        // transforms, made their own way, differ from the traffic's by rounding alone.
        std::vector<MapMarker> own = spriteTestMarkers(first);
        own.resize(1);
        own.front().size = QSizeF(33.3, 41.7);
        own.front().look = QStringLiteral("sprite_test_own");
        const MarkerLayer ownship(QStringLiteral("ownship"), own);
        QImage background(QSize(std::ceil(301 * c.ratio), std::ceil(203 * c.ratio)), QImage::Format_ARGB32_Premultiplied);
        background.fill(QColor(0x1E, 0x29, 0x3B));
        background.setDevicePixelRatio(c.ratio);
        constexpr int kFrames = 40;
        for (int frame = 0; frame < kFrames; ++frame) {
            const MapCamera camera = first.withRotation(25.0 + c.step * frame);
            const QPointF corners[] = {camera.screenToLocal({0, 0}), camera.screenToLocal({301, 0}),
                camera.screenToLocal({0, 203}), camera.screenToLocal({301, 203})};
            const MapPaintContext context{camera, QPolygonF({corners[0], corners[1], corners[3], corners[2]}).boundingRect(), c.ratio,
                nullptr, true};
            const QImage expected = drawMarkerFrame(layer, context, background, true);
            const QImage turned = drawMarkerFrame(layer, context, background, false);
            drawMarkerFrame(ownship, context, background, false);
            // Both ways round: nothing drawn off its place, nothing of the symbols left out.
            const auto [unmatched, changed] = markerPixelsUnmatched(turned, expected, background);
            const auto [missing, shown] = markerPixelsUnmatched(expected, turned, background);
            ASSERT_GT(shown, 1500) << "frame " << frame << ": the markers are in view";
            EXPECT_LE(unmatched, changed / 50) << "frame " << frame;
            EXPECT_LE(missing, shown / 50) << "frame " << frame;
        }
        const int turned = sprites.turnedCount() - turnedBefore;
        const int markers = static_cast<int>(layer.markers().size() + ownship.markers().size());
        if (c.kept) {
            EXPECT_GT(turned, 0);
            EXPECT_LE(turned, markers * kFrames / 8) << "each picture turned serves many frames";
            EXPECT_GT(sprites.held(), 0u);
        } else {
            EXPECT_EQ(turned, 0) << "too quick a turn for a turned picture to last";
        }
        // A frame at rest gives the turned pictures' memory back.
        const MapCamera rest = first.withRotation(25.0 + c.step * kFrames);
        drawMarkerFrame(layer, MapPaintContext{rest, QRectF(-400, -400, 800, 800), c.ratio, nullptr, false}, background, false);
        EXPECT_EQ(sprites.held(), 0u);
    }
}

TEST(MarkerLayerTurned, ASteadyTurnSpreadsTheTurningOfManyPicturesOverItsFrames)
{
    // Two hundred symbols of their own through a turn in flight: no frame turns more than a share
    // of them (those beyond it are sampled into it meanwhile), and once each has been turned
    // every frame copies them all from turned pictures, those about to run out turned anew in
    // the frames before rather than all in one.
    constexpr int kSymbols = 200;
    std::vector<QImage> images;
    std::vector<QRect> opaque;
    for (int i = 0; i < kSymbols; ++i) {
        QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.fillRect(QRect(4 + i % 9, 6, 60 - i % 13, 44), QColor::fromHsv(i % 360, 200, 230));
        p.end();
        images.push_back(image);
        opaque.push_back(SpriteBlit::opaqueBounds(image));
    }
    TurnedSprites& sprites = TurnedSprites::ofThisThread();
    sprites.clear();
    // An eighth of them at most: turning one costs about six times sampling it.
    const std::size_t most = kSymbols / 8;
    ASSERT_LE(TurnedSprites::mostTurned(kSymbols), most);
    int fromTurned = 0;
    for (int frame = 0; frame < 60; ++frame) {
        const double bearing = 25.0 + 0.05 * frame;
        std::vector<TurnedSprites::Wanted> wanted;
        for (int i = 0; i < kSymbols; ++i) {
            wanted.push_back({&images[std::size_t(i)], images[std::size_t(i)].cacheKey(), opaque[std::size_t(i)],
                QTransform::fromTranslate(-40, -30) * QTransform().rotate(bearing) * QTransform::fromTranslate(100 + 90 * (i % 20), 80 + 90 * (i / 20))});
        }
        const int turnedBefore = sprites.turnedCount();
        const std::vector<SpriteBlit::Placed> placed = sprites.place(wanted);
        ASSERT_EQ(placed.size(), wanted.size());
        EXPECT_LE(static_cast<std::size_t>(sprites.turnedCount() - turnedBefore), most) << "frame " << frame;
        const auto copied = std::count_if(placed.begin(), placed.end(), [](const SpriteBlit::Placed& p) { return p.rowSpans != nullptr; });
        if (frame >= 2 + kSymbols / static_cast<int>(most)) {
            EXPECT_EQ(copied, kSymbols) << "frame " << frame << ": every symbol from a turned picture";
            ++fromTurned;
        }
    }
    EXPECT_GT(fromTurned, 40);
    sprites.clear();
}

TEST(MarkerLayerStraight, FramesOnWholePixelsDrawMarkersAsQPainterDoes)
{
    // Unturned at one device pixel a pixel, the symbols are written into the frame's pixels: the
    // frame is the one QPainter draws, pixel for pixel, at rest and while the map moves, for
    // centres between whole pixels too.
    for (const bool moving : {false, true}) {
        for (const QPointF pan : {QPointF(0, 0), QPointF(0.4, -0.3), QPointF(17.5, 3.25)}) {
            SCOPED_TRACE(testing::Message() << "moving " << moving << ", pan " << pan.x() << "," << pan.y());
            const MapCamera camera = MapCamera({39.5, -98.5}, 9.0, 0.0, QSizeF(301, 203)).panned(pan);
            const MarkerLayer layer(QStringLiteral("traffic"), spriteTestMarkers(camera));
            const MapPaintContext context{camera, QRectF(camera.screenToLocal({0, 0}), QSizeF(301, 203)), 1.0, nullptr, moving};
            QImage background(QSize(301, 203), QImage::Format_ARGB32_Premultiplied);
            background.fill(QColor(0x1E, 0x29, 0x3B));
            const QImage expected = drawMarkerFrame(layer, context, background, true);
            const QImage written = drawMarkerFrame(layer, context, background, false);
            int markerPixels = 0;
            int differing = 0;
            for (int y = 0; y < expected.height(); ++y) {
                for (int x = 0; x < expected.width(); ++x) {
                    markerPixels += expected.pixel(x, y) != background.pixel(x, y) ? 1 : 0;
                    differing += written.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
                }
            }
            EXPECT_GT(markerPixels, 1500) << "the markers are in view";
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(MarkerLayerStraight, AtAFractionalScaleMarkersGoInOnWholeDevicePixelsWhereQPainterPutsThem)
{
    // At 125 % or 150 % QPainter resamples each symbol to its fractional place and squeezes its
    // whole-pixel picture into a box of a fractional width; written in, each picture (made at that
    // scale) goes in as it is, its corner on the nearest device pixel: the same symbols, within a
    // device pixel of QPainter's smooth drawing (the frame at rest; moving frames write them the
    // same way).
    for (const qreal ratio : {1.25, 1.5}) {
        for (const QPointF pan : {QPointF(0, 0), QPointF(0.4, -0.3), QPointF(17.5, 3.25)}) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", pan " << pan.x() << "," << pan.y());
            const MapCamera camera = MapCamera({39.5, -98.5}, 9.0, 0.0, QSizeF(301, 203)).panned(pan);
            const MarkerLayer layer(QStringLiteral("traffic"), spriteTestMarkers(camera));
            const MapPaintContext context{camera, QRectF(camera.screenToLocal({0, 0}), QSizeF(301, 203)), ratio, nullptr, false};
            QImage background(QSize(std::ceil(301 * ratio), std::ceil(203 * ratio)), QImage::Format_ARGB32_Premultiplied);
            background.fill(QColor(0x1E, 0x29, 0x3B));
            background.setDevicePixelRatio(ratio);
            const QImage expected = drawMarkerFrame(layer, context, background, true);
            const QImage written = drawMarkerFrame(layer, context, background, false);
            // Where the symbols lie: the middle of every pixel they change, weighted by how much.
            const auto middle = [&](const QImage& image, int& count) {
                QPointF sum;
                double weight = 0;
                count = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        const QColor got = image.pixelColor(x, y);
                        const QColor under = background.pixelColor(x, y);
                        const double w = std::abs(got.red() - under.red()) + std::abs(got.green() - under.green()) + std::abs(got.blue() - under.blue());
                        sum += w * QPointF(x, y);
                        weight += w;
                        count += w > 0 ? 1 : 0;
                    }
                }
                return weight > 0 ? sum / weight : QPointF();
            };
            int expectedPixels = 0;
            int writtenPixels = 0;
            const QPointF offset = middle(written, writtenPixels) - middle(expected, expectedPixels);
            EXPECT_GT(expectedPixels, 2500) << "the markers are in view";
            EXPECT_LE(std::hypot(offset.x(), offset.y()), 1.0);
            // Nearly every symbol pixel written finds a like one within a device pixel in
            // QPainter's (resampled, its edges blend what lies beside them).
            const int unmatched = markerPixelsUnmatched(written, expected, background).first;
            EXPECT_LE(unmatched, writtenPixels / 20);
        }
    }
}

} // namespace
} // namespace qm
