#pragma once

#include "core/utils/lat_lng.h"
#include "domain/procedures/procedure.h"
#include "domain/procedures/procedure_assembly.h"
#include "domain/procedures/procedure_waypoint.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

class Database;

// Reads instrument procedures from one connection to the aviation database and assembles the
// ordered leg points of a chosen procedure, placing each point from its own row or, failing that,
// from the runway, navaid, fix and other procedure tables in that order. It keeps only its table
// probes, so build one per operation. Missing tables give empty answers; SQL errors
// (DatabaseError) and malformed rows (RowTypeError) reach the caller.
class ProcedureAssembler {
public:
    explicit ProcedureAssembler(Database& db) : m_db(db) {}

    // Upper-cased and trimmed; a three-character identifier not starting with "K" gets one in
    // front (sfo → KSFO; K1O and PHNL stay).
    static QString normalizeAirportId(const QString& airportId);
    // The normalised identifier without a leading "K" (KSFO → SFO): the key of the runways table.
    static QString runwayAirportId(const QString& normalizedAirportId);

    // Every segment row of the airport's procedures of that type, by procedure and transition.
    std::vector<Procedure> proceduresForAirport(const QString& airportId, ProcedureType type);
    bool hasProcedureData();

    // Transition, then the final segments by sequence, then (when asked) the missed approach;
    // without it the list ends at the missed-approach point. Course-reversal points are inserted
    // when includeProcedureTurn is set.
    ProcedureAssembly assembleApproach(const QString& airportId, const QString& procedureId,
        const std::optional<QString>& transitionId, bool includeMissed, bool includeProcedureTurn);
    // A SID runs runway transition → common route → enroute transition, a STAR the reverse.
    ProcedureAssembly assembleSidStar(const QString& airportId, const QString& procedureId, ProcedureType type,
        const std::optional<QString>& transitionId, const std::optional<QString>& runwayTransitionId);
    // The placed points of one transition, duplicates kept.
    ProcedureAssembly assembleRunwayTransition(const QString& airportId, const QString& procedureId, ProcedureType type,
        const QString& runwayTransitionId);

    // Runway end (for identifiers "RW…"), navaid, fix, then the same fix in any procedure.
    std::optional<LatLng> lookupWaypointCoordinates(const QString& fixId, const QString& runwayAirportId);

private:
    bool hasProcedureTables();
    std::vector<ProcedureWaypoint> segmentPoints(qint64 procedureRowId);
    std::vector<ProcedureWaypoint> pointsOfRows(const std::vector<qint64>& procedureRowIds);
    std::vector<qint64> transitionRowIds(const QString& airportId, const QString& procedureId, ProcedureType type,
        const QString& transitionId);
    std::vector<qint64> commonRouteRowIds(const QString& airportId, const QString& procedureId, ProcedureType type);
    // Points with a position as they are; others placed by lookup or left out (and named in
    // assembly.unresolvedFixIds). A fix-less missed-approach point is kept without a position
    // when keepFixlessMissedPoint is set.
    std::vector<ProcedureWaypoint> resolvePositions(const std::vector<ProcedureWaypoint>& points,
        const QString& runwayAirportId, bool keepFixlessMissedPoint, ProcedureAssembly& assembly);

    std::optional<LatLng> runwayCoordinates(const QString& runwayAirportId, const QString& designator);
    std::optional<LatLng> coordinatesById(const QString& table, const QString& id);
    std::optional<LatLng> coordinatesFromOtherProcedures(const QString& fixId);

    // Whether table exists with latitude and longitude columns; asked once per assembler.
    bool hasPositions(const QString& table, std::optional<bool>& probe);

    Database& m_db;
    std::optional<bool> m_hasRunwayEnds;
    std::optional<bool> m_hasNavaids;
    std::optional<bool> m_hasFixes;
    std::optional<bool> m_hasStoredPositions;
};

} // namespace qm
