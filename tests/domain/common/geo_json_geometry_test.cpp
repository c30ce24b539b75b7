#include "domain/common/geo_json_geometry.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace qm {
namespace {

QJsonObject geometry(const char* json) { return QJsonDocument::fromJson(json).object(); }

// A 10° square with a 2° hole in its middle, and a second square to the east.
const char* const kSquareWithHole =
    R"({"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]],[[4,4],[6,4],[6,6],[4,6],[4,4]]]})";
const char* const kTwoPolygons = R"({"type":"MultiPolygon","coordinates":[
    [[[0,0],[10,0],[10,10],[0,10],[0,0]],[[4,4],[6,4],[6,6],[4,6],[4,4]]],
    [[[3,3],[7,3],[7,7],[3,7],[3,3]]]]})";

TEST(GeoJsonGeometryTest, HolesAndPolygonsDecide)
{
    struct Case {
        const char* json;
        LatLng point; // latitude, longitude: y, x
        bool inside;
    };
    const Case cases[] = {
        {kSquareWithHole, {2, 2}, true},
        {kSquareWithHole, {5, 5}, false}, // in the hole
        {kSquareWithHole, {5, 11}, false},
        {kTwoPolygons, {5, 5}, true}, // in the first polygon's hole, but inside the second
        {kTwoPolygons, {1, 1}, true},
        {kTwoPolygons, {-1, 5}, false},
        {R"({"type":"Polygon","coordinates":[]})", {1, 1}, false},
        {R"({"type":"Polygon","coordinates":[[]]})", {1, 1}, false},
        {R"({"type":"Polygon"})", {1, 1}, false},
        {R"({"type":"Point","coordinates":[1,1]})", {1, 1}, false},
        {R"({"type":"Polygon","coordinates":"nonsense"})", {1, 1}, false},
        // Integers and reals mix; real-valued edges still count.
        {R"({"type":"Polygon","coordinates":[[[0.5,0.5],[10,0.5],[10,10.25],[0.5,10.25]]]})", {10.1, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.json) + " @ " + std::to_string(c.point.latitude) + "," + std::to_string(c.point.longitude));
        EXPECT_EQ(GeoJsonGeometry::contains(geometry(c.json), c.point), c.inside);
    }
}

TEST(GeoJsonGeometryTest, ShortVertexIsPassedOverWithoutEndingTheRing)
{
    // The triangle (0,0) (10,0) (0,10) with a malformed vertex between the last two; the walk goes
    // on from it, so the edge (10,0)-(0,10) is never tested and the point near it stays outside.
    const auto ring = [](const char* json) { return QJsonDocument::fromJson(json).array(); };
    EXPECT_TRUE(GeoJsonGeometry::ringContains(ring("[[0,0],[10,0],[0,10]]"), {1, 1}));
    EXPECT_FALSE(GeoJsonGeometry::ringContains(ring("[[0,0],[10,0],[5],[0,10]]"), {1, 1}));
    // A text vertex on an edge the ray does not cross changes nothing.
    EXPECT_TRUE(GeoJsonGeometry::ringContains(ring("[[0,0],[10,0],[10,10],[\"a\",\"b\"],[0,10]]"), {5, 5}));
    EXPECT_FALSE(GeoJsonGeometry::ringContains(ring("[]"), {5, 5}));
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST(GeoJsonGeometryOuterRingTest, TheMapHitTestReadsOuterRingsTextNumbersAndCollections)
{
    const auto json = [](const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); };
    // A 4 x 4 square with a 2 x 2 hole in the middle.
    const QJsonObject holed = json(R"({"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,4],[0,0]],
        [[1,1],[3,1],[3,3],[1,3],[1,1]]]})");
    const QJsonObject textual = json(R"({"type":"Polygon","coordinates":[[["0","0"],[" 4 ","0"],["4","4"],["0","4"]]]})");
    // The third vertex is unreadable: both edges it ends are skipped, so only the left and bottom
    // edges remain and (1, 1), inside the intact square, crosses none of them.
    const QJsonObject broken = json(R"({"type":"Polygon","coordinates":[[[0,0],[4,0],["x",4],[0,4]]]})");
    const QJsonObject collection = json(R"({"type":"GeometryCollection","geometries":[
        "no object",{"type":"GeometryCollection","geometries":[{"type":"MultiPolygon","coordinates":[[[[10,10],[12,10],[12,12],[10,12]]]]}]}]})");
    const QJsonObject noCoordinates = json(R"({"type":"Polygon"})");
    struct Case {
        const char* what;
        QJsonObject geometry;
        LatLng point;
        bool collections;
        bool inside;
    } cases[] = {
        {"a hole counts as inside", holed, {2, 2}, false, true},
        {"inside the outer ring", holed, {0.5, 0.5}, false, true},
        {"outside", holed, {5, 5}, false, false},
        {"text numbers are read", textual, {2, 2}, false, true},
        {"an unreadable vertex skips its two edges", broken, {1, 1}, false, false},
        {"no coordinates, no hit", noCoordinates, {2, 2}, false, false},
        {"nested collections with collections", collection, {11, 11}, true, true},
        {"collections only when asked", collection, {11, 11}, false, false},
        // Left of the broken ring the remaining left edge is crossed once: inside by the rule.
        {"left of a ring with skipped edges", broken, {1, -1}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GeoJsonGeometry::outerRingContains(c.geometry, c.point, c.collections), c.inside) << c.what;
        // Read once, the rings answer the same (the box shortcut changes no answer).
        EXPECT_EQ(GeoJsonGeometry::outerRingsContain(GeoJsonGeometry::outerRings(c.geometry, c.collections), c.point), c.inside) << c.what;
    }
    // The strict test keeps its rules: the hole is outside there.
    EXPECT_FALSE(GeoJsonGeometry::contains(holed, {2, 2}));
}

} // namespace
} // namespace qm
