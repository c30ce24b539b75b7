#pragma once

#include "platform/map/stroke_row_coverage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace qm::stroke {

// The coverage of the stroke being drawn, per pixel of the target, and the span of each row
// that holds any: kept between strokes and frames (cleared as it is blended), so drawing
// allocates nothing once the target size has been seen.
struct StrokeScratch {
    int width = 0; // the row length of the coverage map, a multiple of eight
    int height = 0; // the rows of the coverage map: those of the band drawn, or of the target
    std::vector<std::uint8_t> coverage;
    std::vector<int> spanStart; // per row of the target; start > end when the row holds nothing
    std::vector<int> spanEnd;
    int firstRow = std::numeric_limits<int>::max();
    int lastRow = -1;

    // Grows to hold `rows` rows of a target of w x h pixels. The map is all zero between strokes.
    void fit(int w, int rows, int h)
    {
        if (static_cast<std::size_t>(h) > spanStart.size()) {
            spanStart.resize(static_cast<std::size_t>(h), std::numeric_limits<int>::max());
            spanEnd.resize(static_cast<std::size_t>(h), -1);
        }
        if (w <= width && rows <= height) {
            return;
        }
        // Whole groups of eight per row, so a row is read eight bytes at a time without running over.
        width = std::max((w + 7) / 8 * 8, width);
        height = std::max(rows, height);
        coverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + overrun, 0);
    }

    // Where a stroke's marks go: a stroke that reaches only a small box (a particle's trail, a
    // dot) marks a small map of its own that stays in the cache, rather than rows scattered
    // through the full one, each a fetch from memory. Pixel (x, y) of the box lies at
    // base[(y - top) * stride + x - left]; left and stride are multiples of eight.
    static constexpr int smallBytes = 16384;
    // Bytes past the end of either map that a group of marks begun on the last row may reach:
    // they are read and written back as they are.
    static constexpr std::size_t overrun = 16;
    std::vector<std::uint8_t> small; // all zero between strokes, like the full map
    std::uint8_t* base = nullptr;
    int stride = 0;
    int left = 0;
    int top = 0;

    // The full map, holding the rows from firstRow on.
    void useFull(int firstRow)
    {
        base = coverage.data();
        stride = width;
        left = 0;
        top = firstRow;
    }
    // The box from (x0, y0) to (x1, y1), inclusive, within the rows from firstRow on.
    void useBox(int x0, int y0, int x1, int y1, int firstRow)
    {
        const int boxLeft = x0 / 8 * 8;
        const int boxRight = (x1 + 8) / 8 * 8;
        if (x0 > x1 || y0 > y1 || (boxRight - boxLeft) * (y1 - y0 + 1) > smallBytes) {
            useFull(firstRow);
            return;
        }
        if (small.empty()) {
            small.assign(smallBytes + overrun, 0);
        }
        base = small.data();
        stride = boxRight - boxLeft;
        left = boxLeft;
        top = y0;
    }
    // The marks of row y from pixel x on.
    std::uint8_t* marks(int y, int x)
    {
        return base + static_cast<std::ptrdiff_t>(y - top) * stride + (x - left);
    }

    // Coverage by squared distance for the radii last asked for: no square root per pixel.
    // Several are kept, as a layer drawing strokes and dots (or a line and its border) in turn
    // would otherwise rebuild a table for every shape.
    static constexpr int levels = stroke::coverageLevels;
    struct Lut {
        double radius = -1.0;
        double scale = 0.0; // squared distance to index
        // One more, always zero: where a pixel lies beyond reach, so a lane needs no branch.
        std::uint8_t table[levels + 1] = {};
    };
    static constexpr int lutCount = 4;
    Lut luts[lutCount];
    int nextLut = 0; // the slot to refill next, oldest first

    const Lut& prepare(double radius)
    {
        for (const Lut& kept : luts) {
            if (kept.radius == radius) {
                return kept;
            }
        }
        Lut& lut = luts[nextLut];
        nextLut = (nextLut + 1) % lutCount;
        lut.radius = radius;
        const double reach = radius + 0.5;
        lut.scale = levels / (reach * reach);
        for (int i = 0; i < levels; ++i) {
            // Sampled mid-step; the length of a one-pixel span across the stroke inside it.
            const double d = std::sqrt((i + 0.5) / lut.scale);
            const double covered = std::min(d + 0.5, radius) - std::max(d - 0.5, -radius);
            lut.table[i] = static_cast<std::uint8_t>(std::clamp(covered, 0.0, 1.0) * 255.0 + 0.5);
        }
        return lut;
    }

    // Each thread's own: a band of a picture draws on a thread of its own.
    static StrokeScratch& forThisThread()
    {
        thread_local StrokeScratch s;
        return s;
    }
};

} // namespace qm::stroke
