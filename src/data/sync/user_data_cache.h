#pragma once

#include "core/database/database.h"
#include "core/utils/clock.h"
#include "data/sync/fuel_correction_store.h"
#include "data/sync/logbook_store.h"
#include "data/sync/sync_operation.h"
#include "data/sync/user_data_database.h"
#include "data/sync/user_data_schema.h"
#include "domain/aircraft/aircraft.h"
#include "domain/flight_plan/flight_plan.h"
#include "domain/logbook/logbook_entry.h"
#include "domain/aircraft/weight_balance_profile.h"

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

class ClientRecordStore;
class CurrentRouteStore;
class SyncQueueStore;
class TypedRecordStore;

// The pilot's local store of their own records in "user_data.db": flight plans, aircraft,
// weight-and-balance profiles, logbook entries, scratchpad pads, user waypoints, fuel-price
// reports, the route being edited, and the queue of changes still to be sent to the backend.
//
// Every record row and queue row belongs to the pilot who was signed in when it was written
// (`owner_id`). Reads and writes act on the rows of the signed-in pilot only, so another pilot
// signing in on the same machine never sees or sends them; their unsynced rows stay in the file
// until their owner signs in again. Rows written before ownership was recorded are taken by the
// first pilot who signs in afterwards.
//
// Each record write that has a queued operation stores the record and the operation in one
// transaction, so a pass never sees one without the other. The connection is opened on first use
// and never closed. All calls come from the UI thread.
//
// The cache is the one entry point over the stores of the file, each of which it delegates to:
// UserDataDatabase (the connection, the schema and whose rows), SyncQueueStore, TypedRecordStore
// (flight plans, aircraft, weight-and-balance profiles), ClientRecordStore (pads, user
// waypoints), CurrentRouteStore, LogbookStore and FuelCorrectionStore.
class UserDataCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kSchemaVersion = UserDataSchema::kVersion;
    static constexpr int kLogbookBatchSize = LogbookStore::kBatchSize;
    static inline const QString kFileName = QStringLiteral("user_data.db");

    // A cache over "user_data.db" in `directory` (created with its parents when missing).
    // Creating it does not open the file.
    explicit UserDataCache(QString directory, Clock& clock, QObject* parent = nullptr);
    ~UserDataCache() override;

    QString databasePath() const;

    // The signed-in pilot whose rows the operations read and write; none after sign-out. Record
    // and queue operations throw NoSignedInUserError while nobody is signed in.
    void setCurrentUser(const std::optional<QString>& userId);
    const std::optional<QString>& currentUser() const { return m_database->currentUser(); }

    // The open connection. The first access opens (creates or upgrades) the file; accesses made
    // while that runs share it. A failure reaches the caller and the next access tries again.
    QCoro::Task<Database*> database();

    // --- Flight plans ---

    // Replaces the synced rows with the server's list. A pending row is kept while an operation
    // for it is still queued, also when the list holds its id; a plan whose delete is queued is not
    // brought back.
    QCoro::Task<void> cacheFlightPlans(std::vector<FlightPlan> plans);
    // Stores one plan the backend has just confirmed as "synced"; every other row keeps its state.
    QCoro::Task<void> cacheFlightPlan(FlightPlan plan);
    // Stores the plan as "pending" without queueing; prefer saveFlightPlanWithQueuedOp.
    QCoro::Task<void> saveFlightPlanLocal(FlightPlan plan);
    // Stores the plan as "pending" and queues `operation` ("create" or "update") with the backend
    // arguments, in one transaction.
    QCoro::Task<void> saveFlightPlanWithQueuedOp(FlightPlan plan, QString operation, QJsonObject args);
    QCoro::Task<std::vector<FlightPlan>> getCachedFlightPlans();
    QCoro::Task<std::optional<FlightPlan>> getCachedFlightPlanById(QString id);
    // Deletes the row without queueing; prefer deleteFlightPlanWithQueuedOp.
    QCoro::Task<void> deleteFlightPlanLocal(QString id);
    // Deletes the row and queues its "delete", in one transaction.
    QCoro::Task<void> deleteFlightPlanWithQueuedOp(QString id);
    // Deletes the row and every queued operation of the plan in one transaction: for a plan made
    // on this machine that the backend has never seen, so sync does not create it afterwards.
    QCoro::Task<void> deleteFlightPlanAndQueuedOps(QString id);

    // --- Aircraft ---

    QCoro::Task<void> cacheAircraft(std::vector<Aircraft> aircraft);
    QCoro::Task<std::vector<Aircraft>> getCachedAircraft();
    QCoro::Task<void> saveAircraftWithQueuedOp(Aircraft aircraft, QString operation, QJsonObject args);
    QCoro::Task<void> deleteAircraftWithQueuedOp(QString id);

    // --- Weight-and-balance profiles ---

    QCoro::Task<void> cacheWeightBalance(std::vector<WeightBalanceProfile> profiles);
    QCoro::Task<void> saveWeightBalanceLocal(WeightBalanceProfile profile);
    QCoro::Task<void> saveWeightBalanceWithQueuedOp(WeightBalanceProfile profile, QString operation, QJsonObject args);
    QCoro::Task<void> deleteWeightBalanceWithQueuedOp(QString id);
    // The backend's copy of one profile as a synced row; other profiles stay. A pending row whose
    // operation is still queued keeps the local change.
    QCoro::Task<void> storeServerWeightBalance(WeightBalanceProfile profile);
    // The backend has just stored this profile: the row is "synced" and the profile's queued
    // saves, older than what the backend now holds, are dropped.
    QCoro::Task<void> saveWeightBalanceSynced(WeightBalanceProfile profile);
    // The first profile in table order whose "aircraftId" equals the id, pending ones included.
    QCoro::Task<std::optional<WeightBalanceProfile>> getCachedWeightBalanceByAircraftId(QString aircraftId);

    // --- The route being edited (errors are logged, never passed on) ---

    QCoro::Task<void> saveCurrentRoute(QJsonObject route);
    QCoro::Task<std::optional<QJsonObject>> getCachedCurrentRoute();
    QCoro::Task<void> clearCurrentRoute();

    // --- Scratchpad pads and user waypoints (rows: id, convex_id, data_json, sync_state,
    // updated_at, synced_at) ---

    QCoro::Task<void> saveScratchpadWithQueuedOp(QString id, QString dataJson);
    QCoro::Task<void> tombstoneScratchpad(QString id);
    QCoro::Task<std::optional<Row>> getScratchpadRow(QString id);
    QCoro::Task<std::vector<Row>> getScratchpadRows();
    QCoro::Task<void> mergeScratchpadsFromServer(std::vector<QJsonObject> records);

    QCoro::Task<void> saveUserWaypointWithQueuedOp(QString id, QString dataJson);
    QCoro::Task<void> tombstoneUserWaypoint(QString id);
    QCoro::Task<std::optional<Row>> getUserWaypointRow(QString id);
    QCoro::Task<std::vector<Row>> getUserWaypointRows();
    QCoro::Task<void> mergeUserWaypointsFromServer(std::vector<QJsonObject> records);

    // --- Fuel-price reports (rows: the columns of fuel_price_corrections_cache) ---

    using FuelCorrectionReport = qm::FuelCorrectionReport;
    // Stores the pilot's report as "pending_local" without queueing; prefer
    // insertPendingCorrectionWithQueuedOp.
    QCoro::Task<void> insertPendingCorrection(FuelCorrectionReport report);
    // Stores the report and queues its "create" with the submit arguments, in one transaction.
    QCoro::Task<void> insertPendingCorrectionWithQueuedOp(FuelCorrectionReport report, QJsonObject submitArgs);
    QCoro::Task<void> upsertAcceptedCorrections(std::vector<QJsonObject> records);
    QCoro::Task<void> replaceAcceptedForAirport(QString airportId, std::vector<QJsonObject> records);
    QCoro::Task<std::vector<Row>> getCorrectionsForAirport(QString airportId);
    QCoro::Task<std::vector<Row>> getAllCorrections();
    QCoro::Task<void> purgeCorrectionsUpTo(qint64 timeMs);

    // --- The queue ---

    // Replaces the queued row of the same entity type, id and operation with a new one at the end
    // of the order, in one transaction.
    QCoro::Task<void> queueSync(QString entityType, QString entityId, QString operation,
                                std::optional<QJsonObject> data = std::nullopt);
    // The signed-in pilot's queue, by created_at, then id.
    QCoro::Task<std::vector<SyncOperation>> getPendingSyncOperations();
    QCoro::Task<void> removeSyncOperation(qint64 id);
    QCoro::Task<void> markSyncFailed(qint64 id, QString error);
    QCoro::Task<int> getPendingSyncCount();
    QCoro::Task<std::vector<SyncOperation>> getPendingOperationsForType(QString entityType);

    // --- Logbook (rows: id, convex_id, client_id, data_json, sync_state, updated_at, synced_at) ---

    QCoro::Task<void> saveLogbookEntryWithQueuedOp(QJsonObject args, QString entityId, LogbookEntry entry, QString operation);
    QCoro::Task<void> deleteLogbookEntryLocal(QString id);
    QCoro::Task<std::optional<LogbookEntry>> getCachedLogbookEntryById(QString id);
    QCoro::Task<std::vector<LogbookEntry>> getMergedLogbookEntries();
    QCoro::Task<std::optional<LogbookSnapshot>> getMergedLogbookEntriesIfChanged(std::optional<LogbookRevisionMark> since);
    QCoro::Task<void> cacheLogbookEntries(std::vector<QJsonObject> entries);
    QCoro::Task<void> importLogbookEntriesWithQueuedOps(std::vector<QJsonObject> entries);
    // Tells the queue's watchers that rows were queued on another connection (a worker's import).
    void notifyQueueChanged();
    QCoro::Task<std::vector<Row>> getLogbookRowsBySyncStates(QStringList states);
    QCoro::Task<std::vector<Row>> getLogbookRowsByIds(QStringList ids);

    // --- Written back by the sync handlers. These act on the row of the given id whoever is
    // signed in now, so an answer that arrives after a change of user still lands on its row. ---

    // The backend took the record created under `localId` as `serverId`: the row and every other
    // queued operation of the record move to the server id (a queued second "create" becomes an
    // "update", so the record is not created twice), references to it in other records follow,
    // and the row is "synced" unless an operation for it is still queued.
    // `processingQueueId` is the queue row being answered.
    QCoro::Task<void> rekeyEntity(QString entityType, QString localId, QString serverId, qint64 processingQueueId);
    // The backend took an update (or a create answered without an id) of the record: "synced"
    // unless another operation for it is still queued.
    QCoro::Task<void> markEntitySynced(QString entityType, QString id, qint64 processingQueueId);

    // A row saved again since the upload read it (its updated_at differs from `sentUpdatedAt`, or
    // another upsert than `processingQueueId` is queued) keeps "pending" and only takes the id.
    QCoro::Task<void> markScratchpadSynced(QString serverId, QString localId, std::optional<qint64> sentUpdatedAt = std::nullopt,
                                           std::optional<qint64> processingQueueId = std::nullopt);
    QCoro::Task<void> markUserWaypointSynced(QString serverId, QString localId, std::optional<qint64> sentUpdatedAt = std::nullopt,
                                             std::optional<qint64> processingQueueId = std::nullopt);
    QCoro::Task<void> purgeScratchpadTombstone(QString id);
    QCoro::Task<void> purgeUserWaypointTombstone(QString id);
    QCoro::Task<void> markFuelCorrectionSubmitted(QString clientId);
    QCoro::Task<void> markFuelCorrectionRejected(QString clientId);
    // Re-keys the entry to the server id, keeping the local id as client_id; its other queued
    // operations follow as in rekeyEntity. "pending" while another operation for it is queued.
    QCoro::Task<void> markLogbookEntrySynced(QString localId, QString serverId, std::optional<qint64> processingQueueId = std::nullopt);
    // The same for every (local id, server id) pair of an import batch's answer, in one transaction.
    QCoro::Task<void> markLogbookEntriesSynced(std::vector<std::pair<QString, QString>> answered,
                                               std::optional<qint64> processingQueueId = std::nullopt);
    QCoro::Task<void> purgeLogbookEntry(QString id);

    // The queue row as stored, whoever owns it; none when gone.
    QCoro::Task<std::optional<SyncOperation>> getSyncOperation(qint64 id);
    // The row a handler sends, whoever is signed in now (tombstones included).
    QCoro::Task<std::optional<Row>> scratchpadRowForSync(QString id);
    QCoro::Task<std::optional<Row>> userWaypointRowForSync(QString id);

Q_SIGNALS:
    // The queue (or whose queue is current) changed; the sync service recounts.
    void queueChanged();
    // Sent just before another pilot (or nobody) becomes current; the old pilot's rows are
    // still writable while it is handled.
    void currentUserChanging();

private:
    std::unique_ptr<UserDataDatabase> m_database;
    std::unique_ptr<SyncQueueStore> m_queue;
    std::unique_ptr<TypedRecordStore> m_records;
    std::unique_ptr<ClientRecordStore> m_pads;
    std::unique_ptr<ClientRecordStore> m_waypoints;
    std::unique_ptr<CurrentRouteStore> m_route;
    std::unique_ptr<LogbookStore> m_logbook;
    std::unique_ptr<FuelCorrectionStore> m_fuel;
};

} // namespace qm
