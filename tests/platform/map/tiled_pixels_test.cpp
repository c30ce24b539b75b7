#include "platform/map/tiled_pixels.h"

#include "core/utils/band_workers.h"
#include "support/named_pixels.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

namespace qm {
namespace {

// Where the pixel read for a target pixel should come from, on one axis: the picture's pixel
// under the mapped centre, the edge one beyond the picture. `ok` says whether `got` is it, or a
// neighbour when the centre lies within a hair of a pixel boundary (fixed-point rounding).
bool tiledNearestMatches(double exact, int got, int last)
{
    const auto clampTo = [last](double v) { return std::clamp(static_cast<int>(std::floor(v)), 0, last); };
    if (got == clampTo(exact)) {
        return true;
    }
    const double hair = 1.0 / 512.0;
    return got == clampTo(exact - hair) || got == clampTo(exact + hair);
}

struct TiledSampleCase {
    const char* name;
    double degrees;
    double scale;    // target pixels to picture pixels (a device pixel ratio)
    QPointF shift;   // where the target's origin lands in the picture
    QRect rect;      // the part of the target written
};

class TiledPixelsTest : public testing::TestWithParam<TiledSampleCase> {};

TEST_P(TiledPixelsTest, SamplesTheNearestPixelTurnedAndClampsAtTheEdges)
{
    const TiledSampleCase& c = GetParam();
    // Not a whole number of tiles either way: edge tiles hold a part.
    const QImage picture = test::namedPixels(203, 150);
    TiledPixels tiled;
    tiled.assign(picture);
    ASSERT_EQ(tiled.size(), picture.size());

    QTransform toPicture;
    toPicture.translate(c.shift.x(), c.shift.y());
    toPicture.rotate(c.degrees);
    toPicture.scale(c.scale, c.scale);

    // A target wider than its rows need, so stray writes show up.
    QImage target(180, 140, QImage::Format_RGB32);
    ASSERT_TRUE(target.rect().contains(c.rect));
    const QRgb untouched = 0xFF123456u;
    target.fill(untouched);
    tiled.sampleInto(target.bits(), target.bytesPerLine(), c.rect, toPicture);

    int wrong = 0;
    int strays = 0;
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            const QRgb got = target.pixel(x, y);
            if (!c.rect.contains(x, y)) {
                strays += got != untouched ? 1 : 0;
                continue;
            }
            const QPointF exact = toPicture.map(QPointF(x + 0.5, y + 0.5));
            const int gotX = static_cast<int>(got & 0xFFFu);
            const int gotY = static_cast<int>((got >> 12) & 0xFFFu);
            const bool ok = tiledNearestMatches(exact.x(), gotX, picture.width() - 1) && tiledNearestMatches(exact.y(), gotY, picture.height() - 1);
            if (!ok && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " read " << gotX << "," << gotY << " for " << exact.x() << "," << exact.y();
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(strays, 0) << "nothing outside the rect is written";
    EXPECT_EQ(tiled.pixel(202, 149), picture.pixel(202, 149)) << "the last pixel, in a part-filled tile";
}

INSTANTIATE_TEST_SUITE_P(Turns, TiledPixelsTest,
    testing::Values(
        // Inside the picture all along: the fast path, rows not a multiple of eight wide.
        TiledSampleCase{"upright", 0.0, 1.0, {10.3, 7.6}, QRect(0, 0, 150, 120)},
        // Copied in runs: a small turn either way, and a pan to the picture's right and bottom edges.
        TiledSampleCase{"turnedALittle", 2.5, 1.0, {20.0, 4.0}, QRect(1, 0, 170, 130)},
        TiledSampleCase{"turnedBackALittle", -1.2, 1.0, {6.0, 9.6}, QRect(0, 3, 179, 135)},
        TiledSampleCase{"pannedToTheEdges", 0.0, 1.0, {23.5, 10.25}, QRect(0, 0, 179, 139)},
        TiledSampleCase{"turned", 33.0, 1.0, {90.0, 5.0}, QRect(3, 2, 61, 70)},
        TiledSampleCase{"turnedBack", -71.5, 1.0, {40.0, 120.0}, QRect(0, 0, 75, 40)},
        TiledSampleCase{"upsideDown", 180.0, 1.0, {200.0, 148.0}, QRect(0, 0, 177, 139)},
        TiledSampleCase{"highDensity", 12.0, 2.0, {20.0, 3.0}, QRect(5, 5, 70, 55)},
        // Scaled and moved only (a pinch): magnified, rows repeat; shrunk, rows and columns skip.
        TiledSampleCase{"magnified", 0.0, 0.62, {30.3, 20.7}, QRect(2, 1, 170, 130)},
        TiledSampleCase{"shrunk", 0.0, 1.1, {5.5, 3.2}, QRect(0, 0, 175, 130)},
        TiledSampleCase{"magnifiedPastTheRightAndBottom", 0.0, 0.5, {150.0, 100.0}, QRect(3, 0, 177, 140)},
        TiledSampleCase{"shrunkBeyondEveryEdge", 0.0, 1.3, {-20.0, -18.5}, QRect(0, 0, 180, 140)},
        // Reaching beyond the picture: the edge pixels are taken.
        TiledSampleCase{"beyondEveryEdge", 25.0, 1.0, {-30.0, -40.0}, QRect(0, 0, 180, 140)},
        TiledSampleCase{"beyondTheCorner", 135.0, 1.5, {260.0, 30.0}, QRect(10, 0, 170, 140)}),
    [](const testing::TestParamInfo<TiledSampleCase>& info) { return std::string(info.param.name); });

TEST(TiledPixels, AnEmptyPictureSamplesNothingAndANewOneReplacesTheOld)
{
    TiledPixels tiled;
    EXPECT_TRUE(tiled.isNull());
    QImage target(8, 8, QImage::Format_RGB32);
    target.fill(Qt::black);
    tiled.sampleInto(target.bits(), target.bytesPerLine(), target.rect(), QTransform());
    EXPECT_EQ(target.pixel(3, 3), QColor(Qt::black).rgb());

    tiled.assign(test::namedPixels(300, 64));
    QImage small(40, 33, QImage::Format_ARGB32);
    small.fill(QColor(10, 20, 30));
    tiled.assign(small); // converted, in the room the larger one had
    EXPECT_EQ(tiled.size(), QSize(40, 33));
    tiled.sampleInto(target.bits(), target.bytesPerLine(), target.rect(), QTransform::fromTranslate(38, 31));
    EXPECT_EQ(target.pixel(7, 7), QColor(10, 20, 30).rgb()) << "beyond the new picture's edge, not the old one's";
    tiled.clear();
    EXPECT_TRUE(tiled.isNull());
}

TEST(TiledPixels, APicturePaintedInItsOwnRowsGoesIntoTilesInPlaceAsACopyWould)
{
    // Sizes of whole tiles and of part tiles, a picture of one row, then a smaller one in the room
    // of a larger (rows keep their length of a whole tile row).
    for (const int threads : {1, 3, 4}) {
        BandWorkers workers(threads);
        TiledPixels painted;
        for (const QSize size : {QSize(203, 150), QSize(256, 96), QSize(97, 1), QSize(40, 33), QSize(500, 411)}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << size.width() << " x " << size.height());
            const QImage picture = test::namedPixels(size.width(), size.height());
            QImage rows = painted.paintRows(size);
            ASSERT_EQ(rows.size(), size);
            EXPECT_TRUE(painted.isNull()) << "nothing is sampled while the rows are painted";
            QPainter(&rows).drawImage(0, 0, picture);
            rows = QImage();
            painted.tileRows(workers);
            ASSERT_FALSE(painted.isNull());
            TiledPixels copied;
            copied.assign(picture);
            int wrong = 0;
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    wrong += painted.pixel(x, y) != copied.pixel(x, y) ? 1 : 0;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

struct TiledBandCase {
    const char* name;
    double degrees;
    double scale;
    QSize target;
    std::vector<QRect> rects; // empty: the whole target
};

class TiledPixelsBandTest : public testing::TestWithParam<TiledBandCase> {};

TEST_P(TiledPixelsBandTest, BandsOnWorkersGiveThePixelsOfOneThread)
{
    const TiledBandCase& c = GetParam();
    const QImage picture = test::namedPixels(203, 150);
    TiledPixels tiled;
    tiled.assign(picture);
    QTransform toPicture;
    toPicture.translate(100.0, 70.0);
    toPicture.rotate(c.degrees);
    toPicture.scale(c.scale, c.scale);
    toPicture.translate(-c.target.width() / 2.0, -c.target.height() / 2.0);
    const std::vector<QRect> rects = c.rects.empty() ? std::vector<QRect>{QRect(QPoint(), c.target)} : c.rects;

    const QRgb untouched = 0xFF123456u;
    QImage single(c.target, QImage::Format_RGB32);
    single.fill(untouched);
    for (const QRect& rect : rects) {
        tiled.sampleInto(single.bits(), single.bytesPerLine(), rect, toPicture);
    }
    for (const int threads : {1, 2, 3, 4, 7}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        BandWorkers workers(threads);
        QImage banded(c.target, QImage::Format_RGB32);
        banded.fill(untouched);
        tiled.sampleInto(banded.bits(), banded.bytesPerLine(), rects, toPicture, workers);
        EXPECT_EQ(banded, single);
    }
}

INSTANTIATE_TEST_SUITE_P(Bands, TiledPixelsBandTest,
    testing::Values(
        // Heights that no band count divides, and bands that reach past the picture's edges.
        TiledBandCase{"turned", 33.0, 1.0, {180, 151}, {}},
        TiledBandCase{"turnedALittleInRuns", 1.5, 1.0, {180, 151}, {}},
        TiledBandCase{"turnedBackHighDensity", -71.5, 2.0, {97, 233}, {}},
        TiledBandCase{"upsideDownBeyondTheEdges", 180.0, 1.7, {250, 199}, {}},
        TiledBandCase{"magnified", 0.0, 0.55, {180, 151}, {}},
        TiledBandCase{"shrunkBeyondTheEdges", 0.0, 1.4, {250, 199}, {}},
        // A view of a row or a few pixels: fewer rows than bands.
        TiledBandCase{"oneRow", 25.0, 1.0, {64, 1}, {}},
        TiledBandCase{"tiny", 90.0, 1.0, {3, 5}, {}},
        // A system clip of several rects, one thin, one wide, apart and side by side.
        TiledBandCase{"clipRects", 12.0, 1.0, {200, 160}, {QRect(0, 0, 200, 7), QRect(0, 7, 31, 140), QRect(150, 7, 50, 140),
            QRect(40, 150, 9, 10)}},
        TiledBandCase{"clipRectsMagnified", 0.0, 0.7, {200, 160}, {QRect(0, 0, 200, 7), QRect(0, 7, 31, 140), QRect(150, 7, 50, 140),
            QRect(40, 150, 9, 10)}}),
    [](const testing::TestParamInfo<TiledBandCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qm
