#include "platform/map/tiled_runs.h"

#include "core/utils/band_workers.h"
#include "platform/map/tiled_pixels.h"
#include "support/named_pixels.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace qm {
namespace {

// A picture in tiles whose every pixel names its own place.
struct NamedTiles {
    int width;
    int height;
    qsizetype tilesPerRow;
    std::vector<QRgb> pixels;

    NamedTiles(int w, int h)
        : width(w), height(h), tilesPerRow((w + TiledPixels::tileSide - 1) / TiledPixels::tileSide),
          pixels(std::size_t(tilesPerRow * ((h + TiledPixels::tileSide - 1) / TiledPixels::tileSide)) * TiledPixels::tileSide * TiledPixels::tileSide)
    {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels[std::size_t(TiledPixels::tileIndex(x, y, tilesPerRow))] = name(x, y);
            }
        }
    }
    static QRgb name(qint64 x, qint64 y) { return 0xFF000000u | (QRgb(y) << 12) | QRgb(x); }
};

struct RunCase {
    const char* name;
    double degrees;
    double scale;
    double x; // where the span starts in the picture, pixels
    double y;
    int width;
};

class TiledRunsTest : public testing::TestWithParam<RunCase> {};

TEST_P(TiledRunsTest, CopiesThePixelsThatSamplingEachPixelReads)
{
    const RunCase& c = GetParam();
    const NamedTiles tiles(300, 200);
    const double radians = c.degrees * std::numbers::pi / 180.0;
    const auto stepX = static_cast<qint64>(std::llround(std::cos(radians) * c.scale * 65536.0));
    const auto stepY = static_cast<qint64>(std::llround(std::sin(radians) * c.scale * 65536.0));
    const auto fx = static_cast<qint64>(std::llround(c.x * 65536.0));
    const auto fy = static_cast<qint64>(std::llround(c.y * 65536.0));
    ASSERT_TRUE(TiledRuns::suits(stepX, stepY));
    // The span stays inside the picture, as the caller sees to.
    ASSERT_LT((fx + (c.width - 1) * stepX) >> 16, tiles.width);
    ASSERT_LT((fy + (c.width - 1) * stepY) >> 16, tiles.height);
    ASSERT_GE(fy + (c.width - 1) * stepY, 0);

    // A guard pixel past the span's end shows a run written too far.
    const QRgb guard = 0x12345678u;
    std::vector<QRgb> line(std::size_t(c.width) + 1, guard);
    TiledRuns::copy(line.data(), c.width, fx, fy, stepX, stepY, tiles.pixels.data(), tiles.tilesPerRow);
    int wrong = 0;
    for (int i = 0; i < c.width; ++i) {
        const QRgb want = NamedTiles::name((fx + i * stepX) >> 16, (fy + i * stepY) >> 16);
        if (line[std::size_t(i)] != want && wrong++ < 5) {
            ADD_FAILURE() << "pixel " << i << " read " << (line[std::size_t(i)] & 0xFFFu) << "," << ((line[std::size_t(i)] >> 12) & 0xFFFu)
                          << " for " << (want & 0xFFFu) << "," << ((want >> 12) & 0xFFFu);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(line.back(), guard);
}

INSTANTIATE_TEST_SUITE_P(Spans, TiledRunsTest,
    testing::Values(
        // A pan: whole pixels and fractions, from a tile's first column and from inside one.
        RunCase{"panWhole", 0.0, 1.0, 32.0, 40.0, 250},
        RunCase{"panFraction", 0.0, 1.0, 5.999, 63.9999, 128},
        RunCase{"panOnePixel", 0.0, 1.0, 299.5, 199.5, 1},
        // Small turns either way: the row goes down or up, the column repeats now and then.
        RunCase{"turnedALittle", 0.4, 1.0, 1.25, 10.75, 290},
        RunCase{"turnedBackALittle", -0.4, 1.0, 1.25, 10.75, 290},
        RunCase{"turnedTwoDegrees", 2.0, 1.0, 0.5, 0.5, 280},
        RunCase{"turnedBackFour", -4.0, 1.0, 3.7, 150.2, 270},
        // The row changes right at the start, and on a tile row's edge.
        RunCase{"rowChangesAtOnce", 1.0, 1.0, 10.0, 31.99999, 200},
        RunCase{"upATileRow", -1.0, 1.0, 10.0, 64.00001, 200},
        // Scaled a hair either way (a step of the column skips or repeats a pixel).
        RunCase{"slightlyLarger", 0.0, 1.01, 0.0, 3.0, 280},
        RunCase{"slightlySmaller", 0.7, 0.985, 17.3, 99.9, 270}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(TiledRuns, LeavesLargerTurnsAndScalesToThePerPixelPath)
{
    const auto step = [](double degrees, double scale) {
        const double radians = degrees * std::numbers::pi / 180.0;
        return std::pair{static_cast<qint64>(std::llround(std::cos(radians) * scale * 65536.0)),
            static_cast<qint64>(std::llround(std::sin(radians) * scale * 65536.0))};
    };
    for (const auto& [degrees, scale, suits] : std::vector<std::tuple<double, double, bool>>{
             {0.0, 1.0, true}, {3.0, 1.0, true}, {-5.0, 1.0, true}, {10.0, 1.0, false}, {-30.0, 1.0, false}, {180.0, 1.0, false},
             {0.0, 2.0, false}, {0.0, 0.5, false}, {90.0, 1.0, false}}) {
        const auto [x, y] = step(degrees, scale);
        EXPECT_EQ(TiledRuns::suits(x, y), suits) << degrees << " degrees at " << scale;
    }
}

struct RowSampleCase {
    const char* name;
    double degrees;
    double scale;
    QPointF shift; // where the target's origin lands in the picture
    std::vector<QRect> rects;
};

class TurnedRowsTest : public testing::TestWithParam<RowSampleCase> {};

// The turned picture is kept in rows and sampled in runs along them: the nearest pixel, as the
// tiled picture gives, the edge pixels beyond it, whatever the angle.
TEST_P(TurnedRowsTest, SamplesTheNearestPixelAndClampsAtTheEdges)
{
    const RowSampleCase& c = GetParam();
    const QImage picture = test::namedPixels(203, 150);
    QTransform toPicture;
    toPicture.translate(c.shift.x(), c.shift.y());
    toPicture.rotate(c.degrees);
    toPicture.scale(c.scale, c.scale);
    QImage target(180, 140, QImage::Format_RGB32);
    const QRgb untouched = 0xFF123456u;
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        BandWorkers workers(threads);
        target.fill(untouched);
        TiledRuns::sampleInto(picture, target.bits(), target.bytesPerLine(), c.rects, toPicture, workers);
        int wrong = 0;
        int strays = 0;
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                const QRgb got = target.pixel(x, y);
                const bool written = std::any_of(c.rects.begin(), c.rects.end(), [&](const QRect& r) { return r.contains(x, y); });
                if (!written) {
                    strays += got != untouched ? 1 : 0;
                    continue;
                }
                const QPointF exact = toPicture.map(QPointF(x + 0.5, y + 0.5));
                const int gotX = static_cast<int>(got & 0xFFFu);
                const int gotY = static_cast<int>((got >> 12) & 0xFFFu);
                // Within a hair of a pixel boundary either neighbour is right (fixed-point rounding).
                const auto matches = [](double v, int at, int last) {
                    const auto clampTo = [last](double w) { return std::clamp(static_cast<int>(std::floor(w)), 0, last); };
                    return at == clampTo(v) || at == clampTo(v - 1.0 / 512) || at == clampTo(v + 1.0 / 512);
                };
                if (!(matches(exact.x(), gotX, picture.width() - 1) && matches(exact.y(), gotY, picture.height() - 1)) && wrong++ < 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " read " << gotX << "," << gotY << " for " << exact.x() << "," << exact.y();
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(strays, 0) << "nothing outside the rects is written";
    }
}

INSTANTIATE_TEST_SUITE_P(Turns, TurnedRowsTest,
    testing::Values(
        // In runs: moved only, a small turn either way, a hair larger.
        RowSampleCase{"moved", 0.0, 1.0, {10.3, 7.6}, {QRect(0, 0, 180, 140)}},
        RowSampleCase{"turnedALittle", 3.0, 1.0, {15.0, 2.0}, {QRect(0, 0, 180, 140)}},
        RowSampleCase{"turnedBackALittle", -4.5, 1.0, {5.0, 12.0}, {QRect(2, 1, 170, 120)}},
        RowSampleCase{"aHairLarger", 1.0, 0.99, {5.5, 3.5}, {QRect(0, 0, 180, 140)}},
        // Pixel by pixel: a large turn, scaled.
        RowSampleCase{"turnedFar", 33.0, 1.0, {90.0, 5.0}, {QRect(3, 2, 61, 70)}},
        RowSampleCase{"scaled", 12.0, 2.0, {20.0, 3.0}, {QRect(5, 5, 70, 55)}},
        // Beyond the picture's edges, and a clip of several rects.
        RowSampleCase{"beyondEveryEdge", 2.0, 1.0, {-30.0, -40.0}, {QRect(0, 0, 180, 140)}},
        RowSampleCase{"clipRects", 1.5, 1.0, {8.0, 4.0}, {QRect(0, 0, 180, 7), QRect(0, 7, 31, 120), QRect(150, 7, 30, 120)}}),
    [](const testing::TestParamInfo<RowSampleCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qm
