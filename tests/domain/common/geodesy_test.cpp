/*
 * Compares the geodesy functions with GeographicLib, which serves as the independent reference for
 * distances, bearings and destinations on WGS-84. One table of point pairs feeds the distance,
 * chord and bearing tests, and smaller tables cover edge cases. Distances are whole metres, and
 * nautical miles are derived from that rounded value. Failure differs by function: a distance from
 * a coordinate that is not finite is 0, while a destination from such input, or a distance that
 * does not converge, throws GeodesyError.
 */
#include "domain/common/geodesy.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace qm {

namespace {

const GeographicLib::Geodesic& geodesyWgs84()
{
    return GeographicLib::Geodesic::WGS84();
}

// A named line between two points. Those in kPairs must all converge, since the tests that loop
// over them call distanceMeters without expecting a throw; lines that do not converge have their
// own table further down.
struct Pair {
    const char* name;
    LatLng from;
    LatLng to;
};

// Short and long lines, across the date line and near or over the poles.
const Pair kPairs[] = {
    {"across an airfield", {37.6189, -122.3750}, {37.6213, -122.3790}},
    {"San Francisco to Oakland", {37.6189, -122.3750}, {37.7213, -122.2208}},
    {"New York to Los Angeles", {40.6398, -73.7789}, {33.9425, -118.4081}},
    {"London to Sydney", {51.4700, -0.4543}, {-33.9461, 151.1772}},
    {"Fiji to Samoa, eastbound across the date line", {-17.7553, 177.4431}, {-13.8300, -171.9976}},
    {"Anchorage to Tokyo, westbound across the date line", {61.1744, -149.9964}, {35.5523, 139.7798}},
    {"one step across the date line", {0.0, 179.9995}, {0.0, -179.9995}},
    {"along the equator", {0.0, 0.0}, {0.0, 90.0}},
    {"along a meridian", {-45.0, 30.0}, {60.0, 30.0}},
    {"over the north pole", {89.9, 0.0}, {89.9, 180.0}},
    {"near the south pole", {-89.5, 45.0}, {-85.0, -135.0}},
    {"from the north pole", {90.0, 0.0}, {78.2232, 15.6267}},
    {"Svalbard to Alert", {78.2464, 15.4656}, {82.5178, -62.2806}},
    {"pole to pole", {90.0, 0.0}, {-90.0, 0.0}},
    {"nearly antipodal but converging", {0.0, 0.0}, {0.5, 179.5}},
};

// The initial bearing is the spherical great-circle bearing: on the WGS-84 ellipsoid it departs
// from the geodesic's azimuth by up to 0.1924° (the ratio of the meridian and prime-vertical radii
// of curvature, at any distance) on lines up to 10,000 km; beyond that the two drift further apart.
constexpr double kBearingToleranceWgs84Degrees = 0.2;
constexpr double kBearingToleranceWgs84MaxMeters = 10'000'000.0;

// Folds the difference into -180 to 180 before taking its size, so bearings on either side of due
// south compare as close: 179.9 and -179.9 differ by 359.8, which folds to -0.2 and gives 0.2.
double angleDifference(double a, double b)
{
    return std::abs(std::remainder(a - b, 360.0));
}

} // namespace

TEST(GeodesyTest, DistanceEdgeCases)
{
    const LatLng somewhere{47.4502, -122.3088};
    EXPECT_EQ(Geodesy::distanceMeters(somewhere, somewhere), 0);
    EXPECT_EQ(Geodesy::distanceMeters({0.0, 180.0}, {0.0, -180.0}), 0) << "the same meridian written twice";

    // 1852.4 m rounds to 1852 m, which is exactly one nautical mile; 1852.6 m rounds up.
    struct Case {
        double meters;
        int rounded;
    };
    for (const Case c : {Case{1852.4, 1852}, Case{1852.6, 1853}, Case{0.4, 0}}) {
        SCOPED_TRACE(c.meters);
        double lat = 0.0;
        double lon = 0.0;
        // Solving the direct problem gives an end point at a known unrounded distance, so the
        // expected value rests on the rounding alone. The azimuth of 63° is arbitrary.
        geodesyWgs84().Direct(somewhere.latitude, somewhere.longitude, 63.0, c.meters, lat, lon);
        EXPECT_EQ(Geodesy::distanceMeters(somewhere, {lat, lon}), c.rounded);
    }
    double lat = 0.0;
    double lon = 0.0;
    geodesyWgs84().Direct(somewhere.latitude, somewhere.longitude, 200.0, 1852.4, lat, lon);
    // Exactly 1.0 because the miles come from the rounded 1852 m; dividing the unrounded 1852.4 m
    // would give about 1.0002.
    EXPECT_EQ(Geodesy::distanceNm(somewhere, {lat, lon}), 1.0);

    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Coordinates that are NaN or infinite give a distance of 0 without throwing, so a caller
    // cannot tell them from two equal points by the result.
    EXPECT_EQ(Geodesy::distanceMeters({nan, 0.0}, somewhere), 0);
    EXPECT_EQ(Geodesy::distanceMeters(somewhere, {0.0, inf}), 0);
}

