/*
 * Tests how GeoJSON geometry and aviation records become styled map polygons. The first cases feed
 * JSON straight to the MapShapes parsers; later ones wrap it in Sigmet, Tfr and Airspace records
 * and check which are drawn, in what order, and with what stroke and opacity. The last case hands
 * MapShapes::airspacePolygons to a CachedPolygonLayer as its builder and counts the builds. Times
 * are passed in as fixed values, so no result depends on the wall clock.
 */
#include "domain/aviation/airspace.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/tfr.h"
#include "presentation/map/cached_polygon_layer.h"
#include "presentation/map/map_shapes.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qm {
namespace {

QJsonObject shapesJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// A closed ring of three distinct corners, the first repeated at the end. Positions are longitude
// first, as GeoJSON has them.
const char* const kSquare = R"({"type":"Polygon","coordinates":[[[-122,47],[-121,47],[-121,48],[-122,47]]]})";

TEST(MapShapesTest, AGeometryCollectionOfAPolygonAndATwoPartMultiPolygonGivesThreePolygonsAlike)
{
    // The string at the end is no geometry object and must add nothing: one Polygon and two
    // MultiPolygon parts make three.
    const QJsonObject geometry = shapesJson(R"({"type":"GeometryCollection","geometries":[
        {"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]},
        {"type":"MultiPolygon","coordinates":[[[[2,2],[3,2],[3,3],[2,2]]],[[[4,4],[5,4],[5,5],[4,4]]]]},
        "not an object"]})");
    const auto polygons = MapShapes::parseGeoJsonGeometry(geometry, Qt::red, Qt::blue, 2.0, true);
    ASSERT_EQ(polygons.size(), 3u);
    for (const MapPolygon& p : polygons) {
        EXPECT_EQ(p.fillColor, QColor(Qt::red));
        EXPECT_EQ(p.borderColor, QColor(Qt::blue));
        EXPECT_EQ(p.borderWidth, 2.0);
        EXPECT_EQ(p.borderPattern, StrokePattern::dotted);
    }
    EXPECT_EQ(polygons[1].points.front(), (LatLng{2, 2}));
}

TEST(MapShapesTest, PositionsAreLongitudeThenLatitudeTextNumbersCountAndHolesAreIgnored)
{
    // Two positions survive: [5] has no latitude, [null,1] has no usable longitude, and the second
    // ring is a hole. The third number, 100, is dropped.
    const auto points = MapShapes::parsePolygonCoordinates(
        shapesJson(R"({"c":[[["-122.5","47.25"],[5],[-121,47,100],[null,1]],[[0,0],[1,1],[0,1]]]})").value("c").toArray());
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], (LatLng{47.25, -122.5}));
    EXPECT_EQ(points[1], (LatLng{47, -121}));
    // Text that is not a number throws, while a short or null position is merely skipped.
    EXPECT_THROW(MapShapes::parsePolygonCoordinates(shapesJson(R"({"c":[[["x","1"]]]})").value("c").toArray()), GeoJsonShapeError);
}

TEST(MapShapesTest, AirmetsWithoutAltitudesAreDrawnOnlyForSurfaceHazards)
{
    Sigmet turbulence;
    turbulence.hazard = QStringLiteral("TURB-LO");
    turbulence.geometry = shapesJson(kSquare);
    Sigmet ifr = turbulence;
    ifr.hazard = QStringLiteral("IFR");
    Sigmet turbulenceWithFloor = turbulence;
    turbulenceWithFloor.altitudeLowFt = 12000;
    Sigmet broken = ifr;
    broken.geometry = shapesJson(R"({"type":"Polygon","coordinates":"nope"})");

    // turbulence goes for want of altitudes and broken for its geometry, without stopping the
    // rest. That leaves ifr at index 0 and turbulenceWithFloor, with its 12000 ft floor, at index
    // 1.
    const auto polygons = MapShapes::sigmetPolygons({turbulence, ifr, turbulenceWithFloor, broken}, 0.4);
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0].borderColor, QColor::fromRgba(0xFF9E9E9E)); // IFR grey
    EXPECT_NEAR(polygons[0].fillColor.alphaF(), 0.4, 0.01);
    EXPECT_EQ(polygons[1].borderColor, QColor::fromRgba(0xFFFF9800)); // turbulence orange
}

