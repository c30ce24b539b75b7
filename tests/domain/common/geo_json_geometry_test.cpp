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
