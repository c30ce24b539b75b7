/*
 * Builds the coloured map polygons for SIGMETs, TFRs, airspaces and convective outlook areas from
 * the GeoJSON geometry in their records. Each of the four builders decides which records to draw
 * and in what colours, then hands the geometry to one shared parser, which reduces it to outer
 * rings. A value of the wrong kind throws from deep in the parsing and is caught in the builder's
 * loop, so it is logged and costs that one record while the rest are still drawn. A TFR can also
 * be drawn as a circle. Nothing is kept between calls.
 */
#include "presentation/map/map_shapes.h"

#include "core/log/app_logger.h"
#include "domain/aviation/airspace.h"
#include "domain/common/geodesy.h"
#include "domain/weather/convective_outlook.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/tfr.h"
#include "presentation/tfr/tfr_type_style.h"
#include "presentation/weather/sigmet_colors.h"
#include "presentation/weather/weather_colors.h"

#include <QJsonValue>

namespace qm {
namespace {

const QString kMapShapesLog = QStringLiteral("MapScreen");

// A coordinate entry: a number, or text holding one; anything else counts as missing.
std::optional<double> shapeCoordinate(const QJsonValue& value)
{
    if (value.isDouble()) {
        return value.toDouble();
    }
    if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        // Text that is not a number, empty text included, throws and so costs the whole record,
        // whereas a null costs only its own position. Spaces around the number are fine: " -122.5
        // " reads as -122.5.
        if (!ok) {
            throw GeoJsonShapeError("coordinate text is not a number: " + value.toString().toStdString());
        }
        return parsed;
    }
    return std::nullopt;
}

// A missing or null value throws here as well, so callers that accept an absent list test for that
// first. `what` names the offending part in the message that ends up in the log.
QJsonArray requireShapeList(const QJsonValue& value, const char* what)
{
    if (!value.isArray()) {
        throw GeoJsonShapeError(std::string(what) + " is not a list");
    }
    return value.toArray();
}

// Both colours are 0xAARRGGBB with full alpha; `fillOpacity` later replaces the alpha of the fill
// only, so borders stay opaque.
struct AirspaceShapeStyle {
    QRgb fill;
    double fillOpacity;
    QRgb border;
    double width;
    bool dotted;
};

// Classes B and D share their colours, as do C and E; the pairs differ by line and strength. B has
// a solid border of 2.0 and a 0.15 fill, D a dotted border of 1.5 and a 0.10 fill. `other`, and a
// value without a case, ends in the grey style after the switch.
AirspaceShapeStyle airspaceShapeStyle(AirspaceClass cls)
{
    switch (cls) {
    case AirspaceClass::classB: return {0xFF0066CC, 0.15, 0xFF0044AA, 2.0, false};
    case AirspaceClass::classC: return {0xFF9933CC, 0.15, 0xFF7722AA, 2.0, false};
    case AirspaceClass::classD: return {0xFF0066CC, 0.10, 0xFF0044AA, 1.5, true};
    case AirspaceClass::classE: return {0xFF9933CC, 0.10, 0xFF7722AA, 1.5, true};
    case AirspaceClass::artcc: return {0xFF808080, 0.05, 0xFF606060, 2.0, false};
    case AirspaceClass::moa: return {0xFFFF8C00, 0.12, 0xFFCC6600, 1.5, true};
    case AirspaceClass::restricted: return {0xFFCC3333, 0.15, 0xFFAA2222, 2.0, false};
    case AirspaceClass::prohibited: return {0xFFCC0000, 0.20, 0xFF990000, 2.0, false};
    case AirspaceClass::other: break;
    }
    return {0xFF808080, 0.08, 0xFF606060, 2.0, false};
}

} // namespace

std::vector<LatLng> MapShapes::parsePolygonCoordinates(const QJsonArray& rings)
{
    std::vector<LatLng> points;
    if (rings.isEmpty()) {
        return points;
    }
    const QJsonArray ring = requireShapeList(rings.at(0), "polygon ring");
    points.reserve(ring.size());
    for (const QJsonValue& position : ring) {
        if (!position.isArray()) {
            continue;
        }
        const QJsonArray pair = position.toArray();
        // Entries past the second, such as an altitude, are ignored: [-122.3, 47.6, 1000] becomes
        // latitude 47.6, longitude -122.3.
        if (pair.size() < 2) {
            continue;
        }
        const std::optional<double> lng = shapeCoordinate(pair.at(0));
        const std::optional<double> lat = shapeCoordinate(pair.at(1));
        if (lng && lat) {
            points.push_back({*lat, *lng});
        }
    }
    return points;
}

