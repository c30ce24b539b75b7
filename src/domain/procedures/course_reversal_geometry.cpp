/*
 * Adds drawable course reversals to a list of procedure points. insertProcedureTurnWaypoints
 * copies the points in order and, after each located PI, HM, HA or HF fix with a known outbound
 * course, inserts synthetic points. chooseEntry picks a procedure turn, a parallel entry or a
 * teardrop from the arrival bearing. The generators chain legs and arcs, each starting at the last
 * position, and numbered() turns the positions into waypoints. Distances are in metres and
 * bearings in degrees; a sign of +1 or -1 gives the side of a turn, +1 adding degrees.
 */
#include "domain/procedures/course_reversal_geometry.h"

#include "domain/common/geodesy.h"
#include "domain/navigation/wind_calculations.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qm {

namespace {

double normalized(double degrees)
{
    return WindCalculations::normalize(degrees);
}

// Normalizes the bearing, so callers can pass raw sums such as course + 90 * sign that leave the 0
// to 360 range.
LatLng destination(LatLng start, double meters, double bearing)
{
    return Geodesy::destinationPoint(start, meters, normalized(bearing));
}

bool isFinitePosition(const std::optional<LatLng>& position)
{
    return position && std::isfinite(position->latitude) && std::isfinite(position->longitude);
}

// Drops NaN and infinite courses here, since they would otherwise spread into every generated
// position.
std::optional<double> finiteCourse(const std::optional<double>& course)
{
    if (course && std::isfinite(*course)) {
        return normalized(*course);
    }
    return std::nullopt;
}

// The position is checked first because the caller dereferences fix.location once this returns
// true. The code is compared in upper case, so "hm" counts too.
bool isCourseReversalFix(const ProcedureWaypoint& point)
{
    if (!isFinitePosition(point.location)) {
        return false;
    }
    const QString term = point.pathTerm.value_or(QString()).toUpper();
    return term == QLatin1String("PI") || term == QLatin1String("HM") || term == QLatin1String("HA")
        || term == QLatin1String("HF");
}

// The bearing from one stored point to another, or none when either has no usable position or
// both stand on the same spot (a bearing between coincident points points nowhere).
std::optional<double> bearingBetween(const ProcedureWaypoint& from, const ProcedureWaypoint& to)
{
    if (!isFinitePosition(from.location) || !isFinitePosition(to.location) || *from.location == *to.location) {
        return std::nullopt;
    }
    return normalized(Geodesy::initialBearing(*from.location, *to.location));
}

// Computes base * factor + addend, pinned to the type's limit on overflow, where signed arithmetic
// would be undefined. As int, 21474836 * 100 + 47 just fits, while + 48 overflows and gives the
// maximum. The sign of base picks the limit.
template <typename T>
T saturatingScaleAdd(T base, T factor, T addend)
{
    T scaled {};
    T result {};
    if (__builtin_mul_overflow(base, factor, &scaled) || __builtin_add_overflow(scaled, addend, &result)) {
        return base < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    }
    return result;
}

// Numbers positions 1, 2, … in order as synthetic points of one base.
std::vector<ProcedureWaypoint> numbered(const std::vector<LatLng>& positions, qint64 baseId, qint64 baseProcedureDbId,
    int baseSequence)
{
    std::vector<ProcedureWaypoint> points;
    points.reserve(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        points.push_back(CourseReversalGeometry::createTurnWaypoint(baseId, baseProcedureDbId, baseSequence,
            static_cast<int>(i) + 1, positions[i]));
    }
    return points;
}

// A straight leg from `from` on `course`, then a turn to the side of `sign` around a centre one
// turn radius abeam the leg's end: the leg's end, then the arc points at the centre's bearing
// back to the leg's end plus sign·k for k = step, 2·step, … up to and including sweepLimit.
void appendLegAndTurn(std::vector<LatLng>& positions, LatLng from, double legMeters, double course, int sign, int step,
    double sweepLimit)
{
    const LatLng legEnd = destination(from, legMeters, course);
    positions.push_back(legEnd);
    // For course 0 and sign +1 the centre lies at bearing 90 from the leg's end, so the arc starts
    // at bearing 270 from the centre. k = 15 gives 285, which bends the path clockwise; sign -1
    // mirrors it.
    const LatLng centre = destination(legEnd, CourseReversalGeometry::turnRadiusMeters, course + 90 * sign);
    const double startBearing = course + 90 * sign + 180;
    // step must be positive or the loop would not end. Step 15 with limit 45 adds three points,
    // the last one exactly on the limit.
    for (int k = step; k <= sweepLimit; k += step) {
        positions.push_back(destination(centre, CourseReversalGeometry::turnRadiusMeters, startBearing + sign * k));
    }
}

} // namespace

