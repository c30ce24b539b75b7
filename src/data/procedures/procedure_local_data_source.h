#pragma once

#include "domain/procedures/procedure.h"
#include "domain/procedures/procedure_assembly.h"
#include "domain/procedures/procedure_waypoint.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qm {

// The instrument procedures of the aviation database: the lists for the procedure picker and the
// ordered, placed leg points of one chosen procedure. Database errors and malformed rows reach
// the awaiting caller as exceptions.
class ProcedureLocalDataSource {
public:
    virtual ~ProcedureLocalDataSource() = default;

    // Every segment row of the airport's procedures of that type (common and transitions).
    virtual QCoro::Task<std::vector<Procedure>> getProceduresForAirport(QString airportId, ProcedureType type) = 0;
    virtual QCoro::Task<bool> hasProcedureData() = 0;

    // The approach's leg points with what could not be found. Without includeMissed the list ends
    // at the missed-approach point; includeProcedureTurn adds the course-reversal points.
    virtual QCoro::Task<ProcedureAssembly> assembleApproach(QString airportId, QString procedureId,
        std::optional<QString> transitionId, bool includeMissed, bool includeProcedureTurn) = 0;
    // A SID from its runway transition through the common route to the enroute transition, a STAR
    // the reverse, with what could not be found.
    virtual QCoro::Task<ProcedureAssembly> assembleSidStar(QString airportId, QString procedureId, ProcedureType type,
        std::optional<QString> transitionId, std::optional<QString> runwayTransitionId) = 0;
    // The placed points of one runway transition, with what could not be found.
    virtual QCoro::Task<ProcedureAssembly> assembleRunwayTransition(QString airportId, QString procedureId,
        ProcedureType type, QString runwayTransitionId) = 0;

    QCoro::Task<std::vector<Procedure>> getApproachesForAirport(QString airportId);
    QCoro::Task<std::vector<Procedure>> getSidsForAirport(QString airportId);
    QCoro::Task<std::vector<Procedure>> getStarsForAirport(QString airportId);

    // The leg points alone, for callers that do not report gaps.
    QCoro::Task<std::vector<ProcedureWaypoint>> getCompleteApproachWaypoints(QString airportId, QString procedureId,
        std::optional<QString> transitionId, bool includeMissed, bool includeProcedureTurn = false);
    QCoro::Task<std::vector<ProcedureWaypoint>> getCompleteSidStarWaypoints(QString airportId, QString procedureId,
        ProcedureType type, std::optional<QString> transitionId, std::optional<QString> runwayTransitionId = std::nullopt);
    QCoro::Task<std::vector<ProcedureWaypoint>> getSidStarRunwayTransitionLegs(QString airportId, QString procedureId,
        ProcedureType type, QString runwayTransitionId);
};

} // namespace qm
