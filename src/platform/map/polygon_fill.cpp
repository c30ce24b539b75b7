/*
 * Fills a polygon ring with smooth edges straight into 32-bit pixels. fill() goes down the box in
 * bands of `rows` rows and trims each edge to the band; addEdge() fits it between the side
 * borders, and addLine() adds to the cells how much the coverage changes from pixel to pixel.
 * Summing a row from the left gives each pixel's winding, and the same pass blends the pixel and
 * clears the cell. The cells outlive the call and must be all zero when a band begins.
 */
#include "platform/map/polygon_fill.h"

#include "platform/map/stroke_pixel_blend.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qm::stroke {

// One buffer per thread lets threads fill at the same time without a lock and keeps the cells
// allocated from one polygon to the next.
PolygonFill& PolygonFill::forThisThread()
{
    thread_local PolygonFill fill;
    return fill;
}

void PolygonFill::start(int width)
{
    columns = width;
    // Two spare cells per row: an edge standing on the right border, x = columns, writes to cells
    // columns and columns + 1.
    const std::size_t size = static_cast<std::size_t>(width + 2) * rows;
    // Only growing zeroes the cells; otherwise they are zero already because fill() clears what it
    // sums.
    if (cells.size() < size) {
        cells.assign(size, 0.0f);
    }
    std::fill(std::begin(rowFirst), std::end(rowFirst), std::numeric_limits<int>::max());
    std::fill(std::begin(rowLast), std::end(rowLast), -1);
}

// Each write to a row must be reported here: fill() clears nothing outside first..last, and a
// missed cell would show in a later polygon.
void PolygonFill::touch(int y, int first, int last)
{
    rowFirst[y] = std::min(rowFirst[y], first);
    rowLast[y] = std::max(rowLast[y], last);
}

// Expects x within 0..columns and y within 0..rows. Downward edges add and upward ones subtract,
// so right of a shape its two sides cancel out.
void PolygonFill::addLine(double ax, double ay, double bx, double by)
{
    if (ay == by) {
        return;
    }
    double direction = 1.0;
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
        direction = -1.0;
    }
    const double dxdy = (bx - ax) / (by - ay);
    const double right = columns;
    double x = ax;
    const int yEnd = std::min(rows, static_cast<int>(std::ceil(by)));
    for (int y = static_cast<int>(ay); y < yEnd; ++y) {
        float* line = row(y);
        const double dy = std::min(y + 1.0, by) - std::max(static_cast<double>(y), ay);
        // Adding row after row can drift past a border by rounding; the clamp keeps the cell
        // indexes within the row.
        const double next = std::clamp(x + dxdy * dy, 0.0, right);
        const double d = dy * direction;
        const double lo = std::min(x, next);
        const double hi = std::max(x, next);
        const double loFloor = std::floor(lo);
        const int loCell = static_cast<int>(loFloor);
        const int hiCell = static_cast<int>(std::ceil(hi));
        if (hiCell <= loCell + 1) {
            // Within one pixel: split by where the edge crosses it on average.
            const double share = 0.5 * (x + next) - loFloor;
            // An upright edge at x = 2.25 through a full row adds 0.75 to cell 2 and 0.25 to cell
            // 3, so the sums are 0.75 at pixel 2 and 1 from pixel 3 on.
            line[loCell] += static_cast<float>(d - d * share);
            line[loCell + 1] += static_cast<float>(d * share);
            touch(y, loCell, loCell + 1);
        } else {
            // Across several pixels the first and last get triangles, those between a steady
            // slope. From x = 0.5 to 2.5 in a full row, the cells get 0.0625, 0.4375, 0.4375 and
            // 0.0625, which sum to 1.
            const double slope = 1.0 / (hi - lo);
            const double loFraction = lo - loFloor;
            const double first = 0.5 * slope * (1.0 - loFraction) * (1.0 - loFraction);
            const double hiFraction = hi - hiCell + 1.0;
            const double last = 0.5 * slope * hiFraction * hiFraction;
            line[loCell] += static_cast<float>(d * first);
            if (hiCell == loCell + 2) {
                line[loCell + 1] += static_cast<float>(d * (1.0 - first - last));
            } else {
                // second and beforeLast are running sums up to their pixel, not shares of it,
                // hence the subtractions.
                const double second = slope * (1.5 - loFraction);
                line[loCell + 1] += static_cast<float>(d * (second - first));
                for (int c = loCell + 2; c < hiCell - 1; ++c) {
                    line[c] += static_cast<float>(d * slope);
                }
                const double beforeLast = second + (hiCell - loCell - 3) * slope;
                line[hiCell - 1] += static_cast<float>(d * (1.0 - beforeLast - last));
            }
            line[hiCell] += static_cast<float>(d * last);
            touch(y, loCell, hiCell);
        }
        x = next;
    }
}

