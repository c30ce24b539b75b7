/*
 * Draws round-capped strokes, dots, filled polygons and image pieces straight into a painter's
 * pixels, and hands strokes, dots and polygons to QPainter when the pixels can't be written
 * directly. A stroke runs in three steps on one thread: toDevice maps the points and readies that
 * thread's scratch, coverSegment marks coverage in it for each segment, and blendMarked lays the
 * colour over the marked pixels and clears the marks. Because the colour goes on once at the end,
 * segments overlapping within one call don't blend it twice. A copy limited by setRows draws its
 * own rows and leaves the painter alone.
 */
#include "platform/map/stroke_rasterizer.h"

#include "platform/map/painter_pixels.h"
#include "platform/map/polygon_fill.h"
#include "platform/map/stroke_pixel_blend.h"
#include "platform/map/stroke_row_coverage.h"
#include "platform/map/stroke_scratch.h"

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

namespace qm {
namespace {

#ifdef QM_STROKE_SSE2
// The same four lanes in one register, where the processor has AVX2 (not FMA: a fused multiply-add
// would round differently); elsewhere in two.
__attribute__((target("avx2"))) void coverRowAvx2(std::uint8_t* row, int x0, int x1, double py, double pyDy, const stroke::RowShape& r)
{
    stroke::coverRow<4>(row, x0, x1, py, pyDy, r);
}

// SSE2 belongs to every x86-64 processor, so this one needs neither a target attribute nor a check
// before it is called.
void coverRowSse2(std::uint8_t* row, int x0, int x1, double py, double pyDy, const stroke::RowShape& r)
{
    stroke::coverRow<4>(row, x0, x1, py, pyDy, r);
}

bool hasAvx2()
{
    // A function's static is initialised once, even when several bands get here together, so the
    // processor is asked a single time.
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

// coverSegment asks once per segment and keeps the pointer, so the choice isn't made again for
// each row.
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
    // Clamping comes before the cast, since converting a double outside int's range is undefined.
    // The limits still let the result fall outside the image: with last 9, from 100 gives 10,
    // which is past last and so makes an empty range.
    const double v = std::clamp(from - 0.5, -1.0, static_cast<double>(last) + 1.0);
    const int i = static_cast<int>(v);
    // The cast cuts toward zero, so a positive fraction has to be moved up: from 2.3 gives v 1.8,
    // i 1 and pixel 2, whose centre 2.5 is the first at or after 2.3.
    return std::max(0, i < v ? i + 1 : i);
}

inline int lastCentre(double to, int last)
{
    const double v = std::clamp(to - 0.5, -1.0, static_cast<double>(last) + 1.0);
    const int i = static_cast<int>(v);
    // The cast moves a negative fraction up to 0, which this takes back: to 0.2 gives v -0.3, i 0
    // and the result -1, no pixel at all. A positive one is already right: to 2.3 gives pixel 1,
    // centre 1.5.
    return std::min(last, i > v ? i - 1 : i);
}

} // namespace

// Each early return leaves before any of the pixel members is assigned, which is what later sends
// the drawing calls to QPainter.
StrokeRasterizer::StrokeRasterizer(QPainter& painter) : m_painter(painter)
{
    // The blend written here is source over with soft edges, so a painter set to anything else
    // keeps its own drawing.
    if (!painter.isActive() || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || !painter.testRenderHint(QPainter::Antialiasing)) {
        return;
    }
    const std::optional<PainterPixels> pixels = PainterPixels::of(painter);
    // Drawing is limited by one rectangle of rows and columns, which can't describe a clip made of
    // several.
    if (!pixels || pixels->systemClip.rectCount() > 1) {
        return;
    }
    const QTransform t = pixels->deviceTransform;
    // Shear and perspective come after TxRotate in the enum; moves, scales and rotations pass.
    if (t.type() > QTransform::TxRotate) {
        return;
    }
    // Circles stay circles only when both axes are scaled alike and stay at right angles.
    const double sx2 = t.m11() * t.m11() + t.m12() * t.m12();
    const double sy2 = t.m21() * t.m21() + t.m22() * t.m22();
    const double largest = std::max(sx2, sy2);
    // The tolerance is relative to the scale: at scale 2 the squares are 4 and may differ by 4e-9.
    // The first test is negated so that a NaN in largest also turns back.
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
    // The translation applies after t, so a device x of 130 with bounds starting at 100 becomes
    // 30, the column counted from m_bits.
    m_transform = t * QTransform::fromTranslate(-bounds.left(), -bounds.top());
    m_scale = std::sqrt(sx2);
    m_opacity = painter.opacity();
    // Both ends are inclusive; until setRows narrows them they take in the whole height.
    m_rowFirst = 0;
    m_rowLast = m_height - 1;
    m_origin = bounds.topLeft();
    m_opaque = pixels->opaque;
}

// Takes the half-open range [first, end) and keeps it inclusive: 64 and 128 give rows 64 to 127.
// From then on the object never draws through m_painter, which the bands' threads would otherwise
// share; what can't be drawn directly is skipped.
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
        // drawPolyline draws nothing for fewer than two points, while a point with a round cap
        // gives the dot that the direct path draws too.
        if (count == 1) {
            m_painter.drawPoint(points[0]);
        } else {
            m_painter.drawPolyline(points, static_cast<int>(count));
        }
        return;
    }
    // Half the width in device pixels: a width of 4 at scale 1.5 gives a radius of 3.
    const double radius = width * m_scale / 2.0;
    const QPointF* device = toDevice(points, count, radius);
    // A lone point is a segment of no length, which coverSegment turns into a disc.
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
    // This must come before the first coverSegment, as it also sizes the scratch and sets the box
    // the marks go in.
    const QPointF* device = toDevice(centers, count, radius);
    for (qsizetype i = 0; i < count; ++i) {
        coverSegment(device[i], device[i], radius);
    }
    blendMarked(color);
}

