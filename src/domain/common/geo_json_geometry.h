#pragma once

#include "core/utils/lat_lng.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <limits>
#include <optional>
#include <vector>

namespace qm {

// Point-in-area tests on GeoJSON geometries whose positions are [longitude, latitude] pairs in
// degrees, by the even-odd crossing rule on plain longitude/latitude (no antimeridian handling).
class GeoJsonGeometry {
public:
    // A "Polygon" contains the point when its outer ring does and none of its holes does; a
    // "MultiPolygon" when any of its polygons does. Other types, and a geometry without
    // "coordinates", contain nothing. Malformed parts never throw: they contain nothing.
    static bool contains(const QJsonObject& geometry, LatLng point);
    // A list of rings: inside the first, outside every following one.
    static bool polygonContains(const QJsonArray& rings, LatLng point);
    // A vertex that is not a list of at least two numbers is passed over; the walk goes on from
    // it to the next one.
    static bool ringContains(const QJsonArray& ring, LatLng point);

    // The map's hit test of drawn shapes, which draws outer rings only: a "Polygon" contains the
    // point when its first ring does (a hole counts as inside), a "MultiPolygon" when any of its
    // polygons does; with collections, a "GeometryCollection" when any member object does
    // (members may nest). Coordinates may be numbers or texts holding numbers; a position that
    // reads as neither skips the two edges it ends.
    static bool outerRingContains(const QJsonObject& geometry, LatLng point, bool withCollections = false);
    // The first ring of a polygon's list of rings, by the same rules.
    static bool firstRingContains(const QJsonArray& rings, LatLng point);

    // The outer rings of a geometry read once (unreadable positions kept as NaN), with their box,
    // for lists that are hit-tested again and again: outerRingsContain answers exactly as
    // outerRingContains does on the geometry, without decoding the JSON again.
    struct OuterRing {
        std::vector<double> x;
        std::vector<double> y;
        double minX = std::numeric_limits<double>::infinity();
        double maxX = -std::numeric_limits<double>::infinity();
        double minY = std::numeric_limits<double>::infinity();
        double maxY = -std::numeric_limits<double>::infinity();
        // Every position was readable, so no edge is skipped.
        bool complete = true;
    };
    static std::vector<OuterRing> outerRings(const QJsonObject& geometry, bool withCollections = false);
    static bool outerRingsContain(const std::vector<OuterRing>& rings, LatLng point);

    // Bounds far above any real airspace boundary (the largest hold a few thousand vertices),
    // so that a hostile geometry cannot take seconds and hundreds of megabytes to decode.
    static constexpr qint64 maxVerticesPerRing = 100'000;
    static constexpr qint64 maxRingsPerGeometry = 1'000;
    static constexpr qint64 maxPositionsPerGeometry = 250'000;
    static constexpr int maxNesting = 32;
    // Why the geometry's JSON text passes one of the bounds, found by one scan of the text
    // without decoding it; none when it stays within them (or is no JSON at all: the decoder
    // then says so). A position is a list holding numbers, a ring a list holding positions.
    static std::optional<QString> boundsProblem(QByteArrayView json);
    // The same bounds on a geometry already decoded (a record of a larger answer).
    static std::optional<QString> decodedBoundsProblem(const QJsonValue& geometry);

    // The one reader of a record's geometry from outside (TFRs, SIGMETs, NOTAMs, outlook areas):
    // none when absent or null; the object when it is one within the bounds. Throws
    // JsonFormatError naming key otherwise, so the record fails rather than keep hundreds of
    // megabytes of vertices.
    static std::optional<QJsonObject> read(const QJsonValue& value, const QString& key);
};

} // namespace qm
