#include "platform/map/tiled_runs.h"

#include "platform/map/tiled_pixels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qm {
namespace {

constexpr qint64 kOne = 65536;

// How many positions from one with fraction `fraction` (in [0, kOne)), moving by `step` each,
// keep its whole part: kOne apart from the move one pixel makes, so for the column this counts
// the pixels whose column goes up by exactly one.
qint64 stepsWithin(qint64 fraction, qint64 step)
{
    if (step > 0) {
        return (kOne - fraction + step - 1) / step;
    }
    if (step < 0) {
        return fraction / -step + 1;
    }
    return std::numeric_limits<qint64>::max();
}

// A run of at most a tile row (32 pixels): eight at a time, the rest one by one. A call to
// memcpy for each costs more than the copy at these lengths.
inline void copyRun(QRgb* to, const QRgb* from, int count)
{
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        QRgb block[8];
        std::memcpy(block, from + i, sizeof(block));
        std::memcpy(to + i, block, sizeof(block));
    }
    for (; i < count; ++i) {
        to[i] = from[i];
    }
}

} // namespace

bool TiledRuns::suits(qint64 stepX, qint64 stepY)
{
    // A run ends where the row changes (|stepY| per pixel) or the column repeats or skips one
    // (|stepX - 1| per pixel).
    return (std::abs(stepY) + std::abs(stepX - kOne)) * minRun <= kOne;
}

void TiledRuns::copy(QRgb* line, int width, qint64 fx, qint64 fy, qint64 stepX, qint64 stepY, const QRgb* pixels, qsizetype tilesPerRow)
{
    constexpr int side = TiledPixels::tileSide;
    const qint64 drift = stepX - kOne;
    int i = 0;
    while (i < width) {
        const qint64 px = fx >> 16;
        const qint64 py = fy >> 16;
        const qint64 alongRow = stepsWithin(fy & (kOne - 1), stepY);
        const qint64 alongColumn = stepsWithin(fx & (kOne - 1), drift);
        const qint64 inTile = side - (px & (side - 1));
        const int run = static_cast<int>(std::min({alongRow, alongColumn, inTile, qint64(width - i)}));
        copyRun(line + i, pixels + TiledPixels::tileIndex(px, py, tilesPerRow), run);
        i += run;
        fx += run * stepX;
        fy += run * stepY;
    }
}

} // namespace qm
