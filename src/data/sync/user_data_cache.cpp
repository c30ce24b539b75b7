/*
 * Gives the rest of the program one object for a pilot's records and sends each call to the store
 * for that kind of record. The stores are built on a single UserDataDatabase, so they share its
 * connection and its current user. The forwarding methods are plain functions, not coroutines:
 * they move their arguments on and hand back the store's own task, so results and errors reach the
 * caller unchanged. Beyond forwarding, the code relays the queueChanged signal and announces a
 * change of user before it takes effect.
 */
#include "data/sync/user_data_cache.h"

#include "core/utils/app_directory.h"
#include "data/sync/client_record_store.h"
#include "data/sync/current_route_store.h"
#include "data/sync/sync_queue_store.h"
#include "data/sync/typed_record_store.h"

namespace qm {

// Members are initialised in the order the header declares them, whatever order is written here,
// and each store is given *m_database. m_database must therefore stay declared before the stores;
// a store declared above it would be built from a pointer that is not set yet. Destruction runs in
// reverse, so the stores go before the database they were given. Pads and waypoints are two
// instances of one class that differ in their last argument.
UserDataCache::UserDataCache(QString directory, Clock& clock, QObject* parent)
    : QObject(parent),
      m_database(std::make_unique<UserDataDatabase>(std::move(directory))),
      m_queue(std::make_unique<SyncQueueStore>(*m_database, clock)),
      m_records(std::make_unique<TypedRecordStore>(*m_database, clock)),
      m_pads(std::make_unique<ClientRecordStore>(*m_database, clock, ClientRecordStore::scratchpads())),
      m_waypoints(std::make_unique<ClientRecordStore>(*m_database, clock, ClientRecordStore::userWaypoints())),
      m_route(std::make_unique<CurrentRouteStore>(*m_database, clock)),
      m_logbook(std::make_unique<LogbookStore>(*m_database, clock)),
      m_fuel(std::make_unique<FuelCorrectionStore>(*m_database, clock))
{
    // A signal connected to a signal: when the database object reports a queue change, the cache
    // emits its own queueChanged, so listeners connect to the cache alone and need not know the
    // database object.
    connect(m_database.get(), &UserDataDatabase::queueChanged, this, &UserDataCache::queueChanged);
}

// Defaulted here and not in the header, because the header only forward-declares some of the store
// classes and unique_ptr needs the complete type to delete its object. This file includes their
// headers.
UserDataCache::~UserDataCache() = default;

QString UserDataCache::databasePath() const { return m_database->databasePath(); }

// Announces the change first and switches afterwards. Slots connected directly run inside the
// emit, so what they start there still sees the old user; a slot on a queued connection would run
// after the switch.
void UserDataCache::setCurrentUser(const std::optional<QString>& userId)
{
    // Both sides are optionals, so signing in from nobody and signing out count as changes too.
    // Setting "a" while "a" is current sends no signal, and open editors are left alone.
    if (userId != m_database->currentUser()) {
        // Open editors write what is unsaved while the rows are still the leaving pilot's.
        Q_EMIT currentUserChanging();
    }
    // Called also when the id is the same as before; only the signal above depends on a
    // difference.
    m_database->setCurrentUser(userId);
}

QCoro::Task<Database*> UserDataCache::database() { return m_database->database(); }

// --- Flight plans, aircraft, weight-and-balance profiles ---

QCoro::Task<void> UserDataCache::cacheFlightPlans(std::vector<FlightPlan> plans) { return m_records->cacheFlightPlans(std::move(plans)); }

// Takes one confirmed plan, where cacheFlightPlans takes the server's whole list. Passing a single
// plan to the list version would make it stand for all synced plans.
QCoro::Task<void> UserDataCache::cacheFlightPlan(FlightPlan plan) { return m_records->cacheFlightPlan(std::move(plan)); }

QCoro::Task<void> UserDataCache::saveFlightPlanLocal(FlightPlan plan) { return m_records->saveFlightPlanLocal(std::move(plan)); }

QCoro::Task<void> UserDataCache::saveFlightPlanWithQueuedOp(FlightPlan plan, QString operation, QJsonObject args)
{
    // The operation name and the backend arguments are passed on unchecked, and nothing here
    // compares the arguments with the plan. The caller has to build both from the same state of
    // the plan.
    return m_records->saveFlightPlanWithQueuedOp(std::move(plan), std::move(operation), std::move(args));
}

QCoro::Task<std::vector<FlightPlan>> UserDataCache::getCachedFlightPlans() { return m_records->getCachedFlightPlans(); }

QCoro::Task<std::optional<FlightPlan>> UserDataCache::getCachedFlightPlanById(QString id)
{
    // The id is taken by value and moved on, so the task does not depend on a caller's string that
    // may be gone by the time it resumes.
    return m_records->getCachedFlightPlanById(std::move(id));
}

QCoro::Task<void> UserDataCache::deleteFlightPlanLocal(QString id) { return m_records->deleteFlightPlanLocal(std::move(id)); }

QCoro::Task<void> UserDataCache::deleteFlightPlanWithQueuedOp(QString id) { return m_records->deleteFlightPlanWithQueuedOp(std::move(id)); }

QCoro::Task<void> UserDataCache::deleteFlightPlanAndQueuedOps(QString id)
{
    return m_records->deleteFlightPlanAndQueuedOps(std::move(id));
}

// Aircraft go to the same store as flight plans and weight-and-balance profiles, so a change in
// TypedRecordStore can affect all three.
QCoro::Task<void> UserDataCache::cacheAircraft(std::vector<Aircraft> aircraft) { return m_records->cacheAircraft(std::move(aircraft)); }

QCoro::Task<std::vector<Aircraft>> UserDataCache::getCachedAircraft() { return m_records->getCachedAircraft(); }

QCoro::Task<void> UserDataCache::saveAircraftWithQueuedOp(Aircraft aircraft, QString operation, QJsonObject args)
{
    return m_records->saveAircraftWithQueuedOp(std::move(aircraft), std::move(operation), std::move(args));
}

QCoro::Task<void> UserDataCache::deleteAircraftWithQueuedOp(QString id) { return m_records->deleteAircraftWithQueuedOp(std::move(id)); }

QCoro::Task<void> UserDataCache::cacheWeightBalance(std::vector<WeightBalanceProfile> profiles)
{
    // The list is moved through, so the profiles are not copied at this step.
    return m_records->cacheWeightBalance(std::move(profiles));
}

QCoro::Task<void> UserDataCache::saveWeightBalanceLocal(WeightBalanceProfile profile)
{
    return m_records->saveWeightBalanceLocal(std::move(profile));
}

QCoro::Task<void> UserDataCache::saveWeightBalanceWithQueuedOp(WeightBalanceProfile profile, QString operation, QJsonObject args)
{
    return m_records->saveWeightBalanceWithQueuedOp(std::move(profile), std::move(operation), std::move(args));
}

QCoro::Task<void> UserDataCache::deleteWeightBalanceWithQueuedOp(QString id)
{
    return m_records->deleteWeightBalanceWithQueuedOp(std::move(id));
}

QCoro::Task<void> UserDataCache::storeServerWeightBalance(WeightBalanceProfile profile)
{
    return m_records->storeServerWeightBalance(std::move(profile));
}

QCoro::Task<void> UserDataCache::saveWeightBalanceSynced(WeightBalanceProfile profile)
{
    return m_records->saveWeightBalanceSynced(std::move(profile));
}

QCoro::Task<std::optional<WeightBalanceProfile>> UserDataCache::getCachedWeightBalanceByAircraftId(QString aircraftId)
{
    // The key is the aircraft's id and not the profile's. An aircraft without a cached profile
    // gives an empty optional, which callers must test before use.
    return m_records->getCachedWeightBalanceByAircraftId(std::move(aircraftId));
}

QCoro::Task<void> UserDataCache::rekeyEntity(QString entityType, QString localId, QString serverId, qint64 processingQueueId)
{
    // The ids go local first, server second. All three text arguments have the same type, so the
    // compiler does not notice a swap. The queue id is mandatory here, unlike in the calls that
    // mark pads, waypoints and logbook entries.
    return m_records->rekeyEntity(std::move(entityType), std::move(localId), std::move(serverId), processingQueueId);
}

QCoro::Task<void> UserDataCache::markEntitySynced(QString entityType, QString id, qint64 processingQueueId)
{
    // Takes a single id because the record keeps its key; when the backend has assigned a new one,
    // rekeyEntity is the call to use.
    return m_records->markEntitySynced(std::move(entityType), std::move(id), processingQueueId);
}

// --- The route being edited ---

QCoro::Task<void> UserDataCache::saveCurrentRoute(QJsonObject route) { return m_route->saveCurrentRoute(std::move(route)); }

QCoro::Task<std::optional<QJsonObject>> UserDataCache::getCachedCurrentRoute() { return m_route->getCachedCurrentRoute(); }

QCoro::Task<void> UserDataCache::clearCurrentRoute() { return m_route->clearCurrentRoute(); }

// --- Scratchpad pads and user waypoints ---

QCoro::Task<void> UserDataCache::saveScratchpadWithQueuedOp(QString id, QString dataJson)
{
    // The pad arrives as JSON text and not as a typed object, and it is not parsed at this point,
    // so the caller answers for its form.
    return m_pads->saveWithQueuedUpsert(std::move(id), std::move(dataJson));
}

QCoro::Task<void> UserDataCache::tombstoneScratchpad(QString id) { return m_pads->tombstone(std::move(id)); }

// For the signed-in pilot's own view. Sync handlers use scratchpadRowForSync instead, which does
// not depend on who is signed in.
QCoro::Task<std::optional<Row>> UserDataCache::getScratchpadRow(QString id) { return m_pads->ownedRow(std::move(id)); }

QCoro::Task<std::vector<Row>> UserDataCache::getScratchpadRows() { return m_pads->visibleRows(); }

QCoro::Task<void> UserDataCache::mergeScratchpadsFromServer(std::vector<QJsonObject> records)
{
    return m_pads->mergeFromServer(std::move(records));
}

QCoro::Task<std::optional<Row>> UserDataCache::scratchpadRowForSync(QString id) { return m_pads->rowForSync(std::move(id)); }

QCoro::Task<void> UserDataCache::markScratchpadSynced(QString serverId, QString localId, std::optional<qint64> sentUpdatedAt,
                                                      std::optional<qint64> processingQueueId)
{
    // The server id comes first here, the reverse of rekeyEntity and markLogbookEntrySynced. Both
    // are QString, so swapped arguments would compile. Empty optionals are passed on as they are.
    return m_pads->markSynced(std::move(serverId), std::move(localId), sentUpdatedAt, processingQueueId);
}

QCoro::Task<void> UserDataCache::purgeScratchpadTombstone(QString id) { return m_pads->purgeTombstone(std::move(id)); }

QCoro::Task<void> UserDataCache::saveUserWaypointWithQueuedOp(QString id, QString dataJson)
{
    // The waypoint methods mirror the scratchpad ones on a second ClientRecordStore. A method
    // added for one kind usually needs its twin for the other, with the right member: m_pads and
    // m_waypoints have the same type and are easily confused.
    return m_waypoints->saveWithQueuedUpsert(std::move(id), std::move(dataJson));
}

QCoro::Task<void> UserDataCache::tombstoneUserWaypoint(QString id) { return m_waypoints->tombstone(std::move(id)); }

QCoro::Task<std::optional<Row>> UserDataCache::getUserWaypointRow(QString id) { return m_waypoints->ownedRow(std::move(id)); }

QCoro::Task<std::vector<Row>> UserDataCache::getUserWaypointRows() { return m_waypoints->visibleRows(); }

QCoro::Task<void> UserDataCache::mergeUserWaypointsFromServer(std::vector<QJsonObject> records)
{
    return m_waypoints->mergeFromServer(std::move(records));
}

QCoro::Task<std::optional<Row>> UserDataCache::userWaypointRowForSync(QString id) { return m_waypoints->rowForSync(std::move(id)); }

QCoro::Task<void> UserDataCache::markUserWaypointSynced(QString serverId, QString localId, std::optional<qint64> sentUpdatedAt,
                                                        std::optional<qint64> processingQueueId)
{
    // Server id first, then local id, as in markScratchpadSynced.
    return m_waypoints->markSynced(std::move(serverId), std::move(localId), sentUpdatedAt, processingQueueId);
}

QCoro::Task<void> UserDataCache::purgeUserWaypointTombstone(QString id) { return m_waypoints->purgeTombstone(std::move(id)); }

// --- Fuel-price reports ---

QCoro::Task<void> UserDataCache::insertPendingCorrection(FuelCorrectionReport report)
{
    return m_fuel->insertPendingCorrection(std::move(report));
}

QCoro::Task<void> UserDataCache::insertPendingCorrectionWithQueuedOp(FuelCorrectionReport report, QJsonObject submitArgs)
{
    // The report becomes the local row and submitArgs becomes the payload of the queued operation.
    // They are separate values that are not compared here, so the caller must keep them in
    // agreement.
    return m_fuel->insertPendingCorrectionWithQueuedOp(std::move(report), std::move(submitArgs));
}

QCoro::Task<void> UserDataCache::upsertAcceptedCorrections(std::vector<QJsonObject> records)
{
    return m_fuel->upsertAcceptedCorrections(std::move(records));
}

QCoro::Task<void> UserDataCache::replaceAcceptedForAirport(QString airportId, std::vector<QJsonObject> records)
{
    // The airport is passed separately from the records, so an empty list still says which airport
    // is meant.
    return m_fuel->replaceAcceptedForAirport(std::move(airportId), std::move(records));
}

QCoro::Task<std::vector<Row>> UserDataCache::getCorrectionsForAirport(QString airportId)
{
    return m_fuel->getCorrectionsForAirport(std::move(airportId));
}

QCoro::Task<std::vector<Row>> UserDataCache::getAllCorrections() { return m_fuel->getAllCorrections(); }

QCoro::Task<void> UserDataCache::purgeCorrectionsUpTo(qint64 timeMs) { return m_fuel->purgeCorrectionsUpTo(timeMs); }

// Reports are found by the client's id, as are those in markFuelCorrectionRejected, and not by the
// id of a queue row.
QCoro::Task<void> UserDataCache::markFuelCorrectionSubmitted(QString clientId) { return m_fuel->markFuelCorrectionSubmitted(std::move(clientId)); }

QCoro::Task<void> UserDataCache::markFuelCorrectionRejected(QString clientId) { return m_fuel->markFuelCorrectionRejected(std::move(clientId)); }

// --- The queue ---

QCoro::Task<void> UserDataCache::queueSync(QString entityType, QString entityId, QString operation, std::optional<QJsonObject> data)
{
    // An absent data value stays absent on the way to the store, which keeps an operation without
    // arguments distinct from one with an empty object.
    return m_queue->queueSync(std::move(entityType), std::move(entityId), std::move(operation), std::move(data));
}

QCoro::Task<std::vector<SyncOperation>> UserDataCache::getPendingSyncOperations() { return m_queue->getPendingSyncOperations(); }

QCoro::Task<void> UserDataCache::removeSyncOperation(qint64 id) { return m_queue->removeSyncOperation(id); }

// The id is that of the queue row, not of the record it concerns; removeSyncOperation and
// getSyncOperation take the same kind of id.
QCoro::Task<void> UserDataCache::markSyncFailed(qint64 id, QString error) { return m_queue->markSyncFailed(id, std::move(error)); }

QCoro::Task<int> UserDataCache::getPendingSyncCount() { return m_queue->getPendingSyncCount(); }

QCoro::Task<std::vector<SyncOperation>> UserDataCache::getPendingOperationsForType(QString entityType)
{
    return m_queue->getPendingOperationsForType(std::move(entityType));
}

QCoro::Task<std::optional<SyncOperation>> UserDataCache::getSyncOperation(qint64 id) { return m_queue->getSyncOperation(id); }

// --- Logbook ---

QCoro::Task<void> UserDataCache::saveLogbookEntryWithQueuedOp(QJsonObject args, QString entityId, LogbookEntry entry, QString operation)
{
    // The order differs from the other saves: arguments, entity id, entry, operation. The entity
    // id and the operation are both QString, so exchanging them would compile.
    return m_logbook->saveLogbookEntryWithQueuedOp(std::move(args), std::move(entityId), std::move(entry), std::move(operation));
}

QCoro::Task<void> UserDataCache::deleteLogbookEntryLocal(QString id) { return m_logbook->deleteLogbookEntryLocal(std::move(id)); }

QCoro::Task<std::optional<LogbookEntry>> UserDataCache::getCachedLogbookEntryById(QString id)
{
    return m_logbook->getCachedLogbookEntryById(std::move(id));
}

QCoro::Task<std::vector<LogbookEntry>> UserDataCache::getMergedLogbookEntries() { return m_logbook->getMergedLogbookEntries(); }

QCoro::Task<std::optional<LogbookSnapshot>> UserDataCache::getMergedLogbookEntriesIfChanged(std::optional<LogbookRevisionMark> since)
{
    // The optional result is an answer of its own: an empty optional is not the same as a snapshot
    // that holds no entries, and callers must tell them apart.
    return m_logbook->getMergedLogbookEntriesIfChanged(std::move(since));
}

QCoro::Task<void> UserDataCache::cacheLogbookEntries(std::vector<QJsonObject> entries)
{
    return m_logbook->cacheLogbookEntries(std::move(entries));
}

QCoro::Task<void> UserDataCache::importLogbookEntriesWithQueuedOps(std::vector<QJsonObject> entries)
{
    return m_logbook->importLogbookEntriesWithQueuedOps(std::move(entries));
}

// Goes to the database object, whose queueChanged signal the constructor relays, and does not emit
// the cache's signal directly.
void UserDataCache::notifyQueueChanged() { m_database->notifyQueueChanged(); }

QCoro::Task<std::vector<Row>> UserDataCache::getLogbookRowsBySyncStates(QStringList states)
{
    return m_logbook->getLogbookRowsBySyncStates(std::move(states));
}

QCoro::Task<std::vector<Row>> UserDataCache::getLogbookRowsByIds(QStringList ids) { return m_logbook->getLogbookRowsByIds(std::move(ids)); }

QCoro::Task<void> UserDataCache::markLogbookEntrySynced(QString localId, QString serverId, std::optional<qint64> processingQueueId)
{
    return m_logbook->markLogbookEntrySynced(std::move(localId), std::move(serverId), processingQueueId);
}

QCoro::Task<void> UserDataCache::markLogbookEntriesSynced(std::vector<std::pair<QString, QString>> answered,
                                                          std::optional<qint64> processingQueueId)
{
    // Each pair holds the local id first and the server id second. One queue id covers the whole
    // list, since an import batch is a single queue row.
    return m_logbook->markLogbookEntriesSynced(std::move(answered), processingQueueId);
}

QCoro::Task<void> UserDataCache::purgeLogbookEntry(QString id) { return m_logbook->purgeLogbookEntry(std::move(id)); }

} // namespace qm
