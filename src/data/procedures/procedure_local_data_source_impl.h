#pragma once

#include "data/procedures/procedure_local_data_source.h"

namespace qm {

class DatabaseHelper;

// Procedures read through DatabaseHelper's connection, asked for afresh by every call so that a
// database replaced by a download is seen at once. Holds nothing between calls: build one where
// it is used, and keep it alive until its calls are answered.
class ProcedureLocalDataSourceImpl : public ProcedureLocalDataSource {
public:
    explicit ProcedureLocalDataSourceImpl(DatabaseHelper& databaseHelper);

    QCoro::Task<std::vector<Procedure>> getProceduresForAirport(QString airportId, ProcedureType type) override;
    QCoro::Task<bool> hasProcedureData() override;
    QCoro::Task<ProcedureAssembly> assembleApproach(QString airportId, QString procedureId,
        std::optional<QString> transitionId, bool includeMissed, bool includeProcedureTurn) override;
    QCoro::Task<ProcedureAssembly> assembleSidStar(QString airportId, QString procedureId, ProcedureType type,
        std::optional<QString> transitionId, std::optional<QString> runwayTransitionId) override;
    QCoro::Task<ProcedureAssembly> assembleRunwayTransition(QString airportId, QString procedureId, ProcedureType type,
        QString runwayTransitionId) override;

private:
    DatabaseHelper& m_databaseHelper;
};

} // namespace qm
