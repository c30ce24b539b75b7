#pragma once

#include <QRect>
#include <QRegion>
#include <QTransform>

#include <optional>

class QPainter;

namespace qm {

// The 32-bit pixels a raster painter paints into (its own image, a widget's backing store, or
// the image a widget is rendered into), for the map's drawing that writes pixels itself rather
// than through QPainter. Writing them does not detach the image, so the painter sees the writes.
struct PainterPixels {
    // The pixels of `bounds`, from its top-left corner.
    uchar* bits = nullptr;
    qsizetype stride = 0;
    // The part of the image this painter may touch (the widget's area in a backing store), in
    // the image's pixels.
    QRect bounds;
    // The painter's system clip in the image's pixels; empty when there is none.
    QRegion systemClip;
    // The painter's logical coordinates to the image's pixels.
    QTransform deviceTransform;
    bool opaque = false; // an image without alpha (RGB32)

    // Nothing when the painter is not a raster painter on a premultiplied or opaque 32-bit image,
    // or clips beyond its system clip.
    static std::optional<PainterPixels> of(QPainter& painter);
};

} // namespace qm
