#include "platform/map/shape_layer_cache.h"

#include "platform/map/image_overlay_layer.h"
#include "platform/map/marker_layer.h"
#include "platform/map/polygon_layer.h"
#include "platform/map/polyline_layer.h"

#include <QPainter>

#include <cmath>
#include <typeinfo>

namespace qm {

bool ShapeLayerCache::isCacheable(const MapLayer& layer)
{
    // Only these exact types: they draw the same for the same camera, whereas a subclass may
    // animate.
    const std::type_info& type = typeid(layer);
    return type == typeid(PolylineLayer) || type == typeid(PolygonLayer) || type == typeid(MarkerLayer)
        || type == typeid(ImageOverlayLayer);
}

void ShapeLayerCache::paint(QPainter& painter, const MapPaintContext& context, const std::vector<const MapLayer*>& run,
    std::size_t runIndex)
{
    const MapCamera& camera = context.camera;
    const QRect screen = QRectF(QPointF(), camera.size()).toAlignedRect();
    if (screen.isEmpty()) {
        return;
    }
    if (m_entries.size() <= runIndex) {
        m_entries.resize(runIndex + 1);
        m_lastSeen.resize(runIndex + 1);
    }
    Key key{{}, {}, camera.zoom(), camera.rotation(), context.devicePixelRatio};
    key.layers.reserve(run.size());
    key.opacities.reserve(run.size());
    for (const MapLayer* layer : run) {
        key.layers.push_back(layer->serial());
        key.opacities.push_back(layer->opacity());
    }
    const bool steady = key == m_lastSeen[runIndex];
    if (!steady) {
        m_lastSeen[runIndex] = key;
    }
    Entry& entry = m_entries[runIndex];
    // Where the picture lies now: the pan since it was painted, turned as the map is, on whole
    // pixels so that drawing it is a plain copy.
    const auto placed = [&] {
        const QPointF shift = camera.localToScreen(entry.originWorld - camera.centerWorld()) - camera.localToScreen({0, 0});
        return QPointF(std::round(entry.area.left() + shift.x()), std::round(entry.area.top() + shift.y()));
    };
    const bool valid = !entry.image.isNull() && entry.key == key && QRectF(placed(), QSizeF(entry.area.size())).contains(QRectF(screen));
    if (!valid && !steady) {
        // Straight to the view: a picture would cost a fill and a copy of the screen besides.
        for (const MapLayer* layer : run) {
            painter.save();
            layer->paint(painter, context);
            painter.restore();
        }
        return;
    }
    if (!valid) {
        render(entry, std::move(key), context, run);
    }
    painter.save();
    painter.setTransform(QTransform());
    painter.drawImage(placed(), entry.image);
    painter.restore();
}

void ShapeLayerCache::render(Entry& entry, Key key, const MapPaintContext& context, const std::vector<const MapLayer*>& run)
{
    const MapCamera& camera = context.camera;
    const QRect area = QRectF(QPointF(), camera.size()).toAlignedRect().adjusted(-margin, -margin, margin, margin);
    const qreal ratio = context.devicePixelRatio;
    const QSize pixels(static_cast<int>(std::ceil(area.width() * ratio)), static_cast<int>(std::ceil(area.height() * ratio)));
    if (entry.image.size() != pixels || entry.image.devicePixelRatio() != ratio) {
        entry.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        entry.image.setDevicePixelRatio(ratio);
    }
    entry.image.fill(Qt::transparent);
    {
        QPainter p(&entry.image);
        const QTransform toPicture = camera.localToScreenTransform() * QTransform::fromTranslate(-area.left(), -area.top());
        const QPolygonF corners{camera.screenToLocal(area.topLeft()), camera.screenToLocal(QPointF(area.right() + 1, area.top())),
            camera.screenToLocal(QPointF(area.right() + 1, area.bottom() + 1)), camera.screenToLocal(QPointF(area.left(), area.bottom() + 1))};
        const MapPaintContext wide{camera, corners.boundingRect(), ratio, context.tilePainter};
        for (const MapLayer* layer : run) {
            p.save();
            p.setTransform(toPicture);
            layer->paint(p, wide);
            p.restore();
        }
    }
    entry.key = std::move(key);
    entry.originWorld = camera.centerWorld();
    entry.area = area;
    ++m_renders;
}

} // namespace qm
