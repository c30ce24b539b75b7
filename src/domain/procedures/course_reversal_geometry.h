#pragma once

#include "core/utils/lat_lng.h"
#include "domain/procedures/procedure_waypoint.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// How the aircraft joins a course reversal, chosen from the direction it arrives from.
enum class CourseReversalEntry { procedureTurn, parallel, teardrop };

// Synthetic leg points that trace a procedure turn or a hold entry, so the route line and the
// route itself follow a course reversal that the database stores only as a fix and its courses.
// Pure geometry on the WGS-84 ellipsoid: no I/O, safe on any thread. Angles are degrees true,
// distances metres.
class CourseReversalGeometry {
public:
    static constexpr double turnRadiusMeters = 926.0; // 0.5 NM
    static constexpr double oneNmMeters = 1852.0;
    static constexpr double twoNmMeters = 3704.0;
    static constexpr double threeNmMeters = 5556.0;
    // An arrival within this many degrees of a course counts as along it (the limit included).
    static constexpr double entryThresholdDegrees = 70.0;
    // A parallel entry numbers its inner procedure turn from a base sequence raised by this.
    static constexpr int parallelInnerSequenceOffset = 100;

    // The input with the points of a course reversal inserted right after every fix whose path
    // terminator is "PI", "HM", "HA" or "HF" (any case) and that has a position. The input is not
    // changed; a list without such a fix comes back equal to it.
    static std::vector<ProcedureWaypoint> insertProcedureTurnWaypoints(const std::vector<ProcedureWaypoint>& points);

    // The entry for an arrival bearing: none, or within the threshold of the outbound course,
    // gives a procedure turn; else within it of the inbound course a parallel entry; else a
    // teardrop.
    static CourseReversalEntry chooseEntry(std::optional<double> arrivalBearing, double outbound, double inbound);

    // The points of the entry chooseEntry picks.
    static std::vector<ProcedureWaypoint> generateProcedureTurnWithEntry(LatLng fix,
        const std::optional<QString>& turnDirection, std::optional<double> arrivalBearing, qint64 baseId,
        qint64 baseProcedureDbId, int baseSequence, double outbound, double inbound);

    // Twelve points PT01 … PT12 from start: PT12 lies 3 NM along the outbound course, PT01 0.5 NM
    // along the inbound course from the end of the 180° turn back.
    static std::vector<ProcedureWaypoint> generateProcedureTurnGeometry(LatLng start,
        const std::optional<QString>& turnDirection, qint64 baseId, qint64 baseProcedureDbId, int baseSequence,
        double outbound, double inbound);

    // Nineteen points: seven of the parallel leg and its turn (PT01 … PT07), then a procedure
    // turn from their end (PT01 … PT12 again, sequences from the base sequence raised by 100).
    static std::vector<ProcedureWaypoint> generateParallelEntry(LatLng fix, const std::optional<QString>& turnDirection,
        qint64 baseId, qint64 baseProcedureDbId, int baseSequence, double outbound, double inbound);

    // Eight or nine points: 2 NM out on a course 30° off the outbound course, an arc towards the
    // inbound course the short way, and 1 NM along the inbound course.
    static std::vector<ProcedureWaypoint> generateTeardropEntry(LatLng fix, const std::optional<QString>& turnDirection,
        qint64 baseId, qint64 baseProcedureDbId, int baseSequence, double outbound, double inbound);

    // One synthetic point: id base id × 1000 + n, sequence base sequence × 100 + n, fix "PT"
    // and n in at least two digits, path terminator "TF", no altitude. Ids and sequences that
    // would overflow their type stop at its limit.
    static ProcedureWaypoint createTurnWaypoint(qint64 baseId, qint64 baseProcedureDbId, int baseSequence, int n,
        LatLng position);

    // b − a brought into [−180, 180]: positive when b lies clockwise of a.
    static double angleDifference(double a, double b);

    // +1 for the turn direction "L" in any case, −1 for anything else or none.
    static int turnSign(const std::optional<QString>& turnDirection);
};

} // namespace qm
