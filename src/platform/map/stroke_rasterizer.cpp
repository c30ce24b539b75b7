#include "platform/map/stroke_rasterizer.h"

#include "platform/map/painter_pixels.h"
#include "platform/map/stroke_row_coverage.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#define QM_STROKE_SSE2 1
#endif

namespace qm {
namespace {

// The coverage of the stroke being drawn, per pixel of the target, and the span of each row
// that holds any: kept between strokes and frames (cleared as it is blended), so drawing
// allocates nothing once the target size has been seen.
struct Scratch {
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
};

Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}

// The signed area a polygon's edges leave to their right, cell by cell, for a band of rows of a
// fill: summed along a row it gives each pixel's winding coverage, exact to the pixel's area as
// QPainter's own antialiased fill computes it. Kept between fills, like the stroke scratch.
struct FillBand {
    static constexpr int rows = 64;
    int columns = 0; // visible columns; each row holds two more for edges on the right border
    std::vector<float> cells;
    int rowFirst[rows];
    int rowLast[rows];

    void start(int width)
    {
        columns = width;
        const std::size_t size = static_cast<std::size_t>(width + 2) * rows;
        if (cells.size() < size) {
            cells.assign(size, 0.0f);
        }
        std::fill(std::begin(rowFirst), std::end(rowFirst), std::numeric_limits<int>::max());
        std::fill(std::begin(rowLast), std::end(rowLast), -1);
    }
    float* row(int y) { return cells.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(columns + 2); }
    void touch(int y, int first, int last)
    {
        rowFirst[y] = std::min(rowFirst[y], first);
        rowLast[y] = std::max(rowLast[y], last);
    }