// opacities holds count - 1 values, the one at i - 1 belonging to the segment from point i - 1 to
// point i. On the direct path each becomes a weight on that segment's coverage, and the colour is
// still blended once for the whole line.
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
            // Written as a negation so that a NaN opacity is skipped along with zero and negative
            // ones.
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
        // 0.5 becomes 127.5 and rounds to 128; anything under about 0.002 rounds to 0 and its
        // segment isn't marked.
        const int weight = static_cast<int>(std::lround(std::clamp(opacities[i - 1], 0.0f, 1.0f) * 255.0f));
        if (weight > 0) {
            coverSegment(device[i - 1], device[i], radius, weight);
        }
    }
    blendMarked(color);
}

// Returns m_devicePoints' storage, so the pointer holds only until the next call resizes it. The
// bounding box of the mapped points, gathered on the way, tells the scratch which part this stroke
// needs.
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
    stroke::StrokeScratch& s = stroke::StrokeScratch::forThisThread();
    // Here rather than once for the rasterizer: a band's copy draws on a thread of its own.
    s.fit(m_width, m_rowLast - m_rowFirst + 1, m_height);
    // One infinite or NaN coordinate makes the box meaningless, yet segments between finite points
    // are still drawn, so the scratch has to be ready for marks anywhere in the rows.
    if (!finite) {
        s.useFull(m_rowFirst);
    } else {
        // The pixels any segment may mark, as coverSegment finds them.
        const double reach = radius + 0.5;
        // With left 10.2 and radius 1.5 the reach is 2, so the box starts at pixel 8, whose centre
        // 8.5 is the first at or after 8.2.
        s.useBox(firstCentre(left - reach, m_width - 1), std::max(m_rowFirst, firstCentre(top - reach, m_height - 1)),
            lastCentre(right + reach, m_width - 1), std::min(m_rowLast, lastCentre(bottom + reach, m_height - 1)), m_rowFirst);
    }
    return m_devicePoints.data();
}

// `at` is in device pixels and the painter's transform plays no part: the image is copied one to
// one. Without direct pixels, or at an opacity other than 1, nothing is drawn.
void StrokeRasterizer::blendImage(const QImage& image, const QRect& source, QPoint at)
{
    if (m_bits == nullptr || m_opacity != 1.0) {
        return;
    }
    // Where the image's pixel (0, 0) lands, counted from the corner of the bounds.
    const QPoint shift = at - source.topLeft() - m_origin;
    // Cutting to the image, the width and this band's rows happens in target pixels; translating
    // back by -shift below gives the matching part of the image.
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

// The painter's opacity goes into the alpha before premultiplying: alpha 128 at opacity 0.5 gives
// 64, and a red of 255 is then stored as 64.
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
    // Starting from m_bits makes missing pixels take the same way out as a bad coordinate, and the
    // loop stops at the first of either.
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
        // Without this the painter's current pen would outline the polygon as well.
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(color);
        m_painter.drawPolygon(points, static_cast<int>(count));
        return;
    }
    const stroke::FillTarget target{m_bits, m_stride, m_width, m_height, m_rowFirst, m_rowLast};
    stroke::PolygonFill::forThisThread().fill(device.data(), count, left, top, right, bottom, target, premultiplied(color));
}

