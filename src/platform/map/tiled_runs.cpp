#include "platform/map/tiled_runs.h"

#include "core/utils/band_workers.h"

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

void TiledRuns::copyRows(QRgb* line, int width, qint64 fx, qint64 fy, qint64 stepX, qint64 stepY, const uchar* bits, qsizetype stride)
{
    const qint64 drift = stepX - kOne;
    int i = 0;
    while (i < width) {
        const qint64 px = fx >> 16;
        const qint64 py = fy >> 16;
        const int run = static_cast<int>(std::min({stepsWithin(fy & (kOne - 1), stepY), stepsWithin(fx & (kOne - 1), drift), qint64(width - i)}));
        std::memcpy(line + i, reinterpret_cast<const QRgb*>(bits + py * stride) + px, std::size_t(run) * sizeof(QRgb));
        i += run;
        fx += run * stepX;
        fy += run * stepY;
    }
}

void TiledRuns::sampleInto(const QImage& picture, uchar* bits, qsizetype stride, const std::vector<QRect>& rects, const QTransform& toPicture,
    BandWorkers& workers)
{
    QRect bounds;
    for (const QRect& rect : rects) {
        bounds |= rect;
    }
    if (picture.isNull() || picture.depth() != 32 || bounds.isEmpty()) {
        return;
    }
    const uchar* source = picture.constBits();
    const qsizetype sourceStride = picture.bytesPerLine();
    const qint64 lastX = picture.width() - 1;
    const qint64 lastY = picture.height() - 1;
    constexpr double fixedOne = 65536.0;
    const auto stepX = static_cast<qint64>(std::llround(toPicture.m11() * fixedOne));
    const auto stepY = static_cast<qint64>(std::llround(toPicture.m12() * fixedOne));
    const bool runs = suits(stepX, stepY);
    const auto at = [&](qint64 x, qint64 y) { return reinterpret_cast<const QRgb*>(source + y * sourceStride)[x]; };
    const auto inside = [&](qint64 x, qint64 y) { return x >= 0 && y >= 0 && (x >> 16) <= lastX && (y >> 16) <= lastY; };
    const int count = workers.bandsFor(bounds.height());
    workers.run(count, [&](int band) {
        const auto [first, end] = BandWorkers::rowsOf(band, count, bounds.top(), bounds.bottom() + 1);
        for (const QRect& rect : rects) {
            for (int y = std::max(first, rect.top()); y < std::min(end, rect.bottom() + 1); ++y) {
                const QPointF start = toPicture.map(QPointF(rect.left() + 0.5, y + 0.5));
                qint64 fx = std::llround(start.x() * fixedOne);
                qint64 fy = std::llround(start.y() * fixedOne);
                QRgb* line = reinterpret_cast<QRgb*>(bits + y * stride) + rect.left();
                const int width = rect.width();
                const qint64 steps = width - 1;
                if (!inside(fx, fy) || !inside(fx + steps * stepX, fy + steps * stepY)) {
                    // An end outside (rounding at the view's edge): each pixel is clamped.
                    for (int x = 0; x < width; ++x, fx += stepX, fy += stepY) {
                        line[x] = at(std::clamp<qint64>(fx >> 16, 0, lastX), std::clamp<qint64>(fy >> 16, 0, lastY));
                    }
                } else if (runs) {
                    copyRows(line, width, fx, fy, stepX, stepY, source, sourceStride);
                } else {
                    for (int x = 0; x < width; ++x, fx += stepX, fy += stepY) {
                        line[x] = at(fx >> 16, fy >> 16);
                    }
                }
            }
        }
    });
}

} // namespace qm
