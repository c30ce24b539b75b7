#pragma once

#include "core/utils/lat_lng.h"
#include "platform/map/map_camera.h"

#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <atomic>
#include <memory>
#include <vector>

namespace qm {

enum class StrokePattern { solid, dotted };

// A line or ring prepared for drawing: projected once to world pixels at zoom 0 with each step
// taken the short way round (a line across the date line stays on the short side), simplified
// per zoom level and placed on the copy of the world nearest the camera.
class MapShapeGeometry {
public:
    MapShapeGeometry() = default;
    explicit MapShapeGeometry(const std::vector<LatLng>& points);
    MapShapeGeometry(const MapShapeGeometry& other);
    MapShapeGeometry(MapShapeGeometry&& other) noexcept;
    MapShapeGeometry& operator=(const MapShapeGeometry& other);
    MapShapeGeometry& operator=(MapShapeGeometry&& other) noexcept;

    bool isEmpty() const { return m_world0.empty(); }
    // The points in local coordinates of the camera, simplified with the tolerance in screen
    // pixels (0 keeps every point). Empty when the shape lies outside the viewport (grown by
    // margin pixels).
    QPolygonF localPoints(const MapCamera& camera, const QRectF& localViewport, double tolerance, double margin) const;

    // The centres of round dots spaced at dotSpacing(width) along the points (two line widths),
    // the spacing stretched so each edge holds a whole number of them.
    static double dotSpacing(double width);
    static QPolygonF dotCenters(const QPolygonF& points, double spacing, bool closed);

private:
    std::vector<QPointF> m_world0;
    QRectF m_bounds0;
    struct Simplified {
        int level = -1;
        double tolerance = -1.0;
        std::vector<QPointF> points;
    };
    // Swapped whole: a picture made on a worker thread and the frame on the UI thread may draw
    // the same shape at once.
    mutable std::atomic<std::shared_ptr<const Simplified>> m_simplified;
};

} // namespace qm
