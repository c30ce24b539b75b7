#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QTransform>
#include <QtGlobal>

#include <vector>

namespace qm {

class BandWorkers;

// A view row that walks a tiled picture at a small angle and scale 1 (a pan is the angle 0)
// reads it in runs: the picture's row stays the same for about 1 / sin(angle) pixels while its
// column goes up by one a pixel. Each run is copied whole within a tile row, where reading
// pixel by pixel costs a gather for each. The runs give exactly the pixels the per-pixel nearest
// path gives: the same 16.16 positions, only the places where the row or the column's step
// changes are worked out instead of each pixel's.
class TiledRuns {
public:
    // Whether a span with these steps (16.16, a view pixel's move in the picture) is copied in
    // runs: its runs average at least minRun pixels, where copying them beats the gather.
    static bool suits(qint64 stepX, qint64 stepY);
    static constexpr qint64 minRun = 8;

    // `line[0..width)` from the picture's tiles (`pixels`, `tilesPerRow` tiles a row), pixel i
    // taken at ((fx + i stepX) >> 16, (fy + i stepY) >> 16); every one of them inside it.
    static void copy(QRgb* line, int width, qint64 fx, qint64 fy, qint64 stepX, qint64 stepY, const QRgb* pixels, qsizetype tilesPerRow);
    // The same from a row-major picture (`bits`, `stride` bytes a row): a run goes on to the end of
    // the picture's row, where the hardware reads ahead of it.
    static void copyRows(QRgb* line, int width, qint64 fx, qint64 fy, qint64 stepX, qint64 stepY, const uchar* bits, qsizetype stride);

    // Fills `rects` of the 32-bit image at `bits` with the row-major 32-bit `picture`'s pixels
    // nearest to where `toPicture` maps each pixel's centre, the edge pixels beyond it, in runs
    // where the rows walk it at a small angle; the rows split into bands on `workers`.
    static void sampleInto(const QImage& picture, uchar* bits, qsizetype stride, const std::vector<QRect>& rects, const QTransform& toPicture,
        BandWorkers& workers);
};

} // namespace qm
