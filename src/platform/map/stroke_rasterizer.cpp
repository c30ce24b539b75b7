#include "platform/map/stroke_rasterizer.h"

#include "platform/map/painter_pixels.h"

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

// The coverage of the stroke being drawn, per pixel of the target, and the span of each row
// that holds any: kept between strokes and frames (cleared as it is blended), so drawing
// allocates nothing once the target size has been seen.
struct Scratch {
    int width = 0; // the row length of the coverage map, a multiple of eight
    int height = 0;
    std::vector<std::uint8_t> coverage;
    std::vector<int> spanStart; // per row; start > end when the row holds nothing
    std::vector<int> spanEnd;
    int firstRow = std::numeric_limits<int>::max();
    int lastRow = -1;

    // Grows to hold a target of w x h pixels. The map is all zero between strokes.
    void fit(int w, int h)
    {
        if (w <= width && h <= height) {
            return;
        }
        // Whole groups of eight per row, so a row is read eight bytes at a time without running over.
        width = std::max((w + 7) / 8 * 8, width);
        height = std::max(h, height);
        coverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        spanStart.assign(static_cast<std::size_t>(height), std::numeric_limits<int>::max());
        spanEnd.assign(static_cast<std::size_t>(height), -1);
    }

    // Coverage by squared distance for the radius last asked for: no square root per pixel.
    static constexpr int levels = 1024;
    double lutRadius = -1.0;
    double lutScale = 0.0; // squared distance to index
    std::uint8_t lut[levels] = {};

    void prepare(double radius)
    {
        if (radius == lutRadius) {
            return;
        }
        lutRadius = radius;
        const double reach = radius + 0.5;
        lutScale = levels / (reach * reach);
        for (int i = 0; i < levels; ++i) {
            // Sampled mid-step; the length of a one-pixel span across the stroke inside it.
            const double d = std::sqrt((i + 0.5) / lutScale);
            const double covered = std::min(d + 0.5, radius) - std::max(d - 0.5, -radius);
            lut[i] = static_cast<std::uint8_t>(std::clamp(covered, 0.0, 1.0) * 255.0 + 0.5);
        }
    }
    std::uint8_t* coverageRow(int y) { return coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width); }
};

Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}

// x * a / 255 on the four channels of a premultiplied pixel, rounded as QPainter rounds.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a)
{
    std::uint64_t t = ((static_cast<std::uint64_t>(x) | (static_cast<std::uint64_t>(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return static_cast<std::uint32_t>(t) | static_cast<std::uint32_t>(t >> 24);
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
    scratch().fit(m_width, m_height);
}

void StrokeRasterizer::strokePolyline(const QPointF* points, qsizetype count, double width, const QColor& color)
{
    if (count <= 0) {
        return;
    }
    if (!direct(width)) {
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
    QPointF previous = m_transform.map(points[0]);
    if (count == 1) {
        coverSegment(previous, previous, radius);
    }
    for (qsizetype i = 1; i < count; ++i) {
        const QPointF next = m_transform.map(points[i]);
        coverSegment(previous, next, radius);
        previous = next;
    }
    blendMarked(color);
}

void StrokeRasterizer::drawDots(const QPointF* centers, qsizetype count, double diameter, const QColor& color)
{
    if (count <= 0) {
        return;
    }
    if (!direct(diameter)) {
        m_painter.setPen(QPen(color, diameter, Qt::SolidLine, Qt::RoundCap));
        m_painter.drawPoints(centers, static_cast<int>(count));
        return;
    }
    const double radius = diameter * m_scale / 2.0;
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF c = m_transform.map(centers[i]);
        coverSegment(c, c, radius);
    }
    blendMarked(color);
}

void StrokeRasterizer::coverSegment(QPointF a, QPointF b, double radius)
{
    if (!(std::isfinite(a.x()) && std::isfinite(a.y()) && std::isfinite(b.x()) && std::isfinite(b.y()))) {
        return;
    }
    Scratch& s = scratch();
    s.prepare(radius);
    // A pixel is touched when its centre lies nearer the segment than this.
    const double reach = radius + 0.5;
    const double reach2 = reach * reach;
    const int y0 = firstCentre(std::min(a.y(), b.y()) - reach, m_height - 1);
    const int y1 = lastCentre(std::max(a.y(), b.y()) + reach, m_height - 1);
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
    const double lutScale = s.lutScale;
    const std::uint8_t* lut = s.lut;
    s.firstRow = std::min(s.firstRow, y0);
    s.lastRow = std::max(s.lastRow, y1);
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
        std::uint8_t* row = s.coverageRow(y);
        const double py = cy - a.y();
        const double pyDy = py * dy;
        for (int x = x0; x <= x1; ++x) {
            if (row[x] == 255) {
                continue;
            }
            const double px = x + 0.5 - a.x();
            const double t = std::clamp((px * dx + pyDy) * inverse, 0.0, 1.0);
            const double ex = px - t * dx;
            const double ey = py - t * dy;
            const double d2 = ex * ex + ey * ey;
            if (d2 < reach2) {
                const std::uint8_t c = lut[std::min(Scratch::levels - 1, static_cast<int>(d2 * lutScale))];
                row[x] = std::max(row[x], c);
            }
        }
        int& start = s.spanStart[static_cast<std::size_t>(y)];
        int& end = s.spanEnd[static_cast<std::size_t>(y)];
        start = std::min(start, x0);
        end = std::max(end, x1);
    }
}

void StrokeRasterizer::blendMarked(const QColor& color)
{
    Scratch& s = scratch();
    const QRgb rgba = color.rgba();
    const int alpha = static_cast<int>(std::lround(qAlpha(rgba) * std::clamp(m_opacity, 0.0, 1.0)));
    const std::uint32_t source = qPremultiply(qRgba(qRed(rgba), qGreen(rgba), qBlue(rgba), alpha));
    for (int y = s.firstRow; y <= s.lastRow; ++y) {
        const int start = s.spanStart[static_cast<std::size_t>(y)];
        const int end = s.spanEnd[static_cast<std::size_t>(y)] + 1;
        s.spanStart[static_cast<std::size_t>(y)] = std::numeric_limits<int>::max();
        s.spanEnd[static_cast<std::size_t>(y)] = -1;
        std::uint8_t* row = s.coverageRow(y);
        auto* pixels = reinterpret_cast<std::uint32_t*>(m_bits + static_cast<qsizetype>(y) * m_stride);
        // Eight pixels at a time: a span may cross stretches the stroke left alone.
        for (int x8 = start / 8 * 8; x8 < end; x8 += 8) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, row + x8, sizeof eight);
            if (eight == 0) {
                continue;
            }
            for (int x = x8; alpha != 0 && x < std::min(end, x8 + 8); ++x) {
                const std::uint32_t c = row[x];
                if (c != 0) {
                    const std::uint32_t src = c == 255 ? source : byteMul(source, c);
                    pixels[x] = src + byteMul(pixels[x], 255 - qAlpha(src));
                }
            }
            std::memset(row + x8, 0, sizeof eight);
        }
    }
    s.firstRow = std::numeric_limits<int>::max();
    s.lastRow = -1;
}

} // namespace qm
