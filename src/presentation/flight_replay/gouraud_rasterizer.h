#pragma once

#include <QImage>
#include <QRgb>

#include <vector>

namespace qm {

// Fills independent triangles with per-corner colours interpolated across each (what QPainter
// cannot draw) straight into an image, in the order given, each over the earlier ones: painter's
// order without a depth buffer. Corners are screen pixels; a pixel is filled when its centre lies
// inside. Colours are taken as opaque.
class GouraudRasterizer {
public:
    struct Triangles {
        std::vector<float> positions; // x, y per corner, three corners per triangle
        std::vector<QRgb> colors;     // one per corner
        int count() const { return int(colors.size() / 3); }
    };

    // The image must be RGB32 or ARGB32 (premultiplied or not). bands > 1 splits the rows into
    // that many horizontal bands filled at the same time on worker threads.
    static void fill(QImage& image, const Triangles& triangles, int bands = 1);

private:
    struct Target {
        uchar* bits;
        qsizetype bytesPerLine;
        int width;
    };
    static void fillRows(Target target, const Triangles& triangles, int firstRow, int endRow);
};

} // namespace qm
