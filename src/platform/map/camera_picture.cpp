#include "platform/map/camera_picture.h"

#include "platform/map/painter_pixels.h"
#include "platform/map/sprite_blit.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace qm {

std::optional<QTransform> CameraPicture::placement(const MapCamera& camera) const
{
    const Picture& picture = *m_picture;
    const QTransform toPictureScreen = QTransform::fromScale(1.0 / picture.ratio, 1.0 / picture.ratio)
        * QTransform::fromTranslate(picture.area.left(), picture.area.top());
    QTransform toScreen;
    if (picture.camera.zoom() == camera.zoom() && picture.camera.rotation() == camera.rotation()) {
        // The pan since it was drawn.
        const QPointF shift = camera.localToScreen(picture.camera.centerWorld() - camera.centerWorld()) - camera.localToScreen({0, 0});
        toScreen = QTransform::fromTranslate(shift.x(), shift.y());
    } else {
        // Through the world at its zoom to the world at this one, onto this screen.
        const double scale = std::exp2(camera.zoom() - picture.camera.zoom());
        const QRectF area(picture.area);
        QPolygonF from;
        QPolygonF to;
        for (const QPointF corner : {area.topLeft(), area.topRight(), area.bottomRight(), area.bottomLeft()}) {
            from << corner;
            to << camera.worldToScreen(picture.camera.screenToWorld(corner) * scale);
        }
        if (!QTransform::quadToQuad(from, to, toScreen)) {
            return std::nullopt;
        }
    }
    // It must hold all of the drawing that this screen shows.
    const QRectF needed = toScreen.mapRect(picture.drawn) & QRectF(QPointF(), camera.size());
    if (needed.isEmpty()) {
        return toPictureScreen * toScreen;
    }
    const QPolygonF held = toScreen.map(QPolygonF(QRectF(picture.area)));
    for (const QPointF corner : {needed.topLeft(), needed.topRight(), needed.bottomRight(), needed.bottomLeft()}) {
        if (!held.containsPoint(corner, Qt::OddEvenFill)) {
            return std::nullopt;
        }
    }
    return toPictureScreen * toScreen;
}

bool CameraPicture::paint(QPainter& painter, const MapPaintContext& context, const QRectF& localBounds, const std::function<void(QPainter&)>& draw)
{
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return false;
    }
    const std::optional<PainterPixels> target = PainterPixels::of(painter);
    if (!target || target->deviceTransform.type() == QTransform::TxProject) {
        return false;
    }
    const MapCamera& camera = context.camera;
    const qreal ratio = context.devicePixelRatio;
    const std::lock_guard lock(m_lock);
    std::optional<QTransform> placed;
    if (m_picture && m_picture->ratio == ratio) {
        // Moved alike, or while a pinch goes on: the picture there is. At rest after a pinch it
        // is drawn anew for the camera. A turned frame strokes the lines anew: a picture sampled
        // turned costs more than the stroking.
        const bool sameTurn = m_picture->camera.rotation() == camera.rotation();
        if (sameTurn && (m_picture->camera.zoom() == camera.zoom() || context.turning)) {
            placed = placement(camera);
        }
    }
    if (!placed && m_picture && m_picture->camera.rotation() != camera.rotation() && context.turning) {
        return false;
    }
    if (!placed) {
        const QRectF drawn = camera.localToScreenTransform().mapRect(localBounds);
        const QRect view = QRectF(QPointF(), camera.size()).toAlignedRect().adjusted(-margin, -margin, margin, margin);
        Picture picture{QImage(), QRect(), camera, ratio, drawn.toAlignedRect().adjusted(-1, -1, 1, 1) & view, drawn};
        if (!picture.area.isEmpty()) {
            picture.image = QImage(static_cast<int>(std::ceil(picture.area.width() * ratio)), static_cast<int>(std::ceil(picture.area.height() * ratio)),
                QImage::Format_ARGB32_Premultiplied);
            picture.image.setDevicePixelRatio(ratio);
            picture.image.fill(Qt::transparent);
            QPainter p(&picture.image);
            p.setTransform(camera.localToScreenTransform() * QTransform::fromTranslate(-picture.area.left(), -picture.area.top()));
            draw(p);
            p.end();
            picture.opaque = SpriteBlit::opaqueBounds(picture.image);
        }
        m_picture = std::move(picture);
        ++m_renders;
        placed = placement(camera);
        if (!placed) {
            return false;
        }
    }
    if (m_picture->image.isNull() || m_picture->opaque.isEmpty()) {
        return true; // nothing drawn in reach of the view
    }
    // The screen's logical pixels to the target's pixels.
    const QTransform screenToTarget = camera.localToScreenTransform().inverted() * target->deviceTransform
        * QTransform::fromTranslate(-target->bounds.left(), -target->bounds.top());
    QTransform toTarget = *placed * screenToTarget;
    if (toTarget.type() <= QTransform::TxTranslate) {
        // On whole pixels: a plain copy of what was drawn, crisp.
        toTarget = QTransform::fromTranslate(std::round(toTarget.dx()), std::round(toTarget.dy()));
    }
    const SpriteBlit::Placed sprite = SpriteBlit::place(m_picture->image, m_picture->opaque, toTarget);
    SpriteBlit::drawInBands(*target, {sprite}, sprite.bounds);
    return true;
}

} // namespace qm