TEST(GeodesyTest, DistanceAgreesWithGeographicLib)
{
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(p.name);
        double expected = 0.0;
        geodesyWgs84().Inverse(p.from.latitude, p.from.longitude, p.to.latitude, p.to.longitude, expected);
        const int meters = Geodesy::distanceMeters(p.from, p.to);
        // Within 1 m; in fact within the half metre of rounding, as Vincenty is good to a millimetre.
        EXPECT_LE(std::abs(meters - expected), 0.501) << meters << " vs " << expected;
        // Exact equality is intended: both sides divide the same whole number of metres by 1852.
        EXPECT_EQ(Geodesy::distanceNm(p.from, p.to), meters / 1852.0);
    }
}

// The chord is the lower bound nearby queries leave rows out by: never longer than the geodesic
// (so never more than half a metre above the rounded distance), and on short lines the same to a
// millimetre, which only the ellipsoid's own surface gives. A small box's spread, at most its
// height and width in radians times kMostMetersPerRadian, covers its longest lines anywhere.
TEST(GeodesyTest, ChordIsNeverLongerThanTheGeodesic)
{
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(p.name);
        double geodesic = 0.0;
        geodesyWgs84().Inverse(p.from.latitude, p.from.longitude, p.to.latitude, p.to.longitude, geodesic);
        const double chord = Geodesy::surfacePoint(p.from).chordMeters(Geodesy::surfacePoint(p.to));
        // The small allowance only absorbs floating-point error in two separately computed
        // lengths.
        EXPECT_LE(chord, geodesic + 1e-6);
        // Rounding can take up to half a metre off: a geodesic of 100.49 m is reported as 100 m,
        // and its chord may be longer than that.
        EXPECT_LE(chord, Geodesy::distanceMeters(p.from, p.to) + 0.5);
        // A chord falls short of its arc by about s³ / 24R², which at 2000 m is under a hundredth
        // of a millimetre. On longer lines the gap grows quickly, so the closeness is checked only
        // here.
        if (geodesic < 2000.0) {
            EXPECT_NEAR(chord, geodesic, 0.001);
        }
    }
    // The corners include both polar regions because a degree of latitude is longest at the poles
    // of the ellipsoid, while a degree of longitude is longest at the equator. The step goes
    // toward lower latitudes, which takes the last corner to the south pole.
    for (const LatLng corner : {LatLng{0.0, 0.0}, LatLng{45.0, -120.0}, LatLng{89.999, 10.0}, LatLng{-89.9999, -179.9}}) {
        SCOPED_TRACE(corner.latitude);
        constexpr double step = 1e-4;
        double meridian = 0.0;
        double parallel = 0.0;
        geodesyWgs84().Inverse(corner.latitude, corner.longitude, corner.latitude - step, corner.longitude, meridian);
        geodesyWgs84().Inverse(corner.latitude, corner.longitude, corner.latitude, corner.longitude + step, parallel);
        const double perRadian = Geodesy::kMostMetersPerRadian * step * std::numbers::pi / 180.0;
        EXPECT_LE(meridian, perRadian);
        EXPECT_LE(parallel, perRadian);
    }
}

TEST(GeodesyTest, InitialBearingIsTheGreatCircleBearing)
{
    // Zero flattening turns the geodesic solver into a great-circle solver. The radius scales only
    // the distance, so it has no bearing on the azimuths compared below.
    const GeographicLib::Geodesic sphere(6371008.8, 0.0);
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(p.name);
        const double bearing = Geodesy::initialBearing(p.from, p.to);
        // The range is half open: due south has to be 180, so -180 fails.
        EXPECT_GT(bearing, -180.0);
        EXPECT_LE(bearing, 180.0);

        double s12 = 0.0;
        double azi1 = 0.0;
        double azi2 = 0.0;
        sphere.Inverse(p.from.latitude, p.from.longitude, p.to.latitude, p.to.longitude, s12, azi1, azi2);
        EXPECT_LT(angleDifference(bearing, azi1), 1e-8) << bearing << " vs sphere " << azi1;

        geodesyWgs84().Inverse(p.from.latitude, p.from.longitude, p.to.latitude, p.to.longitude, s12, azi1, azi2);
        // Longer lines are held only to the sphere above. The quarter of the equator, about 10,019
        // km, already falls outside this limit.
        if (s12 <= kBearingToleranceWgs84MaxMeters) {
            EXPECT_LE(angleDifference(bearing, azi1), kBearingToleranceWgs84Degrees)
                << bearing << " vs WGS-84 " << azi1;
        }
    }

    struct Case {
        const char* name;
        LatLng from;
        LatLng to;
        double bearing;
    };
    // Due west along a parallel is not quite -90: the great circle bows toward the pole, by half
    // of 1° times sin 10°, about 0.09°, which gives -89.91.
    const Case cases[] = {
        {"due west is -90, not normalised", {10.0, 20.0}, {10.0, 19.0}, -89.91},
        {"due south is 180, never -180", {10.0, 20.0}, {9.0, 20.0}, 180.0},
        // A longitude read as -0 gives atan2 a negative zero numerator, whose answer is -180.
        {"due south onto a negative zero longitude", {10.0, 0.0}, {9.0, -0.0}, 180.0},
        {"due north", {10.0, 20.0}, {11.0, 20.0}, 0.0},
        {"east across the date line", {0.0, 179.5}, {0.0, -179.5}, 90.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared directly and not through angleDifference, which would take -180 and 180 as
        // equal and hide the sign these cases are about.
        EXPECT_NEAR(Geodesy::initialBearing(c.from, c.to), c.bearing, 0.005);
    }
}