    // An edge within the band: 0 <= x <= columns, 0 <= y <= rows.
    void addLine(double ax, double ay, double bx, double by)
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
                line[loCell] += static_cast<float>(d - d * share);
                line[loCell + 1] += static_cast<float>(d * share);
                touch(y, loCell, loCell + 1);
            } else {
                const double slope = 1.0 / (hi - lo);
                const double loFraction = lo - loFloor;
                const double first = 0.5 * slope * (1.0 - loFraction) * (1.0 - loFraction);
                const double hiFraction = hi - hiCell + 1.0;
                const double last = 0.5 * slope * hiFraction * hiFraction;
                line[loCell] += static_cast<float>(d * first);
                if (hiCell == loCell + 2) {
                    line[loCell + 1] += static_cast<float>(d * (1.0 - first - last));
                } else {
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

    // An edge with y within the band and x anywhere: what lies left of the band runs down its
    // left border (it still winds every pixel to its right); what lies right of it shows nowhere.
    void addEdge(double ax, double ay, double bx, double by)
    {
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
        std::sort(cuts, cuts + n);
        const double dy = by - ay;
        for (int i = 0; i + 1 < n; ++i) {
            const double t0 = cuts[i];
            const double t1 = cuts[i + 1];
            if (t1 <= t0) {
                continue;
            }
            const double middle = ax + 0.5 * (t0 + t1) * dx;
            if (middle > columns) {
                continue;
            }
            const double right = columns;
            const double x0 = middle < 0.0 ? 0.0 : std::clamp(ax + t0 * dx, 0.0, right);
            const double x1 = middle < 0.0 ? 0.0 : std::clamp(ax + t1 * dx, 0.0, right);
            addLine(x0, std::clamp(ay + t0 * dy, 0.0, double(rows)), x1, std::clamp(ay + t1 * dy, 0.0, double(rows)));
        }
    }
};

FillBand& fillBand()
{
    thread_local FillBand band;
    return band;
}

// x * a / 255 on the four channels of a premultiplied pixel, rounded as QPainter rounds.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a)
{
    std::uint64_t t = ((static_cast<std::uint64_t>(x) | (static_cast<std::uint64_t>(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return static_cast<std::uint32_t>(t) | static_cast<std::uint32_t>(t >> 24);
}

#ifdef QM_STROKE_SSE2
// byteMul in 16-bit lanes, each channel times the factor in its lane.
inline __m128i byteMulLanes(__m128i channels, __m128i factors)
{
    const __m128i t = _mm_mullo_epi16(channels, factors);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}

// Two pixels' worth of the source-over blend below: pixels (as 16-bit channels) take the source
// (its four channels, twice) at the coverage in each pixel's four lanes.
inline __m128i blendTwo(__m128i pixels, __m128i source, __m128i coverage)
{
    const __m128i src = byteMulLanes(source, coverage);
    // 255 - the source's alpha, in each pixel's lanes: alpha is its fourth channel.
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF));
    // No channel passes 255 (a premultiplied channel is at most its alpha), so adding lanes
    // is adding the pixels.
    return _mm_add_epi16(src, byteMulLanes(pixels, keep));
}

// Eight pixels take the source at the coverage in the eight bytes, each as the scalar loop does
// it: a pixel without coverage takes a transparent source, which leaves it as it is (d * 255 / 255
// rounds back to d), and full coverage blends the source itself (s * 255 / 255 is s).
inline void blendEight(std::uint32_t* pixels, const std::uint8_t* eight, __m128i source)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i coverage = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(eight)), zero);
    const __m128i pairs[2] = {_mm_unpacklo_epi16(coverage, coverage), _mm_unpackhi_epi16(coverage, coverage)};
    auto* at = reinterpret_cast<__m128i*>(pixels);
    for (int half = 0; half < 2; ++half) {
        const __m128i four = _mm_loadu_si128(at + half);
        const __m128i lo = blendTwo(_mm_unpacklo_epi8(four, zero), source, _mm_unpacklo_epi32(pairs[half], pairs[half]));
        const __m128i hi = blendTwo(_mm_unpackhi_epi8(four, zero), source, _mm_unpackhi_epi32(pairs[half], pairs[half]));
        _mm_storeu_si128(at + half, _mm_packus_epi16(lo, hi));
    }
}
#endif

#ifdef QM_STROKE_SSE2
// The same four lanes in one register, where the processor has AVX2 (not FMA: a fused multiply-add
// would round differently); elsewhere in two.
__attribute__((target("avx2"))) void coverRowAvx2(std::uint8_t* row, int x0, int x1, double py, double pyDy, const stroke::RowShape& r)
{
    stroke::coverRow<4>(row, x0, x1, py, pyDy, r);
}

void coverRowSse2(std::uint8_t* row, int x0, int x1, double py, double pyDy, const stroke::RowShape& r)
{
    stroke::coverRow<4>(row, x0, x1, py, pyDy, r);
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// Marks a row of a segment's coverage, as many pixels at a time as the processor and compiler allow.
using CoverRow = void (*)(std::uint8_t* row, int x0, int x1, double py, double pyDy, const stroke::RowShape& r);

#ifndef QM_STROKE_SSE2
void coverRowPortable(std::uint8_t* row, int x0, int x1, double py, double pyDy, const stroke::RowShape& r)
{
#ifdef QM_STROKE_LANES4
    stroke::coverRow<4>(row, x0, x1, py, pyDy, r);
#else
    stroke::coverRow<1>(row, x0, x1, py, pyDy, r);
#endif
}
#endif

CoverRow rowCoverer()
{
#ifdef QM_STROKE_SSE2
    return hasAvx2() ? coverRowAvx2 : coverRowSse2;
#else
    return coverRowPortable;
#endif
}

// The first and last pixel indices in 0..last whose centres (i + 0.5) lie in [from, to]; the
// caller checks first <= last. Plain conversions, as std::ceil and std::floor are calls here.
inline int firstCentre(double from, int last)
{
    const double v = std::clamp(from - 0.5, -1.0, static_cast<double>(last) + 1.0);
    const int i = static_cast<int>(v);
    return std::max(0, i < v ? i + 1 : i);
}

inline int lastCentre(double to, int last)
{
    const double v = std::clamp(to - 0.5, -1.0, static_cast<double>(last) + 1.0);
    const int i = static_cast<int>(v);
    return std::min(last, i > v ? i - 1 : i);
}

} // namespace

StrokeRasterizer::StrokeRasterizer(QPainter& painter) : m_painter(painter)
{
    if (!painter.isActive() || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || !painter.testRenderHint(QPainter::Antialiasing)) {
        return;
    }
    const std::optional<PainterPixels> pixels = PainterPixels::of(painter);
    if (!pixels || pixels->systemClip.rectCount() > 1) {
        return;
    }
    const QTransform t = pixels->deviceTransform;
    if (t.type() > QTransform::TxRotate) {
        return;
    }
    // Circles stay circles only when both axes are scaled alike and stay at right angles.
    const double sx2 = t.m11() * t.m11() + t.m12() * t.m12();
    const double sy2 = t.m21() * t.m21() + t.m22() * t.m22();
    const double largest = std::max(sx2, sy2);
    if (!(largest > 0.0) || !std::isfinite(largest) || std::abs(sx2 - sy2) > 1e-9 * largest
        || std::abs(t.m11() * t.m21() + t.m12() * t.m22()) > 1e-9 * largest) {
        return;
    }
    // Coordinates from here on count from the corner of the bounds.
    const QRect bounds = pixels->bounds;
    m_stride = pixels->stride;
    m_bits = pixels->bits;
    m_width = bounds.width();
    m_height = bounds.height();
    m_transform = t * QTransform::fromTranslate(-bounds.left(), -bounds.top());
    m_scale = std::sqrt(sx2);
    m_opacity = painter.opacity();
    m_rowFirst = 0;
    m_rowLast = m_height - 1;
    m_origin = bounds.topLeft();
    m_opaque = pixels->opaque;
}

void StrokeRasterizer::setRows(int first, int end)
{
    m_rowFirst = std::max(first, 0);
    m_rowLast = std::min(end, m_height) - 1;
    m_banded = true;
}

void StrokeRasterizer::strokePolyline(const QPointF* points, qsizetype count, double width, const QColor& color)
{
    if (count <= 0) {
        return;
    }
    if (!direct(width)) {
        if (m_banded) {
            return;
        }
        m_painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        m_painter.setBrush(Qt::NoBrush);
        if (count == 1) {
            m_painter.drawPoint(points[0]);
        } else {
            m_painter.drawPolyline(points, static_cast<int>(count));
        }
        return;
    }
    const double radius = width * m_scale / 2.0;
    const QPointF* device = toDevice(points, count, radius);
    if (count == 1) {
        coverSegment(device[0], device[0], radius);
    }
    for (qsizetype i = 1; i < count; ++i) {
        coverSegment(device[i - 1], device[i], radius);
    }
    blendMarked(color);
}

void StrokeRasterizer::drawDots(const QPointF* centers, qsizetype count, double diameter, const QColor& color)
{
    if (count <= 0) {
        return;
    }
    if (!direct(diameter)) {
        if (m_banded) {
            return;
        }
        m_painter.setPen(QPen(color, diameter, Qt::SolidLine, Qt::RoundCap));
        m_painter.drawPoints(centers, static_cast<int>(count));
        return;
    }
    const double radius = diameter * m_scale / 2.0;
    const QPointF* device = toDevice(centers, count, radius);
    for (qsizetype i = 0; i < count; ++i) {
        coverSegment(device[i], device[i], radius);
    }
    blendMarked(color);
}

void StrokeRasterizer::strokeSegments(const QPointF* points, qsizetype count, double width, const QColor& color, const float* opacities)
{
    if (count < 2) {
        return;
    }
    if (!direct(width)) {
        if (m_banded) {
            return;
        }
        QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        m_painter.setBrush(Qt::NoBrush);
        QColor segmentColor = color;
        for (qsizetype i = 1; i < count; ++i) {
            if (!(opacities[i - 1] > 0.0f)) {
                continue;
            }
            segmentColor.setAlphaF(color.alphaF() * std::min(opacities[i - 1], 1.0f));
            pen.setColor(segmentColor);
            m_painter.setPen(pen);
            m_painter.drawLine(points[i - 1], points[i]);
        }
        return;
    }
    const double radius = width * m_scale / 2.0;
    const QPointF* device = toDevice(points, count, radius);
    for (qsizetype i = 1; i < count; ++i) {
        const int weight = static_cast<int>(std::lround(std::clamp(opacities[i - 1], 0.0f, 1.0f) * 255.0f));
        if (weight > 0) {
            coverSegment(device[i - 1], device[i], radius, weight);
        }
    }
    blendMarked(color);
}

const QPointF* StrokeRasterizer::toDevice(const QPointF* points, qsizetype count, double radius)
{
    m_devicePoints.resize(static_cast<std::size_t>(count));
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    bool finite = true;
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF p = m_transform.map(points[i]);
        m_devicePoints[static_cast<std::size_t>(i)] = p;
        finite = finite && std::isfinite(p.x()) && std::isfinite(p.y());
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    Scratch& s = scratch();
    // Here rather than once for the rasterizer: a band's copy draws on a thread of its own.
    s.fit(m_width, m_rowLast - m_rowFirst + 1, m_height);
    if (!finite) {
        s.useFull(m_rowFirst);
    } else {
        // The pixels any segment may mark, as coverSegment finds them.
        const double reach = radius + 0.5;
        s.useBox(firstCentre(left - reach, m_width - 1), std::max(m_rowFirst, firstCentre(top - reach, m_height - 1)),
            lastCentre(right + reach, m_width - 1), std::min(m_rowLast, lastCentre(bottom + reach, m_height - 1)), m_rowFirst);
    }
    return m_devicePoints.data();
}

void StrokeRasterizer::blendImage(const QImage& image, const QRect& source, QPoint at)
{
    if (m_bits == nullptr || m_opacity != 1.0) {
        return;
    }
    // Where the image's pixel (0, 0) lands, counted from the corner of the bounds.
    const QPoint shift = at - source.topLeft() - m_origin;
    const QRect to = (source & image.rect()).translated(shift) & QRect(0, m_rowFirst, m_width, m_rowLast - m_rowFirst + 1);
    if (to.isEmpty()) {
        return;
    }
    // QPainter's own blend, on an image of just these rows: a painter of its own per thread.
    QImage rows(m_bits + static_cast<qsizetype>(to.top()) * m_stride, m_width, to.height(), m_stride,
        m_opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&rows);
    // Sizes in pixels, whatever the image's pixel ratio says.
    painter.drawImage(QRectF(to.left(), 0, to.width(), to.height()), image, QRectF(to.translated(-shift)));
}

std::uint32_t StrokeRasterizer::premultiplied(const QColor& color) const
{
    const QRgb rgba = color.rgba();
    const int alpha = static_cast<int>(std::lround(qAlpha(rgba) * std::clamp(m_opacity, 0.0, 1.0)));
    return qPremultiply(qRgba(qRed(rgba), qGreen(rgba), qBlue(rgba), alpha));
}

void StrokeRasterizer::fillPolygon(const QPointF* points, qsizetype count, const QColor& color)
{
    if (count < 3) {
        return;
    }
    std::vector<QPointF>& device = m_fillPoints;
    device.resize(static_cast<std::size_t>(count));
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    bool finite = m_bits != nullptr;
    for (qsizetype i = 0; finite && i < count; ++i) {
        const QPointF p = m_transform.map(points[i]);
        finite = std::isfinite(p.x()) && std::isfinite(p.y());
        device[static_cast<std::size_t>(i)] = p;
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    if (!finite) {
        if (m_banded) {
            return;
        }
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(color);
        m_painter.drawPolygon(points, static_cast<int>(count));
        return;
    }
    const std::uint32_t source = premultiplied(color);
    const int x0 = static_cast<int>(std::floor(std::max(0.0, left)));
    const int x1 = static_cast<int>(std::ceil(std::min(static_cast<double>(m_width), right)));
    const int y0 = static_cast<int>(std::floor(std::max(0.0, top)));
    const int y1 = static_cast<int>(std::ceil(std::min(static_cast<double>(m_height), bottom)));
    if (qAlpha(source) == 0 || x0 >= x1 || y0 >= y1) {
        return;
    }
    FillBand& band = fillBand();
    band.start(x1 - x0);
    for (int bandTop = y0; bandTop < y1; bandTop += FillBand::rows) {
        const int rows = std::min(FillBand::rows, y1 - bandTop);
        const double bandBottom = bandTop + rows;
        for (qsizetype i = 0; i < count; ++i) {
            const QPointF a = device[static_cast<std::size_t>(i)];
            const QPointF b = device[static_cast<std::size_t>((i + 1) % count)];
            if (std::max(a.y(), b.y()) <= bandTop || std::min(a.y(), b.y()) >= bandBottom || a.y() == b.y()) {
                continue;
            }
            // The part of the edge within the band's rows.
            const double ta = std::clamp((bandTop - a.y()) / (b.y() - a.y()), 0.0, 1.0);
            const double tb = std::clamp((bandBottom - a.y()) / (b.y() - a.y()), 0.0, 1.0);
            const double t0 = std::min(ta, tb);
            const double t1 = std::max(ta, tb);
            band.addEdge(a.x() + t0 * (b.x() - a.x()) - x0, a.y() + t0 * (b.y() - a.y()) - bandTop, a.x() + t1 * (b.x() - a.x()) - x0,
                a.y() + t1 * (b.y() - a.y()) - bandTop);
        }
        for (int y = 0; y < rows; ++y) {
            const int first = band.rowFirst[y];
            const int last = band.rowLast[y];
            band.rowFirst[y] = std::numeric_limits<int>::max();
            band.rowLast[y] = -1;
            if (first > last) {
                continue;
            }
            float* cells = band.row(y);
            auto* pixels = reinterpret_cast<std::uint32_t*>(m_bits + static_cast<qsizetype>(bandTop + y) * m_stride) + x0;
            // Outside the rows drawn the cells are still summed, to be left clear for the next band.
            const bool drawn = bandTop + y >= m_rowFirst && bandTop + y <= m_rowLast;
            float winding = 0.0f;
            std::uint32_t coverage = 0;
            for (int x = first; x <= last; ++x) {
                winding += cells[x];
                cells[x] = 0.0f;
                if (x >= band.columns) {
                    continue;
                }
                // Odd-even: a pixel wound twice is outside, as QPainter fills a polygon.
                float a = std::abs(winding);
                if (a > 1.0f) {
                    a = std::fmod(a, 2.0f);
                    a = a > 1.0f ? 2.0f - a : a;
                }
                coverage = static_cast<std::uint32_t>(a * 255.0f + 0.5f);
                if (coverage != 0 && drawn) {
                    const std::uint32_t src = coverage >= 255 ? source : byteMul(source, coverage);
                    pixels[x] = src + byteMul(pixels[x], 255 - qAlpha(src));
                }
            }
            // Right of the last edge the band holds, the winding carries on to the band's edge.
            if (coverage != 0 && drawn && last + 1 < band.columns) {
                const std::uint32_t src = coverage >= 255 ? source : byteMul(source, coverage);
                const std::uint32_t keep = 255 - qAlpha(src);
                for (int x = last + 1; x < band.columns; ++x) {
                    pixels[x] = src + byteMul(pixels[x], keep);
                }
            }
        }
    }
}

void StrokeRasterizer::coverSegment(QPointF a, QPointF b, double radius, int weight)
{
    if (!(std::isfinite(a.x()) && std::isfinite(a.y()) && std::isfinite(b.x()) && std::isfinite(b.y()))) {
        return;
    }
    Scratch& s = scratch();
    const Scratch::Lut& coverageLut = s.prepare(radius);
    // A pixel is touched when its centre lies nearer the segment than this.
    const double reach = radius + 0.5;
    const double reach2 = reach * reach;
    const int y0 = std::max(m_rowFirst, firstCentre(std::min(a.y(), b.y()) - reach, m_height - 1));
    const int y1 = std::min(m_rowLast, lastCentre(std::max(a.y(), b.y()) + reach, m_height - 1));
    const int left = firstCentre(std::min(a.x(), b.x()) - reach, m_width - 1);
    const int right = lastCentre(std::max(a.x(), b.x()) + reach, m_width - 1);
    if (y0 > y1 || left > right) {
        return; // outside the image
    }
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy;
    const double inverse = length2 > 0.0 ? 1.0 / length2 : 0.0;
    const bool level = std::abs(dy) <= 1e-12;
    const double inverseDy = level ? 0.0 : 1.0 / dy;
    s.firstRow = std::min(s.firstRow, y0);
    s.lastRow = std::max(s.lastRow, y1);
    const CoverRow coverRow = rowCoverer();
    const stroke::RowShape shape{a.x(), dx, dy, inverse, reach2, coverageLut.scale, coverageLut.table, weight};
    for (int y = y0; y <= y1; ++y) {
        const double cy = y + 0.5;
        // The part of the segment within reach of this row bounds the pixels worth measuring.
        double t0 = 0.0;
        double t1 = 1.0;
        if (!level) {
            t0 = (cy - reach - a.y()) * inverseDy;
            t1 = (cy + reach - a.y()) * inverseDy;
            if (t0 > t1) {
                std::swap(t0, t1);
            }
            t0 = std::max(t0, 0.0);
            t1 = std::min(t1, 1.0);
            if (t0 > t1) {
                continue;
            }
        }
        const double xa = a.x() + t0 * dx;
        const double xb = a.x() + t1 * dx;
        const int x0 = std::max(left, firstCentre(std::min(xa, xb) - reach, m_width - 1));
        const int x1 = std::min(right, lastCentre(std::max(xa, xb) + reach, m_width - 1));
        if (x0 > x1) {
            continue;
        }
        const double py = cy - a.y();
        const double pyDy = py * dy;
        coverRow(s.marks(y, x0), x0, x1, py, pyDy, shape);
        int& start = s.spanStart[static_cast<std::size_t>(y)];
        int& end = s.spanEnd[static_cast<std::size_t>(y)];
        start = std::min(start, x0);
        end = std::max(end, x1);
    }
}

void StrokeRasterizer::blendMarked(const QColor& color)
{
    Scratch& s = scratch();
    const std::uint32_t source = premultiplied(color);
    const int alpha = static_cast<int>(qAlpha(source));
#ifdef QM_STROKE_SSE2
    const __m128i sourceLanes = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(source)), _mm_setzero_si128());
#endif
    for (int y = s.firstRow; y <= s.lastRow; ++y) {
        const int start = s.spanStart[static_cast<std::size_t>(y)];
        const int end = s.spanEnd[static_cast<std::size_t>(y)] + 1;
        s.spanStart[static_cast<std::size_t>(y)] = std::numeric_limits<int>::max();
        s.spanEnd[static_cast<std::size_t>(y)] = -1;
        if (start >= end) {
            continue;
        }
        const int first8 = start / 8 * 8;
        std::uint8_t* row = s.marks(y, first8);
        auto* pixels = reinterpret_cast<std::uint32_t*>(m_bits + static_cast<qsizetype>(y) * m_stride);
        // Eight pixels at a time: a span may cross stretches the stroke left alone.
        for (int x8 = first8; x8 < end; x8 += 8) {
            std::uint8_t* group = row + (x8 - first8);
            std::uint64_t eight = 0;
            std::memcpy(&eight, group, sizeof eight);
            if (eight == 0) {
                continue;
            }
#ifdef QM_STROKE_SSE2
            if (alpha != 0 && x8 + 8 <= m_width) {
                blendEight(pixels + x8, group, sourceLanes);
                std::memset(group, 0, sizeof eight);
                continue;
            }
#endif
            for (int x = x8; alpha != 0 && x < std::min(end, x8 + 8); ++x) {
                const std::uint32_t c = group[x - x8];
                if (c != 0) {
                    const std::uint32_t src = c == 255 ? source : byteMul(source, c);
                    pixels[x] = src + byteMul(pixels[x], 255 - qAlpha(src));
                }
            }
            std::memset(group, 0, sizeof eight);
        }
    }
    s.firstRow = std::numeric_limits<int>::max();
    s.lastRow = -1;
}

} // namespace qm
