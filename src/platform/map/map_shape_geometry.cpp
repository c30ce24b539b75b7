#include "platform/map/map_shape_geometry.h"

#include "platform/map/web_mercator.h"

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

double squaredDistanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    double t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + t * ab);
    return d.x() * d.x() + d.y() * d.y();
}

// Douglas-Peucker, iterative, keeping the first and last points.
std::vector<QPointF> simplify(const std::vector<QPointF>& points, double tolerance)
{
    if (points.size() < 3 || tolerance <= 0.0) {
        return points;
    }
    std::vector<char> keep(points.size(), 0);
    keep.front() = keep.back() = 1;
    const double tolerance2 = tolerance * tolerance;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, points.size() - 1}};
    while (!stack.empty()) {
        const auto [first, last] = stack.back();
        stack.pop_back();
        double worst = 0.0;
        std::size_t index = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d = squaredDistanceToSegment(points[i], points[first], points[last]);
            if (d > worst) {
                worst = d;
                index = i;
            }
        }
        if (worst > tolerance2) {
            keep[index] = 1;
            stack.push_back({first, index});
            stack.push_back({index, last});
        }
    }
    std::vector<QPointF> result;
    result.reserve(static_cast<std::size_t>(std::count(keep.begin(), keep.end(), 1)));
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (keep[i]) {
            result.push_back(points[i]);
        }
    }
    return result;
}

} // namespace

MapShapeGeometry::MapShapeGeometry(const std::vector<LatLng>& points)
{
    m_world0.reserve(points.size());
    double previousLon = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        double lon = points[i].longitude;
        if (i > 0) {
            while (lon - previousLon > 180.0) lon -= 360.0;
            while (lon - previousLon < -180.0) lon += 360.0;
        }
        previousLon = lon;
        m_world0.push_back(WebMercator::project({points[i].latitude, lon}, 0));
    }
    m_bounds0 = QPolygonF(QList<QPointF>(m_world0.begin(), m_world0.end())).boundingRect();
}

MapShapeGeometry::MapShapeGeometry(const MapShapeGeometry& other)
    : m_world0(other.m_world0), m_bounds0(other.m_bounds0), m_simplified(other.m_simplified.load())
{
}

MapShapeGeometry::MapShapeGeometry(MapShapeGeometry&& other) noexcept
    : m_world0(std::move(other.m_world0)), m_bounds0(other.m_bounds0), m_simplified(other.m_simplified.exchange(nullptr))
{
}

MapShapeGeometry& MapShapeGeometry::operator=(const MapShapeGeometry& other)
{
    if (this != &other) {
        m_world0 = other.m_world0;
        m_bounds0 = other.m_bounds0;
        m_simplified.store(other.m_simplified.load());
    }
    return *this;
}

MapShapeGeometry& MapShapeGeometry::operator=(MapShapeGeometry&& other) noexcept
{
    if (this != &other) {
        m_world0 = std::move(other.m_world0);
        m_bounds0 = other.m_bounds0;
        m_simplified.store(other.m_simplified.exchange(nullptr));
    }
    return *this;
}

QPolygonF MapShapeGeometry::localPoints(const MapCamera& camera, const QRectF& localViewport, double tolerance, double margin) const
{
    if (m_world0.empty()) {
        return {};
    }
    const double scale = std::exp2(camera.zoom());
    const double world = WebMercator::tileSize * scale;
    const QPointF cw = camera.centerWorld();
    // The copy of the world whose shape lies nearest the centre.
    const double midX = m_bounds0.center().x() * scale - cw.x();
    const double shift = -std::round(midX / world) * world;
    const QRectF bounds(QPointF(m_bounds0.left() * scale - cw.x() + shift, m_bounds0.top() * scale - cw.y()),
        QPointF(m_bounds0.right() * scale - cw.x() + shift, m_bounds0.bottom() * scale - cw.y()));
    if (!bounds.adjusted(-margin, -margin, margin, margin).intersects(localViewport)) {
        return {};
    }
    const int level = static_cast<int>(std::floor(camera.zoom()));
    std::shared_ptr<const Simplified> simplified = m_simplified.load(std::memory_order_acquire);
    if (!simplified || level != simplified->level || tolerance != simplified->tolerance) {
        // Simplified once per whole zoom level, with the tolerance of that level.
        simplified = std::make_shared<const Simplified>(Simplified{level, tolerance, simplify(m_world0, tolerance / std::exp2(level))});
        m_simplified.store(simplified, std::memory_order_release);
    }
    QPolygonF result;
    result.reserve(static_cast<qsizetype>(simplified->points.size()));
    for (const QPointF& p : simplified->points) {
        result.append(QPointF(p.x() * scale - cw.x() + shift, p.y() * scale - cw.y()));
    }
    return result;
}

QPolygonF MapShapeGeometry::dotCenters(const QPolygonF& points, double spacing, bool closed)
{
    QPolygonF dots;
    if (points.isEmpty()) {
        return dots;
    }
    const qsizetype count = points.size();
    const qsizetype edges = closed ? count : count - 1;
    for (qsizetype i = 0; i < edges; ++i) {
        const QPointF a = points[i];
        const QPointF b = points[(i + 1) % count];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        const int n = std::max(1, static_cast<int>(std::lround(length / spacing)));
        for (int k = 0; k < n; ++k) {
            dots.append(a + (b - a) * (static_cast<double>(k) / n));
        }
    }
    if (!closed) {
        dots.append(points.back());
    }
    return dots;
}

double MapShapeGeometry::dotSpacing(double width) { return std::max(1.0, 2.0 * width); }

} // namespace qm