TEST(GeodesyTest, DestinationPointAgreesWithGeographicLib)
{
    struct Case {
        const char* name;
        LatLng start;
        double meters;
        double bearing;
    };
    const Case cases[] = {
        {"no distance", {37.6189, -122.3750}, 0.0, 45.0},
        {"one nautical mile", {37.6189, -122.3750}, 1852.0, 284.0},
        {"across the Atlantic", {40.6398, -73.7789}, 5'570'000.0, 51.0},
        {"eastbound across the date line", {-17.7553, 177.4431}, 800'000.0, 80.0},
        {"westbound across the date line", {61.1744, -149.9964}, 3'000'000.0, -70.0},
        {"over the north pole", {89.0, 10.0}, 300'000.0, 0.0},
        {"near the south pole", {-88.0, -60.0}, 500'000.0, 135.0},
        {"half way round the world", {10.0, 100.0}, 17'000'000.0, 250.0},
        {"backwards bearing", {51.47, -0.4543}, 250'000.0, -120.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LatLng result = Geodesy::destinationPoint(c.start, c.meters, c.bearing);
        EXPECT_GE(result.longitude, -180.0);
        EXPECT_LE(result.longitude, 180.0);

        double lat = 0.0;
        double lon = 0.0;
        geodesyWgs84().Direct(c.start.latitude, c.start.longitude, c.bearing, c.meters, lat, lon);
        double miss = 0.0;
        // The miss is measured in metres on the ground. Comparing coordinates would mislead near
        // the poles, where a large change of longitude is a short way, and at the date line, where
        // 180 and -180 are one meridian.
        geodesyWgs84().Inverse(result.latitude, result.longitude, lat, lon, miss);
        // Within 1 m; in practice a fraction of a millimetre.
        EXPECT_LT(miss, 0.01) << result.latitude << "," << result.longitude << " vs " << lat << "," << lon;

        // Measuring back to the start has to give the distance put in. The limit keeps out lines
        // that end near the antipode, where distanceMeters may throw.
        if (c.meters < 19'000'000.0) {
            EXPECT_EQ(Geodesy::distanceMeters(c.start, result), static_cast<int>(std::round(c.meters)));
        }
    }
}

// These lines make the distance iteration fail to settle, and the caller gets an error instead of
// an unsettled figure. The border is narrow: from (0, 0), the point (0.5, 179.5) in kPairs
// converges, while (0.5, 179.7) here does not.
TEST(GeodesyTest, NearlyAntipodalPointsFailClearly)
{
    const Pair pairs[] = {
        {"exactly antipodal on the equator", {0.0, 0.0}, {0.0, 180.0}},
        {"antipodal off the equator", {10.0, 0.0}, {-10.0, 180.0}},
        {"nearly antipodal", {0.0, 0.0}, {0.5, 179.7}},
        {"nearly antipodal, mid latitudes", {45.0, 10.0}, {-45.0, -170.0}},
        {"along the equator, nearly half way round", {0.0, 0.0}, {0.0, 179.5}},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        try {
            Geodesy::distanceMeters(p.from, p.to);
            ADD_FAILURE() << "expected a GeodesyError";
        } catch (const GeodesyError& error) {
            EXPECT_NE(std::string(error.what()).find("did not converge"), std::string::npos) << error.what();
        }
        // The error passes through the nautical mile function unchanged in type.
        EXPECT_THROW(Geodesy::distanceNm(p.from, p.to), GeodesyError);
    }
}

// Unlike the distance functions, which answer 0, this one has no harmless answer for a bad start,
// distance or bearing, so it throws for each.
TEST(GeodesyTest, DestinationPointRejectsInputThatIsNotANumber)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(Geodesy::destinationPoint({nan, 0.0}, 1000.0, 90.0), GeodesyError);
    EXPECT_THROW(Geodesy::destinationPoint({0.0, 0.0}, nan, 90.0), GeodesyError);
    EXPECT_THROW(Geodesy::destinationPoint({0.0, 0.0}, 1000.0, std::numeric_limits<double>::infinity()), GeodesyError);
}

} // namespace qm
