#pragma once

#include "core/database/database.h"
#include "core/utils/clock.h"
#include "domain/aircraft/aircraft.h"
#include "domain/aircraft/weight_balance_profile.h"
#include "domain/flight_plan/flight_plan.h"

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

class UserDataDatabase;

// The typed record caches whose create the backend answers with its own id: flight plans
// (`flight_plans_cache`), aircraft (`aircraft_cache`) and weight-and-balance profiles
// (`weight_balance_cache`). A save stores the record as "pending" and queues its operation in one
// transaction; a server list replaces the synced rows; an answer re-keys a record and the
// references to it in other records.
class TypedRecordStore {
public:
    TypedRecordStore(UserDataDatabase& database, Clock& clock);

    QCoro::Task<void> cacheFlightPlans(std::vector<FlightPlan> plans);
    // Stores one plan the backend has just confirmed as "synced"; the other rows keep their state.
    QCoro::Task<void> cacheFlightPlan(FlightPlan plan);
    QCoro::Task<void> saveFlightPlanLocal(FlightPlan plan);
    QCoro::Task<void> saveFlightPlanWithQueuedOp(FlightPlan plan, QString operation, QJsonObject args);
    QCoro::Task<std::vector<FlightPlan>> getCachedFlightPlans();
    QCoro::Task<std::optional<FlightPlan>> getCachedFlightPlanById(QString id);
    QCoro::Task<void> deleteFlightPlanLocal(QString id);
    QCoro::Task<void> deleteFlightPlanWithQueuedOp(QString id);
    // Deletes the row and every queued operation of the plan, in one transaction.
    QCoro::Task<void> deleteFlightPlanAndQueuedOps(QString id);

    QCoro::Task<void> cacheAircraft(std::vector<Aircraft> aircraft);
    QCoro::Task<std::vector<Aircraft>> getCachedAircraft();
    QCoro::Task<void> saveAircraftWithQueuedOp(Aircraft aircraft, QString operation, QJsonObject args);
    QCoro::Task<void> deleteAircraftWithQueuedOp(QString id);

    QCoro::Task<void> cacheWeightBalance(std::vector<WeightBalanceProfile> profiles);
    QCoro::Task<void> saveWeightBalanceLocal(WeightBalanceProfile profile);
    QCoro::Task<void> saveWeightBalanceWithQueuedOp(WeightBalanceProfile profile, QString operation, QJsonObject args);
    QCoro::Task<void> deleteWeightBalanceWithQueuedOp(QString id);
    QCoro::Task<std::optional<WeightBalanceProfile>> getCachedWeightBalanceByAircraftId(QString aircraftId);
    QCoro::Task<void> storeServerWeightBalance(WeightBalanceProfile profile);
    QCoro::Task<void> saveWeightBalanceSynced(WeightBalanceProfile profile);

    // The backend took the record created under `localId` as `serverId` (see UserDataCache).
    QCoro::Task<void> rekeyEntity(QString entityType, QString localId, QString serverId, qint64 processingQueueId);
    QCoro::Task<void> markEntitySynced(QString entityType, QString id, qint64 processingQueueId);

private:
    struct Table {
        QString entityType;
        QString table;
        QString noun;
    };
    // Throws std::invalid_argument for a type without a typed cache.
    static const Table& tableOf(const QString& entityType);

    QCoro::Task<void> cacheList(QString entityType, std::vector<QJsonObject> records);
    QCoro::Task<void> saveWithQueuedOp(QString entityType, QJsonObject record, std::optional<QString> operation, QJsonObject args);
    QCoro::Task<void> deleteWithQueuedOp(QString entityType, QString id, bool queue);
    QCoro::Task<void> storeSynced(QString entityType, QJsonObject record);
    // One record as the backend holds it, other rows untouched. With `supersedeQueue` the queued
    // saves of the record are dropped (the backend just took a newer copy); without it a pending
    // row whose operation is still queued keeps the local change.
    QCoro::Task<void> upsertServerRecord(QString entityType, QJsonObject record, bool supersedeQueue);
    QCoro::Task<std::vector<QJsonObject>> records(QString entityType);

    // Points the records and queued arguments that name localId (a plan's aircraft, a profile's
    // aircraft, an entry's plan, the route being edited) at serverId.
    static void rewriteReferences(Database& db, const QString& entityType, const QString& localId, const QString& serverId);

    UserDataDatabase& m_database;
    Clock& m_clock;
};

} // namespace qm
