/*
 * Rebuilds, leg by leg, the points that should replace a course reversal in a procedure, and
 * compares them with what CourseReversalGeometry returns. insertProcedureTurnWaypoints() finds a
 * reversal fix, derives inbound and outbound courses from the next point or from stored values,
 * and picks an entry by the arrival direction. The entry is a procedure turn of 12 points, a
 * parallel entry of 7 followed by that turn, or a teardrop. The helpers check position and
 * numbering separately, and further tests cover missing data and number limits.
 */
#include "domain/procedures/course_reversal_geometry.h"

#include "domain/common/geodesy.h"
#include "support/procedure_fixture.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm {

namespace {

using Points = std::vector<ProcedureWaypoint>;

// Each synthetic point is checked against the leg that should lead to it: the WGS-84 geodesic
// from its predecessor (or from a turn centre) must have the constructed length and azimuth.
// GeographicLib solves the geodesic independently of our Vincenty code; our own distance must
// agree to the whole metre and our spherical initial bearing within its documented 0.2°.
constexpr double kGeodesicMeters = 0.01;
constexpr double kGeodesicDegrees = 1e-6;
constexpr double kSphericalBearingDegrees = 0.2;

// GeographicLib keeps this ellipsoid as one shared constant object, so returning a reference is
// fine for the whole run.
const GeographicLib::Geodesic& wgs84()
{
    return GeographicLib::Geodesic::WGS84();
}

// fmod keeps the sign of its first argument, so -90 stays -90 and needs the extra turn to become
// 270.
double norm(double degrees)
{
    const double r = std::fmod(degrees, 360.0);
    return r < 0 ? r + 360.0 : r;
}

// remainder() gives the nearest difference across north: 359.5 and 0.5 are 1° apart, not 359°.
// Courses may therefore be passed in without reducing them to 0–360 first.
double angleGap(double a, double b)
{
    return std::abs(std::remainder(a - b, 360.0));
}

LatLng direct(LatLng from, double meters, double bearing)
{
    double lat = 0;
    double lon = 0;
    // The library takes the azimuth before the distance, the reverse of this helper's own order.
    wgs84().Direct(from.latitude, from.longitude, bearing, meters, lat, lon);
    return {lat, lon};
}

// Two checks on one leg: the geodesic must match within a centimetre and a millionth of a degree,
// while the application's own distance and bearing get wider limits. The azimuth is the one at the
// start of the leg, so from and to cannot be swapped.
void expectLeg(LatLng from, LatLng to, double meters, double bearing, const char* what)
{
    SCOPED_TRACE(what);
    double s12 = 0;
    double azi1 = 0;
    double azi2 = 0;
    // The azimuth comes back between -180 and 180, which is why it is compared through angleGap()
    // and not directly.
    wgs84().Inverse(from.latitude, from.longitude, to.latitude, to.longitude, s12, azi1, azi2);
    EXPECT_NEAR(s12, meters, kGeodesicMeters);
    EXPECT_LT(angleGap(azi1, bearing), kGeodesicDegrees) << azi1 << " vs " << norm(bearing);
    EXPECT_NEAR(Geodesy::distanceMeters(from, to), meters, 1.0);
    EXPECT_LT(angleGap(Geodesy::initialBearing(from, to), bearing), kSphericalBearingDegrees);
}

LatLng at(const ProcedureWaypoint& point)
{
    // EXPECT is used because ASSERT cannot return from a function with a result; a missing
    // position is reported, and the checks carry on from 0, 0.
    EXPECT_TRUE(point.location.has_value());
    return point.location.value_or(LatLng{});
}

// Checks the twelve points of a procedure turn flown from start, listed PT01 (inbound end) to
// PT12 (3 NM out on the outbound course).
void expectProcedureTurn(const Points& turn, std::size_t first, LatLng start, int s, double d, double e)
{
    // ASSERT leaves just this helper, but does so before the indexing below could run past the
    // end.
    ASSERT_GE(turn.size(), first + 12);
    // Takes the point number as printed, starting at 1, and turns it into a list index.
    const auto pt = [&](int n) { return at(turn[first + static_cast<std::size_t>(n) - 1]); };
    expectLeg(start, pt(12), 5556, d, "PT12: 3 NM out on the outbound course");
    // The turn centre lies 926 m, half a nautical mile, to the side of the course: right for s =
    // 1, left for s = -1.
    const LatLng c1 = direct(pt(12), 926, d + 90 * s);
    for (int k = 1; k <= 3; ++k) {
        // From the centre, PT12 bears d + 90·s + 180; three steps of 15° move on from there and
        // change the track by 45°. Point numbers fall as the construction moves along, because
        // PT01 is at the inbound end.
        expectLeg(c1, pt(12 - k), 926, d + 90 * s + 180 + s * 15 * k, "first arc, 15° steps");
    }
    const double d2 = d + 45 * s;
    expectLeg(pt(9), pt(8), 1852, d2, "PT08: 1 NM on the 45° course");
    const LatLng c2 = direct(pt(8), 926, d2 + 90 * s);
    for (int k = 1; k <= 6; ++k) {
        // Six steps of 30° make the half circle. With d = 90 and s = 1 the track goes from 135 to
        // 315, leaving 45° to the inbound course 270.
        expectLeg(c2, pt(8 - k), 926, d2 + 90 * s + 180 + s * 30 * k, "180° arc, 30° steps");
    }
    expectLeg(pt(2), pt(1), 926, e, "PT01: 0.5 NM along the inbound course");
}

// Ids and sequences are derived from the fix: id 5 and sequence 30 give 5001 and 3001 for PT01.
void expectNumbering(const Points& points, std::size_t first, int count, qint64 baseId, int baseSequence)
{
    for (int n = 1; n <= count; ++n) {
        const ProcedureWaypoint& p = points.at(first + static_cast<std::size_t>(n) - 1);
        SCOPED_TRACE(n);
        EXPECT_EQ(p.fixId, QStringLiteral("PT%1").arg(n, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(p.id, baseId * 1000 + n);
        EXPECT_EQ(p.sequence, baseSequence * 100 + n);
        EXPECT_EQ(p.procedureDbId, 77);
        EXPECT_EQ(p.pathTerm, QStringLiteral("TF"));
        // point() gives the fix an altitude restriction of 4000, so generated points that copied
        // the fix's limits would fail here.
        EXPECT_EQ(p.altitudeDesc, AltitudeDescriptor::none);
        EXPECT_FALSE(p.turnDirection || p.altitude1 || p.altitude2 || p.speedLimit || p.waypointDesc
            || p.outboundCourse || p.inboundCourse);
    }
}

// Procedure id 77 is the value expectNumbering() looks for in the generated points, so the two
// must change together.
ProcedureWaypoint point(qint64 id, int sequence, const char* fixId, std::optional<LatLng> location,
    const char* pathTerm = "TF")
{
    ProcedureWaypoint p;
    p.id = id;
    p.procedureDbId = 77;
    p.sequence = sequence;
    p.fixId = QString::fromLatin1(fixId);
    p.location = location;
    p.pathTerm = QString::fromLatin1(pathTerm);
    p.altitudeDesc = AltitudeDescriptor::atOrAbove;
    p.altitude1 = 4000;
    return p;
}

// Numbers are padded to two digits, PT01 to PT12, to match the ids of the generated points.
QStringList turnNames(int count)
{
    QStringList names;
    for (int n = 1; n <= count; ++n) {
        names.append(QStringLiteral("PT%1").arg(n, 2, 10, QLatin1Char('0')));
    }
    return names;
}

const LatLng kFix{37.5, -122.2};

} // namespace

TEST(CourseReversalGeometryTest, FirstPointProcedureTurnTwelvePoints)
{
    // The fix is first, so there is no arrival and the procedure turn is flown whatever the
    // direction; the courses come from the leg to the next point.
    struct Case {
        const char* name;
        LatLng fix;
        double bearingToNext;
        std::optional<QString> turnDirection;
        int sign;
    };
    // Only L, in either case, gives sign 1; R, no direction and an unknown letter give -1. The
    // remaining rows repeat the shape where longitude wraps, at high latitude and south of the
    // equator.
    const Case cases[] = {
        {"left, San Francisco Bay", kFix, 280.0, QStringLiteral("L"), 1},
        {"lower-case left", kFix, 280.0, QStringLiteral("l"), 1},
        {"right", kFix, 95.0, QStringLiteral("R"), -1},
        {"no turn direction", kFix, 10.0, std::nullopt, -1},
        {"unknown turn direction", kFix, 190.0, QStringLiteral("X"), -1},
        {"astride the date line", {51.88, 179.995}, 265.0, QStringLiteral("L"), 1},
        {"north of the Arctic circle", {71.29, -156.77}, 0.0, QStringLiteral("R"), -1},
        {"southern hemisphere", {-33.95, 151.18}, 160.0, QStringLiteral("L"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcedureWaypoint fix = point(5, 30, "CEPIN", c.fix, "PI");
        fix.turnDirection = c.turnDirection;
        const LatLng nextPosition = direct(c.fix, 6 * 1852.0, c.bearingToNext);
        const Points input{fix, point(6, 40, "FAF", nextPosition)};

        const Points out = CourseReversalGeometry::insertProcedureTurnWaypoints(input);

        QStringList expectedNames{QStringLiteral("CEPIN")};
        expectedNames += turnNames(12);
        expectedNames += QStringLiteral("FAF");
        ASSERT_EQ(test::fixIdsOf(out), expectedNames);
        // The original points must come through untouched on both sides of the inserted ones.
        EXPECT_EQ(out.front(), input.front());
        EXPECT_EQ(out.back(), input.back());
        expectNumbering(out, 1, 12, 5, 30);
        // The expected course comes from Geodesy and not from bearingToNext: the spherical bearing
        // can differ from the geodesic one by up to 0.2°, far more than the 1e-6° expectLeg()
        // allows.
        const double inbound = Geodesy::initialBearing(c.fix, nextPosition);
        expectProcedureTurn(out, 1, c.fix, c.sign, inbound + 180, inbound);
    }
}

TEST(CourseReversalGeometryTest, EntryChoiceAtTheSeventyDegreeLimit)
{
    struct Case {
        double arrival;
        CourseReversalEntry expected;
    };
    // Outbound 90, inbound 270.
    const Case cases[] = {
        {90.0, CourseReversalEntry::procedureTurn},
        {20.0, CourseReversalEntry::procedureTurn}, // exactly 70° off the outbound course
        {160.0, CourseReversalEntry::procedureTurn},
        {19.5, CourseReversalEntry::teardrop},
        {160.5, CourseReversalEntry::teardrop},
        {200.0, CourseReversalEntry::parallel}, // exactly 70° off the inbound course
        {270.0, CourseReversalEntry::parallel},
        {340.0, CourseReversalEntry::parallel},
        {-20.0, CourseReversalEntry::parallel},
        {0.0, CourseReversalEntry::teardrop},
        {180.0, CourseReversalEntry::teardrop},
        {-180.0, CourseReversalEntry::teardrop},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CourseReversalGeometry::chooseEntry(c.arrival, 90.0, 270.0), c.expected) << c.arrival;
    }
    // Without an arrival direction there is nothing to compare, so the procedure turn is the
    // default.
    EXPECT_EQ(CourseReversalGeometry::chooseEntry(std::nullopt, 90.0, 270.0), CourseReversalEntry::procedureTurn);

    // The result is the turn from the first bearing to the second, positive clockwise.
    EXPECT_DOUBLE_EQ(CourseReversalGeometry::angleDifference(350.0, 10.0), 20.0);
    EXPECT_DOUBLE_EQ(CourseReversalGeometry::angleDifference(10.0, 350.0), -20.0);
    // The bearings are reduced first: -90 is 270 and 810 is 90, giving 90 − 270 = -180. The next
    // line turns from 90 to 270 and gives +180, so the sign of an exact half turn depends on the
    // order.
    EXPECT_DOUBLE_EQ(CourseReversalGeometry::angleDifference(-90.0, 720.0 + 90.0), -180.0);
    EXPECT_DOUBLE_EQ(CourseReversalGeometry::angleDifference(90.0, 270.0), 180.0);
}

TEST(CourseReversalGeometryTest, ArrivalDirectionPicksTheEntry)
{
    // Inbound 270 (towards the next point), outbound 090; the previous point sets the arrival.
    const LatLng next = direct(kFix, 5 * 1852.0, 270.0);
    // The extra full turn leaves the direction unchanged and keeps outbound positive after
    // subtracting 180.
    const double inbound = Geodesy::initialBearing(kFix, next) + 360.0;
    const double outbound = inbound - 180.0;
    const auto run = [&](double arrival, const char* turnDirection) {
        // Arrival is the direction of flight towards the fix, so the previous point lies on the
        // opposite bearing. The arrivals used below, 100, 250 and 0, are well away from the 70°
        // limits, so small bearing differences cannot change the entry.
        const LatLng previous = direct(kFix, 8 * 1852.0, arrival + 180.0);
        ProcedureWaypoint fix = point(9, 20, "HOLDR", kFix, "HM");
        fix.turnDirection = QString::fromLatin1(turnDirection);
        return CourseReversalGeometry::insertProcedureTurnWaypoints(
            {point(8, 10, "PREV", previous), fix, point(10, 30, "NEXT", next)});
    };

    {
        SCOPED_TRACE("arrival along the outbound course: procedure turn");
        const Points out = run(100.0, "R");
        ASSERT_EQ(out.size(), 3u + 12u);
        // Numbering starts at index 2, after PREV and the fix itself.
        expectNumbering(out, 2, 12, 9, 20);
        expectProcedureTurn(out, 2, kFix, -1, outbound, inbound);
    }
    for (const char* direction : {"L", "R"}) {
        SCOPED_TRACE(std::string("arrival along the inbound course: parallel entry, turn ") + direction);
        const int s = direction[0] == 'L' ? 1 : -1;
        const Points out = run(250.0, direction);
        QStringList expected{QStringLiteral("PREV"), QStringLiteral("HOLDR")};
        expected += turnNames(7);
        expected += turnNames(12);
        expected += QStringLiteral("NEXT");
        ASSERT_EQ(test::fixIdsOf(out), expected);
        ASSERT_EQ(out.size(), 3u + 19u);
        expectNumbering(out, 2, 7, 9, 20);
        // The turn after the parallel entry is numbered from base sequence 120, 100 above the fix:
        // its sequences run from 12001 to 12012, after 2001 to 2007. Names and ids start again at
        // PT01 and 9001.
        expectNumbering(out, 9, 12, 9, 120);

        expectLeg(kFix, at(out[2]), 3704, inbound, "PT01: 2 NM along the inbound course");
        // The arc starts at PT01, where the track is still inbound, so its centre is abeam that
        // course; five steps of 45° make 225°.
        const LatLng centre = direct(at(out[2]), 926, inbound + 90 * s);
        for (int k = 1; k <= 5; ++k) {
            expectLeg(centre, at(out[2 + k]), 926, inbound + 90 * s + 180 + s * 45 * k, "225° arc, 45° steps");
        }
        expectLeg(at(out[7]), at(out[8]), 3704, outbound, "PT07: 2 NM along the outbound course");
        // The procedure turn is measured from PT07, the end of the parallel entry, and not from
        // the fix.
        expectProcedureTurn(out, 9, at(out[8]), s, outbound, inbound);
    }
    for (const char* direction : {"L", "R"}) {
        SCOPED_TRACE(std::string("arrival across both courses: teardrop, turn ") + direction);
        const Points out = run(0.0, direction);
        // One point on the offset course, seven on the arc and one inbound make nine.
        ASSERT_EQ(out.size(), 3u + 9u);
        expectNumbering(out, 2, 9, 9, 20);
        // The offset course lies 150° from the inbound course, so the arc sweeps 210° in seven steps.
        const double t = direction[0] == 'L' ? outbound - 30 : outbound + 30;
        expectLeg(kFix, at(out[2]), 3704, t, "PT01: 2 NM on the offset course");
        // For L the offset is about 60, and from there to 270 the short way is 150° anticlockwise,
        // so h is -1. For R it is about 120, and the turn is clockwise.
        const int h = CourseReversalGeometry::angleDifference(t, inbound) > 0 ? 1 : -1;
        EXPECT_EQ(h, direction[0] == 'L' ? -1 : 1) << "the arc turns towards the inbound course the short way";
        const LatLng centre = direct(at(out[2]), 926, t + 90 * h);
        for (int k = 1; k <= 7; ++k) {
            expectLeg(centre, at(out[2 + k]), 926, t + 90 * h + 180 + h * 30 * k, "210° arc, 30° steps");
        }
        expectLeg(at(out[9]), at(out[10]), 1852, inbound, "PT09: 1 NM along the inbound course");
    }
}

TEST(CourseReversalGeometryTest, TeardropWithOffsetNearTheInboundCourseHasEightPoints)
{
    // Outbound 000 turned right gives the offset 030; an inbound course of 020 is 10° from it, so
    // the arc sweeps 190° and stops at 180° in six steps.
    const Points out = CourseReversalGeometry::generateTeardropEntry(kFix, QStringLiteral("R"), 3, 77, 4, 0.0, 20.0);
    // One offset point, six arc points and one inbound point; the generator is called directly
    // here, so the fix is not in the list and numbering starts at index 0.
    ASSERT_EQ(out.size(), 8u);
    expectNumbering(out, 0, 8, 3, 4);
    expectLeg(kFix, at(out[0]), 3704, 30.0, "PT01 on the offset course");
    // From 030 to 020 the short way is to the left, so the centre lies at 30 − 90, and the arc
    // bearings count down.
    const LatLng centre = direct(at(out[0]), 926, 30.0 - 90.0);
    for (int k = 1; k <= 6; ++k) {
        expectLeg(centre, at(out[k]), 926, 30.0 - 90.0 + 180.0 - 30.0 * k, "arc");
    }
    expectLeg(at(out[6]), at(out[7]), 1852, 20.0, "PT08 along the inbound course");
}

TEST(CourseReversalGeometryTest, StoredCoursesServeWhenNoNextLegCanBeDrawn)
{
    // The path terminator is in lower case on purpose: it must be recognised just as HF would be.
    ProcedureWaypoint fix = point(4, 50, "HOLD", kFix, "hf");
    fix.turnDirection = QStringLiteral("L");

    {
        SCOPED_TRACE("last point without a stored outbound course: nothing added");
        ProcedureWaypoint noCourse = fix;
        // An inbound course by itself is not enough; the outbound one is not derived from it.
        noCourse.inboundCourse = 180.0;
        EXPECT_EQ(CourseReversalGeometry::insertProcedureTurnWaypoints({noCourse}), Points{noCourse});
        noCourse.outboundCourse = std::numeric_limits<double>::quiet_NaN();
        // Only the size is compared, because a point holding a value that is not a number does not
        // equal its own copy.
        EXPECT_EQ(CourseReversalGeometry::insertProcedureTurnWaypoints({noCourse}).size(), 1u);
    }
    {
        SCOPED_TRACE("stored outbound course only: the inbound course is its reciprocal");
        ProcedureWaypoint outboundOnly = fix;
        outboundOnly.outboundCourse = 400.0; // read as 040
        // 400 − 360 = 40 for the outbound course, and 40 + 180 = 220 for the inbound one.
        const Points out = CourseReversalGeometry::insertProcedureTurnWaypoints({outboundOnly});
        ASSERT_EQ(out.size(), 13u);
        expectProcedureTurn(out, 1, kFix, 1, 40.0, 220.0);
    }
    {
        SCOPED_TRACE("next point without a position, or on the fix itself: the stored courses");
        ProcedureWaypoint stored = fix;
        stored.outboundCourse = 120.0;
        stored.inboundCourse = 300.0;
        // A next point on top of the fix has no bearing from it, so it must be treated like one
        // without a position, not as a course of 0.
        for (const std::optional<LatLng> nextPosition : {std::optional<LatLng>(), std::optional<LatLng>(kFix)}) {
            const Points out =
                CourseReversalGeometry::insertProcedureTurnWaypoints({stored, point(5, 60, "MAP", nextPosition)});
            ASSERT_EQ(out.size(), 14u);
            expectProcedureTurn(out, 1, kFix, 1, 120.0, 300.0);
        }
    }
    {
        SCOPED_TRACE("a previous point on the fix itself gives no arrival bearing");
        ProcedureWaypoint stored = fix;
        stored.outboundCourse = 120.0;
        const Points out = CourseReversalGeometry::insertProcedureTurnWaypoints({point(3, 40, "SAME", kFix), stored});
        // The courses are 120 and 300. A bearing of 0 would be 60° from the inbound course and
        // choose the parallel entry, giving 2 + 19 = 21 points instead of 14.
        EXPECT_EQ(out.size(), 14u) << "a procedure turn, not an entry from a bearing of 0";
    }
}

TEST(CourseReversalGeometryTest, ListsWithoutAUsableReversalFixComeBackUnchanged)
{
    const LatLng a = direct(kFix, 4000, 45);
    ProcedureWaypoint noPosition = point(2, 20, "NOPOS", std::nullopt, "PI");
    // Each faulty fix has a stored outbound course, so a missing course cannot be the reason why
    // it is passed over: the position or the path terminator must be.
    noPosition.outboundCourse = 90.0;
    ProcedureWaypoint notANumber = point(3, 30, "BAD", LatLng{std::numeric_limits<double>::quiet_NaN(), 1.0}, "HA");
    notANumber.outboundCourse = 90.0;
    ProcedureWaypoint noTerm = point(4, 40, "NOTERM", a);
    noTerm.pathTerm.reset();
    noTerm.outboundCourse = 90.0;
    // IF and CF are ordinary legs, so the two sound points do not start a reversal either.
    const Points input{point(1, 10, "A", kFix, "IF"), noPosition, notANumber, noTerm, point(5, 50, "B", a, "CF")};
    // Compared by name and id: the point whose latitude is not a number never equals itself.
    const Points out = CourseReversalGeometry::insertProcedureTurnWaypoints(input);
    EXPECT_EQ(test::fixIdsOf(out), test::fixIdsOf(input));
    ASSERT_EQ(out.size(), input.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].id, input[i].id);
    }
    EXPECT_TRUE(CourseReversalGeometry::insertProcedureTurnWaypoints({}).empty());
}

TEST(CourseReversalGeometryTest, TurnPointNumbersStopAtTheirLimits)
{
    const LatLng p{10.0, 20.0};
    const ProcedureWaypoint tenth = CourseReversalGeometry::createTurnWaypoint(12, 7, 3, 10, p);
    EXPECT_EQ(tenth.fixId, QStringLiteral("PT10"));
    // 12 × 1000 + 10 and, for the sequence, 3 × 100 + 10; the point number is added after the
    // scaling.
    EXPECT_EQ(tenth.id, 12010);
    EXPECT_EQ(tenth.sequence, 310);
    EXPECT_EQ(tenth.location, p);

    // A tenth of the maximum overflows once multiplied by 1000 or 100. The result has to stop at
    // the limit, since signed overflow is undefined in C++.
    const ProcedureWaypoint huge = CourseReversalGeometry::createTurnWaypoint(
        std::numeric_limits<qint64>::max() / 10, 7, std::numeric_limits<int>::max() / 10, 1, p);
    EXPECT_EQ(huge.id, std::numeric_limits<qint64>::max());
    EXPECT_EQ(huge.sequence, std::numeric_limits<int>::max());
    const ProcedureWaypoint negative =
        CourseReversalGeometry::createTurnWaypoint(std::numeric_limits<qint64>::min() / 10, 7, -30000000, 1, p);
    EXPECT_EQ(negative.id, std::numeric_limits<qint64>::min());
    // -30000000 × 100 is -3,000,000,000, below the smallest int of -2,147,483,648, so the sequence
    // stays at that minimum.
    EXPECT_EQ(negative.sequence, std::numeric_limits<int>::min());
}

} // namespace qm