// Members of a collection are parsed by recursion with the same colours and line. The result is
// returned only once the whole geometry has been read, so an error in one part or nested member
// also drops the polygons already gathered from the others.
std::vector<MapPolygon> MapShapes::parseGeoJsonGeometry(const QJsonObject& geometry, const QColor& fill,
    const QColor& border, double borderWidth, bool dashed)
{
    std::vector<MapPolygon> polygons;
    const QJsonValue typeValue = geometry.value(QStringLiteral("type"));
    if (typeValue.isUndefined() || typeValue.isNull()) {
        return polygons;
    }
    if (!typeValue.isString()) {
        throw GeoJsonShapeError("geometry type is not text");
    }
    const QString type = typeValue.toString();
    const QJsonValue coordinates = geometry.value(QStringLiteral("coordinates"));
    // Absent or null coordinates give no polygons without an error, while coordinates of another
    // kind, such as text, throw.
    const bool hasCoordinates = !coordinates.isUndefined() && !coordinates.isNull();
    const auto add = [&](std::vector<LatLng> points) {
        // A ring without usable points adds no polygon. The TFR builder depends on this, because
        // it takes an empty result as the sign to draw the circle.
        if (!points.empty()) {
            polygons.push_back({std::move(points), fill, border, borderWidth,
                dashed ? StrokePattern::dotted : StrokePattern::solid});
        }
    };
    if (type == QLatin1String("Polygon") && hasCoordinates) {
        add(parsePolygonCoordinates(requireShapeList(coordinates, "Polygon coordinates")));
    } else if (type == QLatin1String("MultiPolygon") && hasCoordinates) {
        for (const QJsonValue& part : requireShapeList(coordinates, "MultiPolygon coordinates")) {
            add(parsePolygonCoordinates(requireShapeList(part, "MultiPolygon part")));
        }
    } else if (type == QLatin1String("GeometryCollection")) {
        const QJsonValue members = geometry.value(QStringLiteral("geometries"));
        if (!members.isUndefined() && !members.isNull()) {
            for (const QJsonValue& member : requireShapeList(members, "geometries")) {
                // A collection member that is not an object is skipped, unlike a polygon part that
                // is not a list, which throws.
                if (member.isObject()) {
                    auto inner = parseGeoJsonGeometry(member.toObject(), fill, border, borderWidth, dashed);
                    polygons.insert(polygons.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
                }
            }
        }
    }
    return polygons;
}

MapPolygon MapShapes::circlePolygon(const LatLng& center, const QColor& fill, const QColor& border, double radiusNm)
{
    MapPolygon polygon;
    polygon.fillColor = fill;
    polygon.borderColor = border;
    polygon.borderWidth = kBorderWidth;
    // 36 bearings from 0 to 350 degrees plus the closing point.
    polygon.points.reserve(37);
    // A nautical mile is 1852 metres, so a radius of 3 becomes 5556 metres.
    const double metres = radiusNm * 1852.0;
    for (int bearing = 0; bearing < 360; bearing += 10) {
        polygon.points.push_back(Geodesy::destinationPoint(center, metres, bearing));
    }
    polygon.points.push_back(polygon.points.front());
    return polygon;
}

std::vector<MapPolygon> MapShapes::sigmetPolygons(const std::vector<Sigmet>& sigmets, double opacity)
{
    AppLogger::debug(kMapShapesLog, QStringLiteral("Building SIGMET polygons from %1 SIGMETs").arg(sigmets.size()));
    std::vector<MapPolygon> polygons;
    for (const Sigmet& sigmet : sigmets) {
        if (!sigmet.geometry) {
            continue;
        }
        const QString hazard = sigmet.hazard.toUpper();
        // The match is on upper-cased text and anywhere in it, so "ifr" counts too. The colour
        // lookup below still gets the hazard as it was spelled in the record.
        const bool surfaceBased = hazard.contains(QLatin1String("IFR")) || hazard.contains(QLatin1String("SFC_WND")) ||
                                  hazard.contains(QLatin1String("LLWS")) || hazard.contains(QLatin1String("VIS"));
        // One altitude, low or high, is enough to keep a hazard that is not surface-based.
        if (!surfaceBased && !sigmet.altitudeLowFt && !sigmet.altitudeHighFt) {
            continue;
        }
        const QColor color = SigmetColors::forHazard(sigmet.hazard, sigmet.isSigmet());
        try {
            auto parsed = parseGeoJsonGeometry(*sigmet.geometry, withOpacity(color, opacity), color);
            polygons.insert(polygons.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
        } catch (const std::exception& error) {
            AppLogger::warning(kMapShapesLog, QStringLiteral("Error parsing SIGMET polygon: ") + QString::fromUtf8(error.what()));
        }
    }
    AppLogger::debug(kMapShapesLog, QStringLiteral("Built %1 SIGMET polygons").arg(polygons.size()));
    return polygons;
}

// Colours are settled for the moment `nowUtc`; a TFR that starts or ends later changes its look
// only when the polygons are built again.
std::vector<MapPolygon> MapShapes::tfrPolygons(const std::vector<Tfr>& tfrs, const QDateTime& nowUtc)
{
    std::vector<MapPolygon> polygons;
    for (const Tfr& tfr : tfrs) {
        const QColor color = TfrTypeStyle::color(tfr.tfrType);
        const bool active = tfr.isActive(nowUtc);
        const QColor border = active ? color : withOpacity(color, 0.7);
        const QColor fill = withOpacity(color, active ? 0.3 : 0.15);
        try {
            std::vector<MapPolygon> parsed;
            if (tfr.geometry) {
                parsed = parseGeoJsonGeometry(*tfr.geometry, fill, border);
            }
            // Reached with no geometry, or with one that parses to nothing, such as an unhandled
            // type. The circle needs the centre's latitude and longitude and the radius; lacking
            // one of them, the TFR adds no polygon. A geometry that throws goes to the catch
            // instead.
            if (parsed.empty() && tfr.centerLat && tfr.centerLon && tfr.radiusNm) {
                parsed.push_back(circlePolygon({*tfr.centerLat, *tfr.centerLon}, fill, border, *tfr.radiusNm));
            }
            polygons.insert(polygons.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
        } catch (const std::exception& error) {
            AppLogger::warning(kMapShapesLog, QStringLiteral("Error parsing TFR polygon: ") + QString::fromUtf8(error.what()));
        }
    }
    return polygons;
}

std::vector<MapPolygon> MapShapes::airspacePolygons(const std::vector<Airspace>& airspaces)
{
    std::vector<MapPolygon> polygons;
    for (const Airspace& airspace : airspaces) {
        if (!airspace.geometry) {
            continue;
        }
        const AirspaceShapeStyle style = airspaceShapeStyle(airspace.airspaceClass);
        try {
            // The opacity replaces the alpha of the style's fill rather than scaling it: 0.15
            // gives an alpha of about 38 out of 255.
            auto parsed = parseGeoJsonGeometry(*airspace.geometry, withOpacity(QColor::fromRgba(style.fill), style.fillOpacity),
                QColor::fromRgba(style.border), style.width, style.dotted);
            polygons.insert(polygons.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
        } catch (const std::exception& error) {
            AppLogger::warning(kMapShapesLog, QStringLiteral("Error parsing airspace polygon: ") + QString::fromUtf8(error.what()));
        }
    }
    return polygons;
}

std::vector<MapPolygon> MapShapes::convectivePolygons(const ConvectiveOutlook& outlook)
{
    std::vector<MapPolygon> polygons;
    for (const ConvectiveRiskArea& area : outlook.riskAreas) {
        const QColor color = convectiveRiskColor(area.risk);
        try {
            // A risk colour that is fully transparent must keep a zero alpha: setting 0.4 on it
            // would replace that alpha and make the area visible. The border uses the colour
            // unchanged, so it stays transparent too.
            auto parsed = parseGeoJsonGeometry(area.geometry, withOpacity(color, color.alpha() == 0 ? 0.0 : 0.4), color);
            polygons.insert(polygons.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
        } catch (const std::exception& error) {
            AppLogger::warning(kMapShapesLog, QStringLiteral("Error parsing convective polygon: ") + QString::fromUtf8(error.what()));
        }
    }
    return polygons;
}

} // namespace qm
