#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <vector>

class QImage;
class QPainter;

namespace qm {

// Antialiased strokes with round caps and joins, and round dots, for the map's shape layers:
// written straight into the pixels of the image a painter paints where it can, drawn with the
// painter elsewhere. QPainter strokes a wide antialiased line by building its outline and
// filling that, about four times the work: here a pixel's coverage follows from its distance to
// the nearest segment of the stroke, so a stroke that overlaps itself (at a join, or crossing
// itself) still covers each pixel once, as QPainter's does.
//
// Coverage is measured across the stroke with a one-pixel box, so edges come out within a few
// levels of QPainter's and a stroke keeps its place and width to the pixel.
class StrokeRasterizer {
public:
    // Draws into the pixels when the painter paints into a 32-bit image (premultiplied or
    // opaque: its own, or a widget's backing store) antialiased, with source-over, no clip but
    // a rectangle of the system's, and a transform that keeps circles round (move, turn, even
    // scale); otherwise, and for hairlines, with the painter. The painter's state must stay as
    // it is while the rasterizer draws.
    explicit StrokeRasterizer(QPainter& painter);

    bool drawsDirectly() const { return m_bits != nullptr; }
    // Whether a stroke or dot that wide goes straight into the pixels rather than to the painter.
    bool drawsDirectly(double width) const { return direct(width); }
    // The painter's logical coordinates to the pixels this rasterizer draws, counted from the
    // top-left corner of its bounds, which hold `pixelRows` rows.
    const QTransform& pixelTransform() const { return m_transform; }
    int pixelRows() const { return m_height; }

    // From here on draws only rows first to end - 1 of the pixels (counted as pixelTransform
    // counts them), exactly as it draws them in one go, and hands nothing to the painter. For
    // drawing one picture in horizontal bands at once: each band takes a copy of a rasterizer
    // that draws directly, restricts it to its rows and draws everything, on a thread of its own.
    void setRows(int first, int end);

    // Points are in the painter's logical coordinates, widths in logical pixels. The painter's
    // opacity applies. Strokes at most one device pixel wide always go to the painter, whose
    // hairline drawing is fast already and looks its own way.
    void strokePolyline(const QPointF* points, qsizetype count, double width, const QColor& color);
    void drawDots(const QPointF* centers, qsizetype count, double diameter, const QColor& color);
    // Strokes each segment of the polyline on its own, in one colour at the segment's own
    // opacity (opacities[i], 0 to 1, for points i and i + 1), as stroking them one after
    // another would: where the round ends of neighbours overlap, both cover the pixel. Written
    // directly, the pixels are blended once for the whole line rather than once per segment.
    void strokeSegments(const QPointF* points, qsizetype count, double width, const QColor& color, const float* opacities);
    // An antialiased odd-even fill of the closed ring, as QPainter::drawPolygon draws it with no
    // pen. Written directly, it never goes through QPainter's span filler, which hands any fill
    // of more than about a hundred spans to a thread pool and waits for it: for the map's many
    // small airspace shapes, the hand-offs cost more than the fills.
    void fillPolygon(const QPointF* points, qsizetype count, const QColor& color);
    // Draws the pixels of `source` in the image source-over, unscaled, with their top-left
    // corner at pixel `at` of the painter's image, as QPainter::drawImage does with a transform
    // that maps one pixel to one: through a painter of its own on the rows it draws, so that
    // bands may draw at once. Only where the rasterizer draws directly and the painter's opacity
    // is 1; otherwise it draws nothing.
    void blendImage(const QImage& image, const QRect& source, QPoint at);

private:
    bool direct(double width) const { return m_bits != nullptr && width * m_scale > 1.0; }
    // Marks the coverage of one segment (a == b for a dot) in the scratch mask. Within a stroke
    // a pixel keeps the most any segment covers; with a weight below 256 the segment instead
    // lies over what the mask holds, at that weight, as a separate stroke would.
    void coverSegment(QPointF a, QPointF b, double radius, int weight = 256);
    // The points in the image's pixels, in a buffer kept until the next call; the scratch mask
    // is set to take the marks of a stroke of that radius through them.
    const QPointF* toDevice(const QPointF* points, qsizetype count, double radius);
    // Blends the marked coverage in one colour and clears the mask.
    void blendMarked(const QColor& color);
    // The premultiplied colour at the painter's opacity.
    std::uint32_t premultiplied(const QColor& color) const;

    QPainter& m_painter;
    // The pixels within reach (the painter's bounds in its image), from their top-left corner.
    uchar* m_bits = nullptr;
    qsizetype m_stride = 0;
    int m_width = 0;
    int m_height = 0;
    QTransform m_transform;
    double m_scale = 1.0;
    double m_opacity = 1.0;
    QPoint m_origin; // the bounds' corner in the image
    int m_rowFirst = 0; // the rows drawn, inclusive
    int m_rowLast = -1;
    bool m_banded = false;
    bool m_opaque = false; // the image has no alpha
    std::vector<QPointF> m_fillPoints; // a ring in the image's pixels
    std::vector<QPointF> m_devicePoints; // a stroke's points in the image's pixels
};

} // namespace qm
