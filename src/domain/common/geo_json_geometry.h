#pragma once

#include "core/utils/lat_lng.h"

#include <QJsonArray>
#include <QJsonObject>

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
};

} // namespace qm
