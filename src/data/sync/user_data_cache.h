#pragma once

#include "core/database/database.h"
#include "core/utils/clock.h"
#include "data/sync/sync_operation.h"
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

// An operation that needs the signed-in pilot ran while nobody was signed in.
class NoSignedInUserError : public DatabaseError {
public:
    NoSignedInUserError() : DatabaseError(QStringLiteral("UserDataCache: no signed-in user")) {}
};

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
class UserDataCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kSchemaVersion = 6;
    static constexpr int kLogbookBatchSize = 400;
    static inline const QString kFileName = QStringLiteral("user_data.db");

    // A cache over "user_data.db" in `directory` (created with its parents when missing).
    // Creating it does not open the file.
    explicit UserDataCache(QString directory, Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~UserDataCache() override;

    QString databasePath() const;

    // The signed-in pilot whose rows the operations read and write; none after sign-out. Record
    // and queue operations throw NoSignedInUserError while nobody is signed in.
    void setCurrentUser(const std::optional<QString>& userId);
    const std::optional<QString>& currentUser() const { return m_user; }

    // The open connection. The first access opens (creates or upgrades) the file; accesses made
    // while that runs share it. A failure reaches the caller and the next access tries again.
    QCoro::Task<Database*> database();

    // --- Flight plans ---

    // Replaces the synced rows with the server's list. A pending row is kept while an operation
    // for it is still queued, also when the list holds its id; a plan whose delete is queued is not
    // brought back.
    QCoro::Task<void> cacheFlightPlans(std::vector<FlightPlan> plans);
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

    struct FuelCorrectionReport {
        QString airportId;
        QString clientId;
        qint64 createdAtMs = 0;
        QString fboName;
        QString fuelType;
        std::optional<double> price;
        QString serviceType;
        bool unavailable = false;
    };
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
    QCoro::Task<void> cacheLogbookEntries(std::vector<QJsonObject> entries);
    QCoro::Task<void> importLogbookEntriesWithQueuedOps(std::vector<QJsonObject> entries);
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

private:
    // The connection for an operation on the signed-in pilot's rows; rows without an owner are
    // taken first. Throws NoSignedInUserError.
    QCoro::Task<Database*> userDatabase();
    std::unique_ptr<Database> initDatabase();
    static void onCreate(Database& db, int version);
    static void onUpgrade(Database& db, int oldVersion, int newVersion);
    void claimUnownedRows(Database& db, const QString& user);

    // Shared steps of the typed record caches.
    struct EntityTable;
    static const EntityTable& entityTable(const QString& entityType);
    QCoro::Task<void> cacheEntityList(QString entityType, std::vector<QJsonObject> records);
    QCoro::Task<void> saveEntityWithQueuedOp(QString entityType, QJsonObject record, std::optional<QString> operation,
                                             QJsonObject args);
    QCoro::Task<void> deleteEntityWithQueuedOp(QString entityType, QString id, bool queue);
    QCoro::Task<std::vector<QJsonObject>> entityRecords(QString entityType);

    // Shared steps of pads and user waypoints.
    QCoro::Task<void> saveWithQueuedUpsert(QString table, QString entityType, QString id, QString dataJson);
    QCoro::Task<void> tombstone(QString table, QString entityType, QString id);
    QCoro::Task<std::optional<Row>> ownedRecordRow(QString table, QString id);
    QCoro::Task<std::optional<Row>> recordRow(QString table, QString id);
    QCoro::Task<std::vector<Row>> visibleRecordRows(QString table);
    QCoro::Task<void> markRecordSynced(QString table, QString entityType, QString serverId, QString localId,
                                       std::optional<qint64> sentUpdatedAt, std::optional<qint64> processingQueueId);
    QCoro::Task<void> purgeTombstone(QString table, QString id);
    QCoro::Task<void> mergeFromServer(QString table, std::vector<QJsonObject> records, bool withDeletions);
    QCoro::Task<void> setCorrectionStatus(QString clientId, QString status);

    // Inside a transaction of the caller.
    // Replaces the queued row of the same entity type, id and operation.
    void insertQueueRow(Database& db, const QString& owner, const QString& entityType, const QString& entityId,
                        const QString& operation, const std::optional<QJsonObject>& data, qint64 createdAt);
    void upsertAccepted(Database& db, const std::vector<QJsonObject>& records, qint64 now);
    void insertPendingLogbookRow(Database& db, const QString& owner, const LogbookEntry& entry, qint64 now);
    // Moves the other queued operations of a record from localId to serverId.
    void retargetQueuedOperations(Database& db, const QString& entityType, const QString& localId, const QString& serverId,
                                  qint64 processingQueueId);
    // Points the records and queued arguments that name localId (a plan's aircraft, a profile's
    // aircraft, an entry's plan, the route being edited) at serverId.
    void rewriteReferences(Database& db, const QString& entityType, const QString& localId, const QString& serverId);
    static bool hasQueuedOperation(Database& db, const QString& entityType, const QString& id, qint64 exceptQueueId,
                                   const std::optional<QString>& operation = std::nullopt);

    QString m_directory;
    Clock* m_clock;
    std::unique_ptr<Database> m_db;
    std::optional<QString> m_user;
    // The pilot whose rows without an owner were taken in this process.
    std::optional<QString> m_claimedFor;
};

} // namespace qm
