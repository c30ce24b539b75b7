#include "domain/common/geo_json_geometry.h"

#include <optional>

namespace qm {
namespace {

struct Vertex {
    double x;
    double y;
};

std::optional<Vertex> vertexOf(const QJsonValue& value)
{
    if (!value.isArray()) {
        return std::nullopt;
    }
    const QJsonArray pair = value.toArray();
    if (pair.size() < 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble()) {
        return std::nullopt;
    }
    return Vertex{pair.at(0).toDouble(), pair.at(1).toDouble()};
}

} // namespace

bool GeoJsonGeometry::contains(const QJsonObject& geometry, LatLng point)
{
    const QJsonValue coordinates = geometry.value(QStringLiteral("coordinates"));
    if (coordinates.isUndefined() || coordinates.isNull() || !coordinates.isArray()) {
        return false;
    }
    const QString type = geometry.value(QStringLiteral("type")).toString();
    if (type == QStringLiteral("Polygon")) {
        return polygonContains(coordinates.toArray(), point);
    }
    if (type == QStringLiteral("MultiPolygon")) {
        for (const QJsonValue& polygon : coordinates.toArray()) {
            if (polygon.isArray() && polygonContains(polygon.toArray(), point)) {
                return true;
            }
        }
    }
    return false;
}

bool GeoJsonGeometry::polygonContains(const QJsonArray& rings, LatLng point)
{
    if (rings.isEmpty() || !rings.at(0).isArray() || !ringContains(rings.at(0).toArray(), point)) {
        return false;
    }
    for (qsizetype i = 1; i < rings.size(); ++i) {
        if (rings.at(i).isArray() && ringContains(rings.at(i).toArray(), point)) {
            return false;
        }
    }
    return true;
}

bool GeoJsonGeometry::ringContains(const QJsonArray& ring, LatLng point)
{
    if (ring.isEmpty()) {
        return false;
    }
    const double x = point.longitude;
    const double y = point.latitude;
    bool inside = false;
    std::optional<Vertex> previous = vertexOf(ring.at(ring.size() - 1));
    for (const QJsonValue& value : ring) {
        const std::optional<Vertex> current = vertexOf(value);
        if (current && previous) {
            const Vertex& i = *current;
            const Vertex& j = *previous;
            if ((i.y > y) != (j.y > y) && x < (j.x - i.x) * (y - i.y) / (j.y - i.y) + i.x) {
                inside = !inside;
            }
        }
        previous = current;
    }
    return inside;
}

} // namespace qm
