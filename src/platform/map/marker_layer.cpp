#include "platform/map/marker_layer.h"

#include "core/utils/lru_cache.h"

#include <QPainter>

#include <cmath>

namespace qm {
namespace {

// The pictures of markers that have a look, by look, size and density; enough for a few
// screens of traffic.
LruCache<QString, QImage>& markerLooks()
{
    thread_local LruCache<QString, QImage> looks(4096);
    return looks;
}

QString markerLookKey(const MapMarker& marker, qreal ratio)
{
    return marker.look + QStringLiteral("|%1x%2@%3").arg(marker.size.width()).arg(marker.size.height()).arg(ratio);
}

} // namespace

MarkerLayer::MarkerLayer(QString key, std::vector<MapMarker> markers) : MapLayer(std::move(key)), m_markers(std::move(markers)) {}

QRectF MarkerLayer::localBox(const MapCamera& camera, const MapMarker& marker) const
{
    const QPointF at = camera.latLngToLocal(marker.position);
    return QRectF(at.x() - marker.anchor.x() * marker.size.width(), at.y() - marker.anchor.y() * marker.size.height(),
        marker.size.width(), marker.size.height());
}

void MarkerLayer::paint(QPainter& painter, const MapPaintContext& context) const
{
    const qreal ratio = context.devicePixelRatio;
    if (m_renderedRatio != ratio) {
        m_rendered.assign(m_markers.size(), QImage());
        m_renderedRatio = ratio;
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity());
    // While the map turns, turned symbols are sampled nearest, as the tiles are: the frame at
    // rest after the turn draws them smooth.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !context.turning);
    // Unturned, local coordinates reach the painter's device by a plain move (to the screen, or
    // to a picture of it): boxes go there directly and land on whole pixels.
    const QTransform toDevice = painter.transform();
    const bool straight = toDevice.type() <= QTransform::TxTranslate;
    const QPointF origin(toDevice.dx(), toDevice.dy());
    if (straight) {
        painter.setTransform(QTransform());
    }
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        const MapMarker& marker = m_markers[i];
        QRectF box = localBox(context.camera, marker);
        if (!box.intersects(context.localViewport)) {
            continue;
        }
        QImage& image = m_rendered[i];
        if (image.isNull() && !marker.look.isEmpty()) {
            if (const QImage* drawn = markerLooks().get(markerLookKey(marker, ratio))) {
                image = *drawn;
            }
        }
        if (image.isNull()) {
            if (marker.paint) {
                const QSize pixels(std::max(1, static_cast<int>(std::ceil(marker.size.width() * ratio))),
                    std::max(1, static_cast<int>(std::ceil(marker.size.height() * ratio))));
                image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::transparent);
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setRenderHint(QPainter::TextAntialiasing, true);
                marker.paint(p, marker.size);
                p.end();
                if (!marker.look.isEmpty()) {
                    markerLooks().put(markerLookKey(marker, ratio), image);
                }
            } else if (!marker.image.isNull()) {
                image = marker.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            } else {
                continue;
            }
        }
        if (straight) {
            // Whole pixels keep small symbols crisp and take the fast path.
            box.translate(origin);
            box.moveTopLeft(QPointF(std::round(box.left()), std::round(box.top())));
        }
        painter.drawImage(box, image);
    }
    painter.restore();
}

const MapMarker* MarkerLayer::markerAt(const MapCamera& camera, const QPointF& screen) const
{
    const QPointF local = camera.screenToLocal(screen);
    for (auto it = m_markers.rbegin(); it != m_markers.rend(); ++it) {
        if (localBox(camera, *it).contains(local)) {
            return &*it;
        }
    }
    return nullptr;
}

} // namespace qm
