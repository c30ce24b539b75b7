#pragma once

#include <QPointF>

#include <QtGlobal>

#include <cstdint>
#include <limits>
#include <vector>

namespace qm::stroke {

// The pixels a fill writes: a width x height image from its top-left corner, of which only rows
// rowFirst..rowLast (inclusive) are drawn.
struct FillTarget {
    uchar* bits = nullptr;
    qsizetype stride = 0;
    int width = 0;
    int height = 0;
    int rowFirst = 0;
    int rowLast = -1;
};

// An antialiased odd-even fill of a ring, for StrokeRasterizer::fillPolygon: the signed area a
// polygon's edges leave to their right, cell by cell, for a band of rows at a time; summed along a
// row it gives each pixel's winding coverage, exact to the pixel's area as QPainter's own
// antialiased fill computes it. Kept between fills, so filling allocates nothing once the width
// has been seen.
class PolygonFill {
public:
    static PolygonFill& forThisThread();

    // Blends the premultiplied colour source-over where the ring (count points in the target's
    // pixels, all finite, within left..right and top..bottom) covers the target.
    void fill(const QPointF* ring, qsizetype count, double left, double top, double right, double bottom,
        const FillTarget& target, std::uint32_t source);

private:
    static constexpr int rows = 64;

    void start(int width);
    float* row(int y) { return cells.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(columns + 2); }
    void touch(int y, int first, int last);
    // An edge within the band: 0 <= x <= columns, 0 <= y <= rows.
    void addLine(double ax, double ay, double bx, double by);
    // An edge with y within the band and x anywhere: what lies left of the band runs down its
    // left border (it still winds every pixel to its right); what lies right of it shows nowhere.
    void addEdge(double ax, double ay, double bx, double by);

    int columns = 0; // visible columns; each row holds two more for edges on the right border
    std::vector<float> cells;
    int rowFirst[rows];
    int rowLast[rows];
};

} // namespace qm::stroke
