#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QTransform>

#include <memory>
#include <vector>

namespace qm {

class BandWorkers;

// An opaque picture kept in square tiles of one memory page each (32 x 32 pixels), for sampling
// it turned. A turned row of the view walks across the picture's rows; row-major, nearly every
// pixel of it lands on another page, and the address translations, not the pixels, then cost
// most of a turning frame. In tiles, a block of the view reads from a handful of pages.
class TiledPixels {
public:
    static constexpr int tileShift = 5;
    static constexpr int tileSide = 1 << tileShift;

    // Copies a 32-bit image (RGB32 or premultiplied ARGB32; anything else is converted to RGB32).
    void assign(const QImage& image);
    void clear();
    bool isNull() const { return m_pixels == nullptr || m_painting; }

    // The picture's own memory as a row-major 32-bit image of `size`, to paint the next picture
    // into: it then goes into tiles in place (tileRows), with no second buffer of its size, whose
    // first use would fault in thousands of fresh memory pages at the start of a turn. Nothing is
    // sampled until tileRows(); the image must not be used after it.
    QImage paintRows(QSize size);
    // Puts what was painted into paintRows() into tiles, in place, the rows split into bands on
    // `workers`.
    void tileRows(BandWorkers& workers);
    QSize size() const { return m_size; }

    // Where the pixel at (x, y) is kept, in a picture `tilesPerRow` tiles wide.
    static qsizetype tileIndex(qsizetype x, qsizetype y, qsizetype tilesPerRow)
    {
        return ((((y >> tileShift) * tilesPerRow) + (x >> tileShift)) << (2 * tileShift)) + ((y & (tileSide - 1)) << tileShift)
            + (x & (tileSide - 1));
    }

    // The pixel at (x, y), inside the picture (for tests).
    QRgb pixel(int x, int y) const { return m_pixels[index(x, y)]; }

    // Fills `rect` (pixels of the 32-bit image at `bits`, `stride` bytes a row) with the
    // picture's pixels nearest to where `toPicture` maps each pixel's centre. Outside the
    // picture, the nearest edge pixel is taken: nothing is ever read outside it.
    void sampleInto(uchar* bits, qsizetype stride, const QRect& rect, const QTransform& toPicture) const;
    // The same over each of `rects`, their rows split into bands sampled at once on `workers`:
    // each pixel is worked out on its own, so the bands give the pixels one thread gives.
    void sampleInto(uchar* bits, qsizetype stride, const std::vector<QRect>& rects, const QTransform& toPicture,
        BandWorkers& workers) const;

private:
    qsizetype index(qsizetype x, qsizetype y) const { return tileIndex(x, y, m_tilesPerRow); }
    // sampleInto() for a picture only scaled and moved: every row reads the same columns.
    void sampleUpright(uchar* bits, qsizetype stride, const QRect& rect, const QTransform& toPicture) const;
    void sampleSpan(QRgb* line, int width, qint64 fx, qint64 fy, qint64 stepX, qint64 stepY) const;
    // Room for tiles holding `size`, kept from the last picture when it is enough.
    void reserve(QSize size);

    // Plain heap memory, a page more than the tiles need: the allocator hands a freed block of
    // this size out again, already mapped, where fresh pages would each cost a fault.
    std::unique_ptr<char[]> m_storage;
    QRgb* m_pixels = nullptr;  // tile after tile from the first page boundary in m_storage
    qsizetype m_capacity = 0;  // pixels
    QSize m_size;
    qsizetype m_tilesPerRow = 0;
    bool m_painting = false; // between paintRows() and tileRows()
};

} // namespace qm
