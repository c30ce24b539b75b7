/*
 * Builds the simpler calls on top of the virtual ones: three fix the procedure type of a list
 * request, and three await an assembly and return only its points. No query is made here, so an
 * implementation supplies just the virtual methods.
 */
#include "data/procedures/procedure_local_data_source.h"

namespace qm {

QCoro::Task<std::vector<Procedure>> ProcedureLocalDataSource::getApproachesForAirport(QString airportId)
{
    // The parameter is held by value in the coroutine's frame, so it can be moved on.
    co_return co_await getProceduresForAirport(std::move(airportId), ProcedureType::approach);
}

QCoro::Task<std::vector<Procedure>> ProcedureLocalDataSource::getSidsForAirport(QString airportId)
{
    co_return co_await getProceduresForAirport(std::move(airportId), ProcedureType::sid);
}

QCoro::Task<std::vector<Procedure>> ProcedureLocalDataSource::getStarsForAirport(QString airportId)
{
    co_return co_await getProceduresForAirport(std::move(airportId), ProcedureType::star);
}

QCoro::Task<std::vector<ProcedureWaypoint>> ProcedureLocalDataSource::getCompleteApproachWaypoints(QString airportId,
    QString procedureId, std::optional<QString> transitionId, bool includeMissed, bool includeProcedureTurn)
{
    ProcedureAssembly assembly = co_await assembleApproach(std::move(airportId), std::move(procedureId),
        std::move(transitionId), includeMissed, includeProcedureTurn);
    // The notes on missing transitions and unplaced fixes end here with the local assembly. An
    // empty list therefore does not tell an unknown procedure from one whose points could not be
    // placed.
    co_return std::move(assembly.waypoints);
}

QCoro::Task<std::vector<ProcedureWaypoint>> ProcedureLocalDataSource::getCompleteSidStarWaypoints(QString airportId,
    QString procedureId, ProcedureType type, std::optional<QString> transitionId,
    std::optional<QString> runwayTransitionId)
{
    ProcedureAssembly assembly = co_await assembleSidStar(std::move(airportId), std::move(procedureId), type,
        std::move(transitionId), std::move(runwayTransitionId));
    co_return std::move(assembly.waypoints);
}

QCoro::Task<std::vector<ProcedureWaypoint>> ProcedureLocalDataSource::getSidStarRunwayTransitionLegs(QString airportId,
    QString procedureId, ProcedureType type, QString runwayTransitionId)
{
    ProcedureAssembly assembly = co_await assembleRunwayTransition(std::move(airportId), std::move(procedureId), type,
        std::move(runwayTransitionId));
    co_return std::move(assembly.waypoints);
}

} // namespace qm
