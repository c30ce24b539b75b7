/*
 * Maps each entity kind found in the sync queue to the handler that sends it. The standard set is
 * built once per call and returned by value, after which a lookup by kind yields a handler to run.
 * The registry owns its handlers and lends out plain pointers.
 */
#include "data/sync/sync_handler_registry.h"

#include "data/sync/fuel_correction_sync_handler.h"
#include "data/sync/logbook_batch_sync_handler.h"
#include "data/sync/logbook_sync_handler.h"
#include "data/sync/pending_flight_status_sync_handler.h"
#include "data/sync/pending_flight_sync_handler.h"
#include "data/sync/preferences_sync_handler.h"
#include "data/sync/record_sync_handler.h"
#include "data/sync/scratchpad_pad_sync_handler.h"
#include "data/sync/scratchpad_sync_handler.h"
#include "data/sync/user_waypoint_sync_handler.h"
#include "data/sync/weight_balance_sync_handler.h"

namespace qm {

SyncHandlerRegistry SyncHandlerRegistry::standard()
{
    SyncHandlerRegistry registry;
    // The kind is given twice: as the lookup key, and to the handler, which uses it to address
    // cached records. The two must agree, or answers would be written back under another kind.
    registry.add(sync_entity::aircraft, std::make_unique<RecordSyncHandler>(sync_entity::aircraft, QStringLiteral("aircraft")));
    // The queue's kind and the backend's module name differ here: a "flight_plan" create is sent
    // as "flightPlans:create".
    registry.add(sync_entity::flightPlan, std::make_unique<RecordSyncHandler>(sync_entity::flightPlan, QStringLiteral("flightPlans")));
    registry.add(sync_entity::checklist, std::make_unique<RecordSyncHandler>(sync_entity::checklist, QStringLiteral("checklists")));
    registry.add(sync_entity::preferences, std::make_unique<PreferencesSyncHandler>());
    registry.add(sync_entity::scratchpad, std::make_unique<ScratchpadSyncHandler>());
    // "scratchpad" and "scratchpads" are separate kinds that differ by one letter: the first is
    // the single document, the second the individual pads.
    registry.add(sync_entity::scratchpads, std::make_unique<ScratchpadPadSyncHandler>());
    registry.add(sync_entity::userWaypoints, std::make_unique<UserWaypointSyncHandler>());
    registry.add(sync_entity::pendingFlight, std::make_unique<PendingFlightSyncHandler>());
    registry.add(sync_entity::pendingFlightStatus, std::make_unique<PendingFlightStatusSyncHandler>());
    registry.add(sync_entity::weightBalance, std::make_unique<WeightBalanceSyncHandler>());
    registry.add(sync_entity::logbook, std::make_unique<LogbookSyncHandler>());
    registry.add(sync_entity::logbookBatch, std::make_unique<LogbookBatchSyncHandler>());
    registry.add(sync_entity::fuelPriceCorrection, std::make_unique<FuelCorrectionSyncHandler>());
    return registry;
}

void SyncHandlerRegistry::add(const QString& entityType, std::unique_ptr<SyncHandler> handler)
{
    // Replacing a kind destroys its former handler, so pointers obtained earlier from find() for
    // that kind stop being valid.
    m_handlers[entityType] = std::move(handler);
}

const SyncHandler* SyncHandlerRegistry::find(const QString& entityType) const
{
    const auto it = m_handlers.find(entityType);
    // The registry keeps ownership; callers must test for null and must not delete the result.
    return it == m_handlers.end() ? nullptr : it->second.get();
}

QStringList SyncHandlerRegistry::kinds() const
{
    QStringList kinds;
    // The map is ordered by key, so the kinds come out sorted by text and not in the order they
    // were added.
    for (const auto& [kind, handler] : m_handlers) {
        kinds.append(kind);
    }
    return kinds;
}

} // namespace qm
