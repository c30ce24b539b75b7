#include "platform/map/tiled_runs.h"

#include "platform/map/tiled_pixels.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace qm