// "L" in either case gives +1; any other text, or no direction at all, gives -1.
int CourseReversalGeometry::turnSign(const std::optional<QString>& turnDirection)
{
    return turnDirection && turnDirection->toUpper() == QLatin1String("L") ? 1 : -1;
}

// The signed turn from a to b, from -180 to 180. For 350 and 10 the raw -340 becomes 20. One
// correction is enough because both bearings are normalized first.
double CourseReversalGeometry::angleDifference(double a, double b)
{
    double difference = normalized(b) - normalized(a);
    if (difference > 180.0) {
        difference -= 360.0;
    }
    if (difference < -180.0) {
        difference += 360.0;
    }
    return difference;
}

// Base id 42 and sequence 30 with n = 3 give id 42003, sequence 3003 and fix "PT03". The path term
// TF is not one that isCourseReversalFix accepts, so a synthetic point does not start a reversal
// of its own.
ProcedureWaypoint CourseReversalGeometry::createTurnWaypoint(qint64 baseId, qint64 baseProcedureDbId, int baseSequence,
    int n, LatLng position)
{
    ProcedureWaypoint point;
    point.id = saturatingScaleAdd<qint64>(baseId, 1000, n);
    point.procedureDbId = baseProcedureDbId;
    point.sequence = saturatingScaleAdd<int>(baseSequence, 100, n);
    point.fixId = QStringLiteral("PT%1").arg(n, 2, 10, QLatin1Char('0'));
    point.location = position;
    point.pathTerm = QStringLiteral("TF");
    point.altitudeDesc = AltitudeDescriptor::none;
    return point;
}

std::vector<ProcedureWaypoint> CourseReversalGeometry::generateProcedureTurnGeometry(LatLng start,
    const std::optional<QString>& turnDirection, qint64 baseId, qint64 baseProcedureDbId, int baseSequence,
    double outbound, double inbound)
{
    const int s = turnSign(turnDirection);
    const double d = normalized(outbound);
    const double e = normalized(inbound);
    std::vector<LatLng> positions;
    positions.reserve(12);

    // Out 3 NM, a 45° turn off the outbound course, 1 NM on, then the 180° turn back.
    appendLegAndTurn(positions, start, threeNmMeters, d, s, 15, 45);
    // The first arc swept 45°, so this leg leaves on the course the path already has there and no
    // corner appears. With outbound 90 and s = +1 it runs on 135, and the half circle then brings
    // the path round to 315.
    appendLegAndTurn(positions, positions.back(), oneNmMeters, normalized(d + 45 * s), s, 30, 180);
    // The last of twelve positions: four from the first leg and arc, seven from the second, and
    // this short step along the inbound course.
    positions.push_back(destination(positions.back(), turnRadiusMeters, e));

    // Listed from the inbound end, so PT01 is the point nearest the return to the fix.
    std::reverse(positions.begin(), positions.end());
    return numbered(positions, baseId, baseProcedureDbId, baseSequence);
}

std::vector<ProcedureWaypoint> CourseReversalGeometry::generateParallelEntry(LatLng fix,
    const std::optional<QString>& turnDirection, qint64 baseId, qint64 baseProcedureDbId, int baseSequence,
    double outbound, double inbound)
{
    const int s = turnSign(turnDirection);
    const double d = normalized(outbound);
    const double e = normalized(inbound);
    std::vector<LatLng> positions;
    positions.reserve(7);

    // Flies from the fix along the inbound course, then sweeps 225° in steps of 45°: the leg's end
    // and five arc points.
    appendLegAndTurn(positions, fix, twoNmMeters, e, s, 45, 225);
    // The seventh position. It is both the end of this part and the starting point of the
    // procedure turn appended below.
    const LatLng q7 = destination(positions.back(), twoNmMeters, d);
    positions.push_back(q7);

    std::vector<ProcedureWaypoint> points = numbered(positions, baseId, baseProcedureDbId, baseSequence);
    // The offset is added before createTurnWaypoint multiplies by 100. With base 20 the first
    // seven points get sequences 2001 to 2007, and the turn's points count from (20 + offset) *
    // 100 + 1.
    const int innerSequence = saturatingScaleAdd<int>(baseSequence, 1, parallelInnerSequenceOffset);
    const std::vector<ProcedureWaypoint> turn =
        generateProcedureTurnGeometry(q7, turnDirection, baseId, baseProcedureDbId, innerSequence, d, e);
    points.insert(points.end(), turn.begin(), turn.end());
    return points;
}

