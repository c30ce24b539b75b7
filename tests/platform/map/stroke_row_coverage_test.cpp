#include "platform/map/stroke_row_coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qm::stroke {
namespace {

#ifdef QM_STROKE_LANES4

struct Segment {
    const char* name;
    double ax, ay, bx, by;
    double radius;
    int weight;
};

// Every row a segment reaches, marked one pixel at a time and four at a time over the same marks
// (a pattern with every value, so both ways of merging are tried), must come out the same, and
// the four-at-a-time pass must leave the bytes past the row as they were.
TEST(StrokeRowCoverageTest, MarksTheSameRowsOneAndFourPixelsAtATime)
{
    const Segment segments[] = {
        {"level, within a stroke", 3.2, 10.5, 57.9, 10.5, 2.0, 256},
        {"steep, over the marks", 20.25, 1.0, 22.75, 40.0, 1.5, 200},
        {"diagonal backwards, faint", 50.0, 30.0, 4.4, 3.3, 3.25, 1},
        {"a dot", 17.5, 17.5, 17.5, 17.5, 4.0, 256},
        {"a dot between pixels, half weight", 9.01, 22.99, 9.01, 22.99, 0.75, 128},
        {"thin and short", 30.3, 12.7, 31.1, 13.9, 0.6, 256},
        {"wide, past the left edge", -6.0, 20.0, 12.0, 35.0, 7.5, 255},
        {"long and shallow, full weight over", 0.5, 5.0, 63.5, 9.0, 1.0, 255},
    };
    constexpr int width = 64;
    constexpr int spare = 8;
    // Any table does for comparing the two: falling from full to nothing, with the trailing zero.
    std::vector<std::uint8_t> lut(coverageLevels + 1, 0);
    for (int i = 0; i < coverageLevels; ++i) {
        lut[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i * 255 / (coverageLevels - 1));
    }
    for (const Segment& s : segments) {
        SCOPED_TRACE(s.name);
        const double reach = s.radius + 0.5;
        const double dx = s.bx - s.ax;
        const double dy = s.by - s.ay;
        const double length2 = dx * dx + dy * dy;
        const RowShape shape{s.ax, dx, dy, length2 > 0.0 ? 1.0 / length2 : 0.0, reach * reach, coverageLevels / (reach * reach), lut.data(),
            s.weight};
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(s.ax, s.bx) - reach)));
        const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max(s.ax, s.bx) + reach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min(s.ay, s.by) - reach)));
        const int y1 = static_cast<int>(std::ceil(std::max(s.ay, s.by) + reach));
        int inked = 0;
        for (int y = y0; y <= y1; ++y) {
            // Every start and length of a row, so the last group of four is cut anywhere.
            for (int start = x0; start <= std::min(x0 + 3, x1); ++start) {
                std::vector<std::uint8_t> one(width + spare);
                for (std::size_t i = 0; i < one.size(); ++i) {
                    one[i] = static_cast<std::uint8_t>((i * 37 + static_cast<std::size_t>(y) * 11) % 256);
                }
                std::vector<std::uint8_t> four = one;
                const std::vector<std::uint8_t> before = one;
                const double py = y + 0.5 - s.ay;
                coverRow<1>(one.data() + start, start, x1, py, py * dy, shape);
                coverRow<4>(four.data() + start, start, x1, py, py * dy, shape);
                ASSERT_EQ(one, four) << "row " << y << " from " << start;
                inked += one != before ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 0) << "the segment marked nothing, so compared nothing";
    }
}

#endif

} // namespace
} // namespace qm::stroke
