#include "domain/common/geo_json_geometry.h"

#include <optional>
#include <vector>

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

// A coordinate as a number, or a text that parses as one.
std::optional<double> lenientCoordinate(const QJsonValue& value)
{
    if (value.isDouble()) {
        return value.toDouble();
    }
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok) {
            return number;
        }
    }
    return std::nullopt;
}

std::optional<Vertex> lenientVertexOf(const QJsonValue& value)
{
    if (!value.isArray()) {
        return std::nullopt;
    }
    const QJsonArray pair = value.toArray();
    if (pair.size() < 2) {
        return std::nullopt;
    }
    const std::optional<double> x = lenientCoordinate(pair.at(0));
    const std::optional<double> y = lenientCoordinate(pair.at(1));
    if (!x || !y) {
        return std::nullopt;
    }
    return Vertex{*x, *y};
}

// The even-odd walk over one ring with the given vertex reader; an unreadable vertex skips the
// edges on either side of it. Comparisons with NaN are false, so such an edge never toggles.
template <typename Reader>
bool walkGeoJsonRing(const QJsonArray& ring, LatLng point, Reader read)
{
    if (ring.isEmpty()) {
        return false;
    }
    const double x = point.longitude;
    const double y = point.latitude;
    bool inside = false;
    std::optional<Vertex> previous = read(ring.at(ring.size() - 1));
    for (const QJsonValue& value : ring) {
        const std::optional<Vertex> current = read(value);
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

bool outerRingHit(const QJsonObject& geometry, LatLng point, bool withCollections, int depth)
{
    if (depth > GeoJsonGeometry::maxNesting) {
        return false;
    }
    const QString type = geometry.value(QStringLiteral("type")).toString();
    if (withCollections && type == QStringLiteral("GeometryCollection")) {
        const QJsonValue members = geometry.value(QStringLiteral("geometries"));
        if (!members.isArray()) {
            return false;
        }
        for (const QJsonValue& member : members.toArray()) {
            if (member.isObject() && outerRingHit(member.toObject(), point, withCollections, depth + 1)) {
                return true;
            }
        }
        return false;
    }
    const QJsonValue coordinates = geometry.value(QStringLiteral("coordinates"));
    if (!coordinates.isArray()) {
        return false;
    }
    if (type == QStringLiteral("Polygon")) {
        return GeoJsonGeometry::firstRingContains(coordinates.toArray(), point);
    }
    if (type == QStringLiteral("MultiPolygon")) {
        for (const QJsonValue& polygon : coordinates.toArray()) {
            if (polygon.isArray() && GeoJsonGeometry::firstRingContains(polygon.toArray(), point)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool GeoJsonGeometry::outerRingContains(const QJsonObject& geometry, LatLng point, bool withCollections)
{
    return outerRingHit(geometry, point, withCollections, 0);
}

bool GeoJsonGeometry::firstRingContains(const QJsonArray& rings, LatLng point)
{
    if (rings.isEmpty() || !rings.at(0).isArray()) {
        return false;
    }
    return walkGeoJsonRing(rings.at(0).toArray(), point, lenientVertexOf);
}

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
    return walkGeoJsonRing(ring, point, vertexOf);
}

std::optional<QString> GeoJsonGeometry::boundsProblem(QByteArrayView json)
{
    struct Level {
        bool isList = false;
        qint64 commas = 0;
        bool holdsNumber = false;
        bool holdsPosition = false;
    };
    std::vector<Level> levels;
    qint64 positions = 0;
    qint64 rings = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (static_cast<int>(levels.size()) == maxNesting) {
                return QStringLiteral("geometry nested deeper than %1 levels").arg(maxNesting);
            }
            levels.push_back(Level{c == '['});
            break;
        case ']':
        case '}': {
            if (levels.empty()) {
                return std::nullopt; // not JSON: the decoder reports it
            }
            const Level level = levels.back();
            levels.pop_back();
            if (!level.isList) {
                break;
            }
            if (level.holdsPosition && ++rings > maxRingsPerGeometry) {
                return QStringLiteral("geometry has more than %1 rings").arg(maxRingsPerGeometry);
            }
            if (level.holdsNumber) {
                if (++positions > maxPositionsPerGeometry) {
                    return QStringLiteral("geometry has more than %1 positions").arg(maxPositionsPerGeometry);
                }
                if (!levels.empty()) {
                    levels.back().holdsPosition = true;
                }
            }
            break;
        }
        case ',':
            if (!levels.empty() && levels.back().isList && ++levels.back().commas >= maxVerticesPerRing
                && levels.back().holdsPosition) {
                return QStringLiteral("a ring has more than %1 vertices").arg(maxVerticesPerRing);
            }
            break;
        default:
            if (!levels.empty() && levels.back().isList && ((c >= '0' && c <= '9') || c == '-')) {
                levels.back().holdsNumber = true;
            }
            break;
        }
    }
    return std::nullopt;
}

} // namespace qm
