#pragma once

#include "platform/map/map_camera.h"
#include "platform/map/map_layer.h"

#include <QImage>
#include <QRect>
#include <QRectF>

#include <functional>
#include <mutex>
#include <optional>

class QPainter;

namespace qm {

// What a layer strokes for a camera (wide antialiased lines, redrawn whole every frame otherwise),
// kept as a picture: a frame at the same zoom and rotation copies it moved by the pan, on whole
// pixels; a frame of a pinch draws it scaled, nearest, until the view settles and draws it anew
// for its own camera. The frames of a turn draw straight (sampling a picture turned costs more). The picture holds what is drawn within a margin around the
// view, so that a pan goes a long way on one. The layer's own thread only: the view's frames.
class CameraPicture {
public:
    // Room around the view, in pixels, that a picture holds.
    static constexpr int margin = 512;

    // Paints through the picture: `draw` paints in local coordinates of the context's camera (the
    // painter's transform set to them), everything inside `localBounds`. False, drawing nothing,
    // when the painter's pixels can't be written directly, it draws translucent or the map is
    // turning (the caller then draws straight).
    bool paint(QPainter& painter, const MapPaintContext& context, const QRectF& localBounds, const std::function<void(QPainter&)>& draw);
    // How often the picture was drawn anew (for tests).
    int renders() const { return m_renders; }

private:
    struct Picture {
        QImage image; // premultiplied, device pixels
        QRect opaque; // of the image: where anything was drawn
        MapCamera camera;
        qreal ratio = 1.0;
        QRect area;     // the image's place on the camera's screen, logical pixels
        QRectF drawn;   // what was drawn, on the camera's screen
    };
    // The picture's pixels to logical pixels of the screen of `camera`, and whether it holds what
    // `camera` shows of the drawing.
    std::optional<QTransform> placement(const MapCamera& camera) const;

    std::mutex m_lock;
    std::optional<Picture> m_picture;
    int m_renders = 0;
};

} // namespace qm
