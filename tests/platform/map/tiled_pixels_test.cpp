#include "platform/map/tiled_pixels.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// Each pixel names its own place, so a sampled pixel tells where it was read.
QImage tiledNamedPixels(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            line[x] = 0xFF000000u | (QRgb(y) << 12) | QRgb(x);
        }
    }
    return image;
}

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
    const QImage picture = tiledNamedPixels(203, 150);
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
        TiledSampleCase{"turned", 33.0, 1.0, {90.0, 5.0}, QRect(3, 2, 61, 70)},
        TiledSampleCase{"turnedBack", -71.5, 1.0, {40.0, 120.0}, QRect(0, 0, 75, 40)},
        TiledSampleCase{"upsideDown", 180.0, 1.0, {200.0, 148.0}, QRect(0, 0, 177, 139)},
        TiledSampleCase{"highDensity", 12.0, 2.0, {20.0, 3.0}, QRect(5, 5, 70, 55)},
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

    tiled.assign(tiledNamedPixels(300, 64));
    QImage small(40, 33, QImage::Format_ARGB32);
    small.fill(QColor(10, 20, 30));
    tiled.assign(small); // converted, in the room the larger one had
    EXPECT_EQ(tiled.size(), QSize(40, 33));
    tiled.sampleInto(target.bits(), target.bytesPerLine(), target.rect(), QTransform::fromTranslate(38, 31));
    EXPECT_EQ(target.pixel(7, 7), QColor(10, 20, 30).rgb()) << "beyond the new picture's edge, not the old one's";
    tiled.clear();
    EXPECT_TRUE(tiled.isNull());
}

} // namespace
} // namespace qm
