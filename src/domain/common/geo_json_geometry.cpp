#include "domain/common/geo_json_geometry.h"

#include "domain/common/lenient_json.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// The even-odd walk over one ring of n positions, each read by at(i); an unreadable position
// skips the edges on either side of it. Comparisons with NaN are false, so such an edge never
// toggles. The one walker of every point-in-area test.
template <typename At>
bool walkGeoJsonVertices(qsizetype n, LatLng point, At at)
{
    if (n == 0) {
        return false;
    }
    const double x = point.longitude;
    const double y = point.latitude;
    bool inside = false;
    std::optional<Vertex> previous = at(n - 1);
    for (qsizetype k = 0; k < n; ++k) {
        const std::optional<Vertex> current = at(k);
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

template <typename Reader>
bool walkGeoJsonRing(const QJsonArray& ring, LatLng point, Reader read)
{
    return walkGeoJsonVertices(ring.size(), point, [&ring, &read](qsizetype k) { return read(ring.at(k)); });
}

void collectOuterRings(const QJsonObject& geometry, bool withCollections, int depth, std::vector<GeoJsonGeometry::OuterRing>& out)
{
    if (depth > GeoJsonGeometry::maxNesting) {
        return;
    }
    const QString type = geometry.value(QStringLiteral("type")).toString();
    if (withCollections && type == QStringLiteral("GeometryCollection")) {
        const QJsonValue members = geometry.value(QStringLiteral("geometries"));
        if (members.isArray()) {
            for (const QJsonValue& member : members.toArray()) {
                if (member.isObject()) {
                    collectOuterRings(member.toObject(), withCollections, depth + 1, out);
                }
            }
        }
        return;
    }
    const QJsonValue coordinates = geometry.value(QStringLiteral("coordinates"));
    if (!coordinates.isArray()) {
        return;
    }
    const auto addFirstRing = [&out](const QJsonArray& rings) {
        if (rings.isEmpty() || !rings.at(0).isArray()) {
            return;
        }
        const QJsonArray ring = rings.at(0).toArray();
        GeoJsonGeometry::OuterRing parsed;
        parsed.x.reserve(ring.size());
        parsed.y.reserve(ring.size());
        for (const QJsonValue& value : ring) {
            std::optional<Vertex> v = lenientVertexOf(value);
            if (v && (std::isnan(v->x) || std::isnan(v->y))) {
                v.reset(); // never toggles an edge: counted as unreadable
            }
            parsed.x.push_back(v ? v->x : std::nan(""));
            parsed.y.push_back(v ? v->y : std::nan(""));
            if (!v) {
                parsed.complete = false;
                continue;
            }
            parsed.minX = std::min(parsed.minX, v->x);
            parsed.maxX = std::max(parsed.maxX, v->x);
            parsed.minY = std::min(parsed.minY, v->y);
            parsed.maxY = std::max(parsed.maxY, v->y);
        }
        out.push_back(std::move(parsed));
    };
    if (type == QStringLiteral("Polygon")) {
        addFirstRing(coordinates.toArray());
    } else if (type == QStringLiteral("MultiPolygon")) {
        for (const QJsonValue& polygon : coordinates.toArray()) {
            if (polygon.isArray()) {
                addFirstRing(polygon.toArray());
            }
        }
    }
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

std::vector<GeoJsonGeometry::OuterRing> GeoJsonGeometry::outerRings(const QJsonObject& geometry, bool withCollections)
{
    std::vector<OuterRing> rings;
    collectOuterRings(geometry, withCollections, 0, rings);
    return rings;
}

bool GeoJsonGeometry::outerRingsContain(const std::vector<OuterRing>& rings, LatLng point)
{
    const double x = point.longitude;
    const double y = point.latitude;
    for (const OuterRing& ring : rings) {
        // No edge can toggle above, below or right of the ring's box; left of it a closed ring
        // is crossed an even number of times, so only a ring with skipped edges is walked there.
        if (y < ring.minY || y > ring.maxY || x >= ring.maxX || (ring.complete && x < ring.minX)) {
            continue;
        }
        const bool inside = walkGeoJsonVertices(static_cast<qsizetype>(ring.x.size()), point, [&ring](qsizetype k) -> std::optional<Vertex> {
            const auto i = static_cast<std::size_t>(k);
            if (std::isnan(ring.x[i])) {
                return std::nullopt;
            }
            return Vertex{ring.x[i], ring.y[i]};
        });
        if (inside) {
            return true;
        }
    }
    return false;
}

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

namespace {

struct DecodedBounds {
    qint64 positions = 0;
    qint64 rings = 0;
};

// Walks the decoded value by the rules of the text scan: a position is a list holding a number,
// a ring a list holding a position. Answers whether the list it walked was a position.
std::optional<QString> decodedProblem(const QJsonValue& value, int depth, DecodedBounds& bounds, bool& isPosition)
{
    isPosition = false;
    if (!value.isArray() && !value.isObject()) {
        return std::nullopt;
    }
    if (depth == GeoJsonGeometry::maxNesting) {
        return QStringLiteral("geometry nested deeper than %1 levels").arg(GeoJsonGeometry::maxNesting);
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool member = false;
            if (auto problem = decodedProblem(it.value(), depth + 1, bounds, member)) {
                return problem;
            }
        }
        return std::nullopt;
    }
    const QJsonArray list = value.toArray();
    // A ring past the bound is known by its first position, without walking the others.
    if (list.size() > GeoJsonGeometry::maxVerticesPerRing && list.first().isArray()) {
        const QJsonArray first = list.first().toArray();
        if (std::any_of(first.begin(), first.end(), [](const QJsonValue& v) { return v.isDouble(); })) {
            return QStringLiteral("a ring has more than %1 vertices").arg(GeoJsonGeometry::maxVerticesPerRing);
        }
    }
    bool holdsNumber = false;
    bool holdsPosition = false;
    for (const QJsonValue& item : list) {
        if (item.isDouble()) {
            holdsNumber = true;
            continue;
        }
        bool position = false;
        if (auto problem = decodedProblem(item, depth + 1, bounds, position)) {
            return problem;
        }
        holdsPosition = holdsPosition || position;
    }
    if (holdsPosition) {
        if (list.size() > GeoJsonGeometry::maxVerticesPerRing) {
            return QStringLiteral("a ring has more than %1 vertices").arg(GeoJsonGeometry::maxVerticesPerRing);
        }
        if (++bounds.rings > GeoJsonGeometry::maxRingsPerGeometry) {
            return QStringLiteral("geometry has more than %1 rings").arg(GeoJsonGeometry::maxRingsPerGeometry);
        }
    }
    if (holdsNumber) {
        if (++bounds.positions > GeoJsonGeometry::maxPositionsPerGeometry) {
            return QStringLiteral("geometry has more than %1 positions").arg(GeoJsonGeometry::maxPositionsPerGeometry);
        }
        isPosition = true;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> GeoJsonGeometry::decodedBoundsProblem(const QJsonValue& geometry)
{
    DecodedBounds bounds;
    bool position = false;
    return decodedProblem(geometry, 0, bounds, position);
}

std::optional<QJsonObject> GeoJsonGeometry::read(const QJsonValue& value, const QString& key)
{
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isObject()) {
        throw JsonFormatError(QStringLiteral("\"%1\": expected an object").arg(key));
    }
    if (const std::optional<QString> problem = decodedBoundsProblem(value)) {
        throw JsonFormatError(QStringLiteral("\"%1\" is refused: %2").arg(key, *problem));
    }
    return value.toObject();
}

} // namespace qm