void PolygonFill::addEdge(double ax, double ay, double bx, double by)
{
    // Cuts the edge where it crosses x = 0 and x = columns. With 10 columns, an edge from x = -5
    // to 15 is cut at 0.25 and 0.75.
    double cuts[4] = {0.0, 1.0, 1.0, 1.0};
    int n = 1;
    const double dx = bx - ax;
    for (const double border : {0.0, static_cast<double>(columns)}) {
        if (dx != 0.0) {
            const double t = (border - ax) / dx;
            if (t > 0.0 && t < 1.0) {
                cuts[n++] = t;
            }
        }
    }
    cuts[n++] = 1.0;
    // An edge running leftwards meets the right border first, so its cuts are found out of order.
    std::sort(cuts, cuts + n);
    const double dy = by - ay;
    for (int i = 0; i + 1 < n; ++i) {
        const double t0 = cuts[i];
        const double t1 = cuts[i + 1];
        if (t1 <= t0) {
            continue;
        }
        const double middle = ax + 0.5 * (t0 + t1) * dx;
        // A piece right of the box changes no pixel in it and is dropped. One left of it still
        // winds every pixel of its rows, so it is pressed onto x = 0 instead.
        if (middle > columns) {
            continue;
        }
        const double right = columns;
        const double x0 = middle < 0.0 ? 0.0 : std::clamp(ax + t0 * dx, 0.0, right);
        const double x1 = middle < 0.0 ? 0.0 : std::clamp(ax + t1 * dx, 0.0, right);
        addLine(x0, std::clamp(ay + t0 * dy, 0.0, double(rows)), x1, std::clamp(ay + t1 * dy, 0.0, double(rows)));
    }
}

void PolygonFill::fill(const QPointF* ring, qsizetype count, double left, double top, double right, double bottom,
    const FillTarget& target, std::uint32_t source)
{
    const int x0 = static_cast<int>(std::floor(std::max(0.0, left)));
    const int x1 = static_cast<int>(std::ceil(std::min(static_cast<double>(target.width), right)));
    const int y0 = static_cast<int>(std::floor(std::max(0.0, top)));
    const int y1 = static_cast<int>(std::ceil(std::min(static_cast<double>(target.height), bottom)));
    if ((source >> 24) == 0 || x0 >= x1 || y0 >= y1) {
        return;
    }
    start(x1 - x0);
    for (int bandTop = y0; bandTop < y1; bandTop += rows) {
        const int bandRows = std::min(rows, y1 - bandTop);
        const double bandBottom = bandTop + bandRows;
        // The ring closes itself: the last point joins the first.
        for (qsizetype i = 0; i < count; ++i) {
            const QPointF a = ring[i];
            const QPointF b = ring[(i + 1) % count];
            if (std::max(a.y(), b.y()) <= bandTop || std::min(a.y(), b.y()) >= bandBottom || a.y() == b.y()) {
                continue;
            }
            // The part of the edge within the band's rows.
            const double ta = std::clamp((bandTop - a.y()) / (b.y() - a.y()), 0.0, 1.0);
            const double tb = std::clamp((bandBottom - a.y()) / (b.y() - a.y()), 0.0, 1.0);
            // On an upward edge ta is the larger. Ordering the two keeps the piece running from a
            // to b, and so keeps its sign in addLine().
            const double t0 = std::min(ta, tb);
            const double t1 = std::max(ta, tb);
            addEdge(a.x() + t0 * (b.x() - a.x()) - x0, a.y() + t0 * (b.y() - a.y()) - bandTop, a.x() + t1 * (b.x() - a.x()) - x0,
                a.y() + t1 * (b.y() - a.y()) - bandTop);
        }
        for (int y = 0; y < bandRows; ++y) {
            const int first = rowFirst[y];
            const int last = rowLast[y];
            // start() runs once per polygon, so the row's span is reset here for the next band.
            rowFirst[y] = std::numeric_limits<int>::max();
            rowLast[y] = -1;
            if (first > last) {
                continue;
            }
            float* line = row(y);
            auto* pixels = reinterpret_cast<std::uint32_t*>(target.bits + static_cast<qsizetype>(bandTop + y) * target.stride) + x0;
            // Outside the rows drawn the cells are still summed, to be left clear for the next band.
            const bool drawn = bandTop + y >= target.rowFirst && bandTop + y <= target.rowLast;
            float winding = 0.0f;
            std::uint32_t coverage = 0;
            // last can reach columns + 1; the spare cells are cleared like the others but have no
            // pixel.
            for (int x = first; x <= last; ++x) {
                winding += line[x];
                line[x] = 0.0f;
                if (x >= columns) {
                    continue;
                }
                // Odd-even: a pixel wound twice is outside, as QPainter fills a polygon.
                float a = std::abs(winding);
                // Folds the winding into 0..1: 1.25 gives 0.75, 2 gives 0 and 3 gives 1.
                if (a > 1.0f) {
                    a = std::fmod(a, 2.0f);
                    a = a > 1.0f ? 2.0f - a : a;
                }
                // Rounds to the nearest step, so the tiny remainder float sums may leave outside
                // the shape becomes 0 and draws nothing.
                coverage = static_cast<std::uint32_t>(a * 255.0f + 0.5f);
                if (coverage != 0 && drawn) {
                    blendPixel(pixels[x], source, coverage);
                }
            }
            // Right of the last edge the band holds, the winding carries on to the band's edge.
            if (coverage != 0 && drawn && last + 1 < columns) {
                // The coverage is the same along the whole run, so the scaled source and the share
                // kept of the pixels are worked out once.
                const std::uint32_t src = coverage >= 255 ? source : byteMul(source, coverage);
                const std::uint32_t keep = 255 - (src >> 24);
                for (int x = last + 1; x < columns; ++x) {
                    pixels[x] = src + byteMul(pixels[x], keep);
                }
            }
        }
    }
}

} // namespace qm::stroke
