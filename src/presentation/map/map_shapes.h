#pragma once

#include "core/utils/lat_lng.h"
#include "platform/map/polygon_layer.h"

#include <QColor>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>
#include <stdexcept>
#include <vector>

namespace qm {

struct Airspace;
struct ConvectiveOutlook;
struct Sigmet;
struct Tfr;

// A GeoJSON value of the wrong kind inside a hazard or airspace record; the builder that meets
// it skips that one record.
class GeoJsonShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns hazard and airspace records into coloured map polygons. Only the outer ring of each
// polygon is drawn; positions are longitude then latitude.
class MapShapes {
public:
    static constexpr double kBorderWidth = 1.5;

    // The polygons of one geometry ("Polygon", "MultiPolygon", "GeometryCollection"); other
    // types give none. Throws GeoJsonShapeError for a value of the wrong kind.
    static std::vector<MapPolygon> parseGeoJsonGeometry(const QJsonObject& geometry, const QColor& fill,
        const QColor& border, double borderWidth = kBorderWidth, bool dashed = false);
    // The points of the first ring; the holes are ignored, positions lacking a number skipped.
    static std::vector<LatLng> parsePolygonCoordinates(const QJsonArray& rings);
    // 36 points every 10 degrees at the radius (direct geodesic on WGS-84), then the first again.
    static MapPolygon circlePolygon(const LatLng& center, const QColor& fill, const QColor& border, double radiusNm);

    // Surface-based hazards are always drawn; the others only with an altitude.
    static std::vector<MapPolygon> sigmetPolygons(const std::vector<Sigmet>& sigmets, double opacity);
    // Active (strictly between its times) TFRs solid, the others faded; a TFR whose geometry
    // gives nothing is drawn as its circle.
    static std::vector<MapPolygon> tfrPolygons(const std::vector<Tfr>& tfrs, const QDateTime& nowUtc);
    static std::vector<MapPolygon> airspacePolygons(const std::vector<Airspace>& airspaces);
    static std::vector<MapPolygon> convectivePolygons(const ConvectiveOutlook& outlook);

    static QColor withOpacity(QColor color, double opacity)
    {
        color.setAlphaF(opacity);
        return color;
    }
};

} // namespace qm
