/*
 * Draws a triangle list into an image's pixels in software, row by row. fill() checks the input,
 * detaches the image once and shares its rows out among bands, and fillRows() draws one such
 * range. For each triangle it derives linear colour planes, sorts the corners by y and fills each
 * row between the two edges that cross it. Later triangles overwrite earlier ones, so the order of
 * the list decides what ends up in front.
 */
#include "presentation/flight_replay/gouraud_rasterizer.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qm {

namespace {

struct RasterCorner {
    float x, y;
    float r, g, b;
};

// Rounds to the nearest step; the clamp catches values that stepping along a row carries just past
// 0 or 255.
inline int rasterChannel(float value) { return std::clamp(int(value + 0.5f), 0, 255); }

} // namespace

void GouraudRasterizer::fill(QImage& image, const Triangles& triangles, int bands)
{
    if (image.isNull() || triangles.count() == 0) {
        return;
    }
    const int height = image.height();
    // Detached once here: the bands write through the same pixels without touching the image.
    Target target{image.bits(), image.bytesPerLine(), image.width()};
    // Keeps at least 32 rows per band: a height of 100 allows three bands, and anything under 64
    // rows is drawn on the calling thread.
    bands = std::clamp(bands, 1, std::max(1, height / 32));
    if (bands == 1) {
        fillRows(target, triangles, 0, height);
        return;
    }
    // Each band visits every triangle but writes only its own rows, so bands never touch the same
    // pixel and the order within each stays that of the list.
    std::vector<int> indices(static_cast<std::size_t>(bands));
    std::iota(indices.begin(), indices.end(), 0);
    // The call must block, because the bands use a raw pixel pointer and a reference to the
    // caller's triangles. Neighbouring bounds come from the same formula, so they meet without gap
    // or overlap: 100 rows in three bands give 0-33, 33-66 and 66-100, end excluded.
    QtConcurrent::blockingMap(indices, [target, &triangles, bands, height](int band) {
        fillRows(target, triangles, height * band / bands, height * (band + 1) / bands);
    });
}

void GouraudRasterizer::fillRows(Target target, const Triangles& triangles, int firstRow, int endRow)
{
    const int width = target.width;
    const float* pos = triangles.positions.data();
    const QRgb* col = triangles.colors.data();
    const int count = triangles.count();
    for (int t = 0; t < count; ++t) {
        RasterCorner v[3];
        for (int k = 0; k < 3; ++k) {
            const QRgb c = col[t * 3 + k];
            v[k] = {pos[t * 6 + k * 2], pos[t * 6 + k * 2 + 1], float(qRed(c)), float(qGreen(c)), float(qBlue(c))};
        }
        // Twice the signed area. Its sign cancels in the gradients below, so both windings are
        // drawn.
        const float area2 = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
        if (!(std::abs(area2) > 1e-6f)) {
            continue; // degenerate or not a number
        }
        // Colour planes: c(x, y) = c0 + dx * (x - x0) + dy * (y - y0).
        const float e1x = v[1].x - v[0].x, e1y = v[1].y - v[0].y, e2x = v[2].x - v[0].x, e2y = v[2].y - v[0].y;
        // With corners (0,0), (10,0), (0,10) and values 0, 100, 0, area2 is 100 and the x gradient
        // is 100 * 10 / 100 = 10 per pixel.
        const auto gradX = [&](float c0, float c1, float c2) { return ((c1 - c0) * e2y - (c2 - c0) * e1y) / area2; };
        const auto gradY = [&](float c0, float c1, float c2) { return ((c2 - c0) * e1x - (c1 - c0) * e2x) / area2; };
        const float drdx = gradX(v[0].r, v[1].r, v[2].r), drdy = gradY(v[0].r, v[1].r, v[2].r);
        const float dgdx = gradX(v[0].g, v[1].g, v[2].g), dgdy = gradY(v[0].g, v[1].g, v[2].g);
        const float dbdx = gradX(v[0].b, v[1].b, v[2].b), dbdy = gradY(v[0].b, v[1].b, v[2].b);
        // The sort below reorders v, so the corner the planes are anchored to is copied first.
        const RasterCorner origin = v[0];

        std::sort(std::begin(v), std::end(v), [](const RasterCorner& a, const RasterCorner& b) { return a.y < b.y; });
        // The first row whose centre is not above the top corner; the end row is excluded by the
        // same rounding.
        const int yStart = std::max(firstRow, int(std::ceil(v[0].y - 0.5f)));
        const int yEnd = std::min(endRow, int(std::ceil(v[2].y - 0.5f)));
        if (yStart >= yEnd) {
            continue;
        }
        const float longSlope = (v[2].x - v[0].x) / (v[2].y - v[0].y);
        for (int py = yStart; py < yEnd; ++py) {
            const float yc = float(py) + 0.5f;
            const float xa = v[0].x + (yc - v[0].y) * longSlope;
            float xb;
            // The row centre lies between the top and middle corners here, so the divisor is
            // positive.
            if (yc < v[1].y) {
                xb = v[0].x + (yc - v[0].y) * (v[1].x - v[0].x) / (v[1].y - v[0].y);
            } else {
                const float dy = v[2].y - v[1].y;
                xb = dy > 0 ? v[1].x + (yc - v[1].y) * (v[2].x - v[1].x) / dy : v[1].x;
            }
            const float xl = std::min(xa, xb);
            const float xr = std::max(xa, xb);
            // Edges at 2.3 and 5.5 fill pixels 2, 3 and 4. Pixel 5, centred exactly on 5.5, falls
            // to the triangle sharing that edge, so it is neither missed nor drawn twice.
            const int xStart = std::max(0, int(std::ceil(xl - 0.5f)));
            const int xEnd = std::min(width, int(std::ceil(xr - 0.5f)));
            if (xStart >= xEnd) {
                continue;
            }
            const float fx = float(xStart) + 0.5f - origin.x;
            const float fy = yc - origin.y;
            float r = origin.r + drdx * fx + drdy * fy;
            float g = origin.g + dgdx * fx + dgdy * fy;
            float b = origin.b + dbdx * fx + dbdy * fy;
            auto* line = reinterpret_cast<QRgb*>(target.bits + qsizetype(py) * target.bytesPerLine);
            for (int px = xStart; px < xEnd; ++px) {
                line[px] = 0xFF000000u | (uint(rasterChannel(r)) << 16) | (uint(rasterChannel(g)) << 8) | uint(rasterChannel(b));
                r += drdx;
                g += dgdx;
                b += dbdx;
            }
        }
    }
}

} // namespace qm
