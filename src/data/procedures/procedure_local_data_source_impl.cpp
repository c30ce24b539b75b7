/*
 * Answers each call in two steps: it awaits the database from DatabaseHelper, then runs a
 * ProcedureAssembler on it without suspending again. The assembler is a temporary, so its table
 * probes are made anew for each call and cannot outlive a change of database. The assemble methods
 * also pass their result to logGaps, which only reads it, so the caller receives the same gaps
 * that were logged.
 */
#include "data/procedures/procedure_local_data_source_impl.h"

#include "core/log/app_logger.h"
#include "data/aviation/database_helper.h"
#include "data/procedures/procedure_assembler.h"

#include <QStringList>

namespace qm {

namespace {

// One line naming what a partial procedure lacks, so a gap in a route can be traced.
void logGaps(const ProcedureAssembly& assembly, const QString& airportId, const QString& procedureId)
{
    if (assembly.isComplete()) {
        return;
    }
    QStringList gaps;
    if (!assembly.procedureFound) {
        gaps.append(QStringLiteral("procedure not found"));
    }
    if (!assembly.missingTransitions.isEmpty()) {
        gaps.append(QStringLiteral("no transition ") + assembly.missingTransitions.join(QStringLiteral(", ")));
    }
    if (!assembly.unresolvedFixIds.isEmpty()) {
        gaps.append(QStringLiteral("no position for ") + assembly.unresolvedFixIds.join(QStringLiteral(", ")));
    }
    // The ids arrive as the caller wrote them and are put into the form the queries use. One
    // missing transition and two unplaced fixes read like "KSFO I28L: no transition ABC; no
    // position for DEF, GHI".
    AppLogger::debug(QStringLiteral("ProcedureLocalDataSourceImpl"),
        QStringLiteral("%1 %2: %3")
            .arg(ProcedureAssembler::normalizeAirportId(airportId), procedureId.toUpper(), gaps.join(QStringLiteral("; "))));
}

} // namespace

ProcedureLocalDataSourceImpl::ProcedureLocalDataSourceImpl(DatabaseHelper& databaseHelper)
    : m_databaseHelper(databaseHelper)
{
}

QCoro::Task<std::vector<Procedure>> ProcedureLocalDataSourceImpl::getProceduresForAirport(QString airportId,
    ProcedureType type)
{
    Database* db = co_await m_databaseHelper.database();
    co_return ProcedureAssembler(*db).proceduresForAirport(airportId, type);
}

QCoro::Task<bool> ProcedureLocalDataSourceImpl::hasProcedureData()
{
    Database* db = co_await m_databaseHelper.database();
    co_return ProcedureAssembler(*db).hasProcedureData();
}

QCoro::Task<ProcedureAssembly> ProcedureLocalDataSourceImpl::assembleApproach(QString airportId, QString procedureId,
    std::optional<QString> transitionId, bool includeMissed, bool includeProcedureTurn)
{
    Database* db = co_await m_databaseHelper.database();
    // The ids are not moved into the call because logGaps reads them afterwards. As by-value
    // parameters they also survive the suspension above, where references to a caller's
    // temporaries might not.
    ProcedureAssembly assembly = ProcedureAssembler(*db).assembleApproach(
        airportId, procedureId, transitionId, includeMissed, includeProcedureTurn);
    logGaps(assembly, airportId, procedureId);
    co_return assembly;
}

QCoro::Task<ProcedureAssembly> ProcedureLocalDataSourceImpl::assembleSidStar(QString airportId, QString procedureId,
    ProcedureType type, std::optional<QString> transitionId, std::optional<QString> runwayTransitionId)
{
    Database* db = co_await m_databaseHelper.database();
    ProcedureAssembly assembly =
        ProcedureAssembler(*db).assembleSidStar(airportId, procedureId, type, transitionId, runwayTransitionId);
    logGaps(assembly, airportId, procedureId);
    co_return assembly;
}

QCoro::Task<ProcedureAssembly> ProcedureLocalDataSourceImpl::assembleRunwayTransition(QString airportId,
    QString procedureId, ProcedureType type, QString runwayTransitionId)
{
    Database* db = co_await m_databaseHelper.database();
    ProcedureAssembly assembly =
        ProcedureAssembler(*db).assembleRunwayTransition(airportId, procedureId, type, runwayTransitionId);
    logGaps(assembly, airportId, procedureId);
    co_return assembly;
}

} // namespace qm
