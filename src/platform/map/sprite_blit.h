#pragma once

#include <QImage>
#include <QRect>
#include <QTransform>

#include <utility>
#include <vector>

namespace qm {

struct PainterPixels;

// A premultiplied picture (a marker's) drawn over 32-bit pixels by any affine transform,
// nearest, source over, written straight into the pixels: what QPainter does for drawImage
// without smoothing, but row by row of its own, so that the bands of a turning frame draw their
// markers at once. Only the picture's opaque box is visited: the rest would leave the pixels as
// they are.
class SpriteBlit {
public:
    // The smallest rect holding every pixel of `image` that is not fully transparent; empty when
    // there is none. `image` is premultiplied ARGB32.
    static QRect opaqueBounds(const QImage& image);

    struct Placed {
        const QImage* image = nullptr;
        QRect opaque;          // in the image's pixels
        QTransform toImage;    // target pixels to the image's pixels
        QRect bounds;          // the target pixels it may touch
        // Moved by whole pixels, for each row of the image: its first and last pixel that is not
        // transparent (none when the first is past the last), so that a row visits no more.
        const std::vector<std::pair<int, int>>* rowSpans = nullptr;
    };
    // `toTarget` maps the image's pixels to the target's; nothing to draw when it can't be inverted.
    static Placed place(const QImage& image, const QRect& opaque, const QTransform& toTarget);

    // Draws the part of `sprite` inside `rect` (target pixels) into the 32-bit pixels at `bits`,
    // `stride` bytes a row: each pixel whose centre maps into the image takes the image's pixel
    // there over it. A pixel's value never depends on `rect`, only whether it is drawn.
    static void draw(uchar* bits, qsizetype stride, const QRect& rect, const Placed& sprite);
    // Asks memory for the picture's pixels and the target's that draw() on `rect` will read, for
    // a picture of a marker's size.
    static void prefetch(const uchar* bits, qsizetype stride, const QRect& rect, const Placed& sprite);
    // Draws the sprites in order into the painter's pixels within its system clip, the rows of
    // `reach` (the target pixels they may touch) split into the frame's bands.
    static void drawInBands(const PainterPixels& target, const std::vector<Placed>& sprites, QRect reach);
};

} // namespace qm