TEST(MapShapesTest, ATfrStartingNowIsDrawnInactiveAndOneUnderwayActive)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    Tfr starting;
    starting.tfrType = TfrType::presidential;
    // The start equals now exactly, which pins the boundary: a TFR counts as active only after
    // effectiveDate, not at it.
    starting.effectiveDate = now;
    starting.expireDate = now.addSecs(3600);
    starting.geometry = shapesJson(kSquare);
    Tfr underway = starting;
    underway.effectiveDate = now.addSecs(-1);

    const auto polygons = MapShapes::tfrPolygons({starting, underway}, now);
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_NEAR(polygons[0].borderColor.alphaF(), 0.7, 0.01);
    EXPECT_NEAR(polygons[0].fillColor.alphaF(), 0.15, 0.01);
    EXPECT_NEAR(polygons[1].borderColor.alphaF(), 1.0, 0.01);
    EXPECT_NEAR(polygons[1].fillColor.alphaF(), 0.3, 0.01);
}

TEST(MapShapesTest, APointTfrWithARadiusIsA37PointCircleOfThatRadius)
{
    Tfr tfr;
    tfr.effectiveDate = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    tfr.expireDate = tfr.effectiveDate.addYears(100);
    tfr.geometry = shapesJson(R"({"type":"Point","coordinates":[-122,47]})");
    tfr.centerLat = 47.0;
    tfr.centerLon = -122.0;
    tfr.radiusNm = 3.0;
    const auto polygons = MapShapes::tfrPolygons({tfr}, QDateTime::fromSecsSinceEpoch(1000, Qt::UTC));
    ASSERT_EQ(polygons.size(), 1u);
    // The last point repeats the first, so 37 points give 36 sides.
    ASSERT_EQ(polygons[0].points.size(), 37u);
    EXPECT_EQ(polygons[0].points.front(), polygons[0].points.back());
    // 3 nm is 5556 m; at 111,200 m per degree of latitude that is about 0.04996 degrees.
    EXPECT_NEAR(polygons[0].points[0].latitude - 47.0, 3 * 1852.0 / 111'200.0, 0.001); // due north
}

TEST(MapShapesTest, AirspaceClassesTakeTheirBorders)
{
    Airspace b;
    b.airspaceClass = AirspaceClass::classB;
    b.geometry = shapesJson(kSquare);
    Airspace d = b;
    d.airspaceClass = AirspaceClass::classD;
    const auto polygons = MapShapes::airspacePolygons({b, d});
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0].borderWidth, 2.0);
    EXPECT_EQ(polygons[0].borderPattern, StrokePattern::solid);
    EXPECT_EQ(polygons[1].borderWidth, 1.5);
    EXPECT_EQ(polygons[1].borderPattern, StrokePattern::dotted);
}

TEST(MapShapesTest, ACachedLayerIsRebuiltForANewListButNotForTheSameOne)
{
    Airspace b;
    b.geometry = shapesJson(kSquare);
    CachedPolygonLayer<Airspace> cache(&MapShapes::airspacePolygons);
    // The cache goes by which list object it is given, not by its contents: the same pointer
    // returns the first layer, an equal copy builds again. list stays alive throughout, so the
    // copy cannot reuse its address.
    auto list = std::make_shared<const std::vector<Airspace>>(std::vector<Airspace>{b});
    const auto first = cache.layerFor(list, QStringLiteral("airspace"));
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.layerFor(list, QStringLiteral("airspace")), first);
    EXPECT_EQ(cache.builds(), 1);
    auto equalCopy = std::make_shared<const std::vector<Airspace>>(*list);
    EXPECT_NE(cache.layerFor(equalCopy, QStringLiteral("airspace")), first);
    EXPECT_EQ(cache.builds(), 2);
}

} // namespace
} // namespace qm