// Marks the pixels within reach of the segment, row by row, in the thread's scratch; no image
// pixel changes until blendMarked. Needs toDevice to have run first on the same thread with the
// same radius, since that set the box these marks must stay in.
void StrokeRasterizer::coverSegment(QPointF a, QPointF b, double radius, int weight)
{
    if (!(std::isfinite(a.x()) && std::isfinite(a.y()) && std::isfinite(b.x()) && std::isfinite(b.y()))) {
        return;
    }
    stroke::StrokeScratch& s = stroke::StrokeScratch::forThisThread();
    const stroke::StrokeScratch::Lut& coverageLut = s.prepare(radius);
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
    // A dot has no length; zero here avoids the division and keeps every pixel measured from point
    // a.
    const double inverse = length2 > 0.0 ? 1.0 / length2 : 0.0;
    const bool level = std::abs(dy) <= 1e-12;
    const double inverseDy = level ? 0.0 : 1.0 / dy;
    // Widened before the rows are visited, so a row skipped below may still lie in this range; its
    // span then stays empty and blendMarked passes over it.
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
            // From (0,0) to (10,10) with reach 2, row 5 has its centre at 5.5, so t runs from 0.35
            // to 0.75 and x from 3.5 to 7.5; widened by the reach, that leaves pixels 1 to 9 to
            // measure.
            t0 = (cy - reach - a.y()) * inverseDy;
            t1 = (cy + reach - a.y()) * inverseDy;
            // A segment going up has a negative dy, which turns the two ends round.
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
        // These depend on the row alone, so they are worked out once rather than for each pixel.
        const double py = cy - a.y();
        const double pyDy = py * dy;
        coverRow(s.marks(y, x0), x0, x1, py, pyDy, shape);
        int& start = s.spanStart[static_cast<std::size_t>(y)];
        int& end = s.spanEnd[static_cast<std::size_t>(y)];
        start = std::min(start, x0);
        end = std::max(end, x1);
    }
}

// Ends a stroke: blends the colour where coverage was marked and puts the scratch back to empty.
// Marks, spans and the row range must all be reset here, or the next stroke on this thread would
// draw them again.
void StrokeRasterizer::blendMarked(const QColor& color)
{
    stroke::StrokeScratch& s = stroke::StrokeScratch::forThisThread();
    const std::uint32_t source = premultiplied(color);
    const int alpha = static_cast<int>(qAlpha(source));
#ifdef QM_STROKE_SSE2
    const __m128i sourceLanes = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(source)), _mm_setzero_si128());
#endif
    for (int y = s.firstRow; y <= s.lastRow; ++y) {
        const int start = s.spanStart[static_cast<std::size_t>(y)];
        const int end = s.spanEnd[static_cast<std::size_t>(y)] + 1;
        // Back to the empty span, so that the min and max in coverSegment start afresh.
        s.spanStart[static_cast<std::size_t>(y)] = std::numeric_limits<int>::max();
        s.spanEnd[static_cast<std::size_t>(y)] = -1;
        if (start >= end) {
            continue;
        }
        // Rounded down to a multiple of 8: a start of 13 gives 8. The bytes before the start hold
        // no marks, so their pixels don't change.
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
            // blendEight reads and writes all eight pixels, so a group reaching past the right
            // edge goes one by one below. A fully transparent colour skips the blending but not
            // the clearing.
            if (alpha != 0 && x8 + 8 <= m_width) {
                stroke::blendEight(pixels + x8, group, sourceLanes);
                std::memset(group, 0, sizeof eight);
                continue;
            }
#endif
            for (int x = x8; alpha != 0 && x < std::min(end, x8 + 8); ++x) {
                if (group[x - x8] != 0) {
                    stroke::blendPixel(pixels[x], source, group[x - x8]);
                }
            }
            std::memset(group, 0, sizeof eight);
        }
    }
    s.firstRow = std::numeric_limits<int>::max();
    s.lastRow = -1;
}

} // namespace qm
