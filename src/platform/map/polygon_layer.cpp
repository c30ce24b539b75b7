#include "platform/map/polygon_layer.h"

#include "platform/map/stroke_rasterizer.h"

#include <QPainter>

namespace qm {

PolygonLayer::PolygonLayer(QString key, std::vector<MapPolygon> polygons, double simplifyTolerance)
    : MapLayer(std::move(key)), m_polygons(std::move(polygons)), m_tolerance(simplifyTolerance)
{
    m_geometry.reserve(m_polygons.size());
    for (const MapPolygon& polygon : m_polygons) {
        m_geometry.emplace_back(polygon.points);
    }
}

void PolygonLayer::paint(QPainter& painter, const MapPaintContext& context) const
{
    painter.save();
    painter.setOpacity(painter.opacity() * opacity());
    painter.setRenderHint(QPainter::Antialiasing, true);
    StrokeRasterizer stroker(painter);
    for (std::size_t i = 0; i < m_polygons.size(); ++i) {
        const MapPolygon& polygon = m_polygons[i];
        const QPolygonF points = m_geometry[i].localPoints(context.camera, context.localViewport, m_tolerance, polygon.borderWidth);
        if (points.size() < 2) {
            continue;
        }
        // The fill, then the border over its edge, all the way round.
        if (polygon.fillColor.alpha() > 0) {
            stroker.fillPolygon(points.constData(), points.size(), polygon.fillColor);
        }
        if (polygon.borderWidth <= 0.0 || polygon.borderColor.alpha() == 0) {
            continue;
        }
        if (polygon.borderPattern == StrokePattern::dotted) {
            const QPolygonF dots = MapShapeGeometry::dotCenters(points, MapShapeGeometry::dotSpacing(polygon.borderWidth), true);
            stroker.drawDots(dots.constData(), dots.size(), polygon.borderWidth, polygon.borderColor);
        } else {
            QPolygonF ring = points;
            ring.append(points.front());
            stroker.strokePolyline(ring.constData(), ring.size(), polygon.borderWidth, polygon.borderColor);
        }
    }
    painter.restore();
}

} // namespace qm