std::vector<ProcedureWaypoint> CourseReversalGeometry::generateTeardropEntry(LatLng fix,
    const std::optional<QString>& turnDirection, qint64 baseId, qint64 baseProcedureDbId, int baseSequence,
    double outbound, double inbound)
{
    const double d = normalized(outbound);
    const double e = normalized(inbound);
    // The outbound leg is offset by 30° against the turn sign: outbound 90 gives 60 for "L" and
    // 120 otherwise.
    const double t = normalized(turnSign(turnDirection) > 0 ? d - 30 : d + 30);
    std::vector<LatLng> positions;
    positions.reserve(9);

    // The turn back onto the inbound course takes the short way, whatever the turn direction.
    const double delta = angleDifference(t, e);
    const int h = delta > 0 ? 1 : -1;
    // With outbound 90, inbound 270 and "L", t is 60 and delta is -150, so h is -1. The sum of 330
    // is cut to 210, giving seven arc points; with the leg's end and the final step that makes
    // nine positions.
    appendLegAndTurn(positions, fix, twoNmMeters, t, h, 30, std::clamp(std::abs(delta) + 180.0, 30.0, 210.0));
    positions.push_back(destination(positions.back(), oneNmMeters, e));
    return numbered(positions, baseId, baseProcedureDbId, baseSequence);
}

// Both limits are inclusive, and outbound is tested first, so it wins if a bearing is within the
// threshold of both courses. Without an arrival bearing the plain procedure turn is used.
CourseReversalEntry CourseReversalGeometry::chooseEntry(std::optional<double> arrivalBearing, double outbound,
    double inbound)
{
    if (!arrivalBearing) {
        return CourseReversalEntry::procedureTurn;
    }
    if (std::abs(angleDifference(*arrivalBearing, outbound)) <= entryThresholdDegrees) {
        return CourseReversalEntry::procedureTurn;
    }
    if (std::abs(angleDifference(*arrivalBearing, inbound)) <= entryThresholdDegrees) {
        return CourseReversalEntry::parallel;
    }
    return CourseReversalEntry::teardrop;
}

std::vector<ProcedureWaypoint> CourseReversalGeometry::generateProcedureTurnWithEntry(LatLng fix,
    const std::optional<QString>& turnDirection, std::optional<double> arrivalBearing, qint64 baseId,
    qint64 baseProcedureDbId, int baseSequence, double outbound, double inbound)
{
    switch (chooseEntry(arrivalBearing, outbound, inbound)) {
    case CourseReversalEntry::parallel:
        return generateParallelEntry(fix, turnDirection, baseId, baseProcedureDbId, baseSequence, outbound, inbound);
    case CourseReversalEntry::teardrop:
        return generateTeardropEntry(fix, turnDirection, baseId, baseProcedureDbId, baseSequence, outbound, inbound);
    // Leaves the switch for the shared return below, which also gives the function a result on
    // every path.
    case CourseReversalEntry::procedureTurn: break;
    }
    return generateProcedureTurnGeometry(fix, turnDirection, baseId, baseProcedureDbId, baseSequence, outbound, inbound);
}

std::vector<ProcedureWaypoint> CourseReversalGeometry::insertProcedureTurnWaypoints(
    const std::vector<ProcedureWaypoint>& points)
{
    std::vector<ProcedureWaypoint> result;
    result.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ProcedureWaypoint& fix = points[i];
        result.push_back(fix);
        if (!isCourseReversalFix(fix)) {
            continue;
        }
        // The leg after the fix defines the inbound course when it can be drawn; the stored
        // courses serve when there is no such leg.
        std::optional<double> inbound;
        std::optional<double> outbound;
        // With a bearing of 270 to the next point, inbound is 270 and outbound 90, and the stored
        // courses are ignored. The index check comes first because the last point has no
        // successor.
        if (const auto toNext = i + 1 < points.size() ? bearingBetween(fix, points[i + 1]) : std::nullopt) {
            inbound = *toNext;
            outbound = normalized(*toNext + 180.0);
        } else {
            inbound = finiteCourse(fix.inboundCourse);
            outbound = finiteCourse(fix.outboundCourse);
        }
        // A stored inbound course alone is not enough: the fix stays in the list without a
        // reversal. A missing inbound course, by contrast, is taken below as the opposite of
        // outbound.
        if (!outbound) {
            continue;
        }
        // Measured from the stored points rather than from result, whose last entries may be
        // synthetic points of an earlier reversal. The first point has no arrival and so gets the
        // plain procedure turn.
        const std::optional<double> arrival = i > 0 ? bearingBetween(points[i - 1], fix) : std::nullopt;
        if (!inbound) {
            inbound = normalized(*outbound + 180.0);
        }
        const std::vector<ProcedureWaypoint> reversal = generateProcedureTurnWithEntry(*fix.location,
            fix.turnDirection, arrival, fix.id, fix.procedureDbId, fix.sequence, *outbound, *inbound);
        // Goes directly behind the fix and ahead of the next stored point, which keeps the list in
        // the order it is drawn.
        result.insert(result.end(), reversal.begin(), reversal.end());
    }
    return result;
}

} // namespace qm
