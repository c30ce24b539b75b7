// The entity handlers of SyncService: one backend call per queued operation, and the answer
// written back into the user-data cache.

#include "data/sync/sync_service.h"

#include "data/sync/user_data_cache.h"
#include "data/backend/convex_client_provider.h"
#include "domain/common/lenient_json.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace qm {
namespace {

void log(const QString& line) { qDebug().noquote() << QStringLiteral("SyncService: ") + line; }

// Joins module and function the way the backend names them: "aircraft" and "create" give
// "aircraft:create".
QString path(const QString& module, const char* function) { return module + QLatin1Char(':') + QLatin1String(function); }

// The answer as the text the error messages show; empty for null.
QString answerText(const QJsonValue& answer) { return lenient_json::asText(answer).value_or(QString()); }

// The id a create answers with: a text (or a number written as text). Anything else is no id.
QString answerId(const QJsonValue& answer)
{
    // The type is checked first so that a boolean, an object or null is not turned into text and
    // stored as an id. Callers test for the empty string.
    if (answer.isString() || answer.isDouble()) {
        return answerText(answer);
    }
    return {};
}

// Tells an id made on this machine from one given by the backend, which decides whether a record
// must be rekeyed or addressed by its client id.
bool isLocalId(const QString& id) { return id.startsWith(QStringLiteral("local_")); }

// A stored record; a damaged one fails its operation (which stays queued) rather than upload
// empty content over the backend's copy.
QJsonObject storedRecord(const Row& row)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(row.text(QStringLiteral("data_json")).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw JsonFormatError(QStringLiteral("the stored record %1 is not a JSON object").arg(row.text(QStringLiteral("id"))));
    }
    return document.object();
}

// "id" first, then every key of the data, so a key "id" of the data wins.
QJsonObject updateArgs(const QString& entityId, const QJsonObject& data)
{
    QJsonObject args{{QStringLiteral("id"), entityId}};
    for (auto it = data.begin(); it != data.end(); ++it) {
        args.insert(it.key(), it.value());
    }
    return args;
}

// The text under the key, or the fallback when asText() finds none there.
QString textOr(const QJsonObject& data, const QString& key, const QString& fallback)
{
    return lenient_json::asText(data.value(key)).value_or(fallback);
}

// Pairs an entity type with the backend module whose create, update and remove functions serve it.
struct EntityModule {
    QString entityType;
    QString module;
};

// The types that syncEntity() can handle in one common way. Adding a type here routes it there
// before the other branches of processSyncOperation() are tried.
const std::vector<EntityModule>& entityModules()
{
    static const std::vector<EntityModule> modules = {
        {sync_entity::aircraft, QStringLiteral("aircraft")},
        {sync_entity::flightPlan, QStringLiteral("flightPlans")},
        {sync_entity::checklist, QStringLiteral("checklists")},
    };
    return modules;
}

} // namespace

// Every backend call of the handlers below goes through here. A missing client throws instead of
// returning an empty answer, because a handler that returns normally has its operation removed
// from the queue.
QCoro::Task<QJsonValue> SyncService::call(QString functionPath, QJsonObject args)
{
    QPointer<ConvexClientProvider> convex = m_convex;
    if (!convex) {
        throw SyncProtocolError(QStringLiteral("the backend client is gone"));
    }
    co_return co_await convex->mutation(functionPath, args);
}

// Chooses the handler by entity type. The outcome is reported by exception alone: a normal return
// tells runPass() to remove the queue row, while a throw makes it record the error and keep the
// row for a later pass.
QCoro::Task<void> SyncService::processSyncOperation(SyncOperation op)
{
    const QJsonObject data = op.data();
    log(QStringLiteral("Processing %1 for %2:%3").arg(op.operation, op.entityType, op.entityId));
    const QString& type = op.entityType;
    for (const EntityModule& entity : entityModules()) {
        if (entity.entityType == type) {
            co_await syncEntity(entity.entityType, entity.module, op, data);
            co_return;
        }
    }
    if (type == sync_entity::preferences) {
        co_await syncPreferences(op.operation, data);
    } else if (type == sync_entity::scratchpad) {
        co_await syncScratchpad(op.operation, data);
    } else if (type == sync_entity::scratchpads) {
        co_await syncScratchpadPad(op);
    } else if (type == sync_entity::userWaypoints) {
        co_await syncUserWaypoint(op);
    } else if (type == sync_entity::pendingFlight) {
        co_await syncPendingFlight(op, data);
    } else if (type == sync_entity::pendingFlightStatus) {
        co_await syncPendingFlightStatus(op, data);
    } else if (type == sync_entity::weightBalance) {
        co_await syncWeightBalance(op, data);
    } else if (type == sync_entity::logbook) {
        co_await syncLogbook(op, data);
    } else if (type == sync_entity::logbookBatch) {
        co_await syncLogbookBatch(data);
    } else if (type == sync_entity::fuelPriceCorrection) {
        co_await syncFuelCorrection(op, data);
    } else {
        // No exception here, so an operation of an unknown type leaves the queue instead of being
        // retried forever.
        log(QStringLiteral("Unknown entity type: ") + type);
    }
}

// Sends a create, update or remove to the module's function of the same name, then brings the
// cached record into line. An operation of another name does nothing and counts as done.
QCoro::Task<void> SyncService::syncEntity(QString entityType, QString module, SyncOperation op, QJsonObject data)
{
    QPointer<SyncService> self(this);
    QPointer<UserDataCache> cache = m_cache;
    // Checklists are not kept in the cache; aircraft and flight plans are.
    const bool cached = entityType != sync_entity::checklist;
    if (op.operation == sync_op::create) {
        const QString function = path(module, "create");
        const QJsonValue answer = co_await call(function, data);
        // Checklists end here whatever the answer was, since they have no cached copy to correct.
        if (!self || !cache || !cached) {
            co_return;
        }
        const QString serverId = answerId(answer);
        if (!serverId.isEmpty()) {
            // The record changes from its local id to the backend's. Later operations of the same
            // pass may be affected too, which is why runPass() reads each row again before sending
            // it.
            co_await cache->rekeyEntity(entityType, op.entityId, serverId, op.id);
        } else {
            // Created, but its id is unknown here: the local copy is marked synced so that the next
            // server list replaces it instead of showing it twice.
            log(QStringLiteral("%1 answered without an id for %2").arg(function, op.entityId));
            co_await cache->markEntitySynced(entityType, op.entityId, op.id);
        }
    } else if (op.operation == sync_op::update) {
        const QString function = path(module, "update");
        const QJsonObject args = updateArgs(op.entityId, data);
        // The answer is not looked at; a call that does not throw is taken as accepted.
        co_await call(function, args);
        if (self && cache && cached) {
            co_await cache->markEntitySynced(entityType, op.entityId, op.id);
        }
    } else if (op.operation == sync_op::remove) {
        // No cache write follows a removal in this method; the backend call is all there is to do.
        const QString function = path(module, "remove");
        const QJsonObject args{{QStringLiteral("id"), op.entityId}};
        co_await call(function, args);
    }
}

// Sends the queued data as it is. Operations other than update return without a call and so leave
// the queue.
QCoro::Task<void> SyncService::syncPreferences(QString operation, QJsonObject data)
{
    if (operation == sync_op::update) {
        const QString function = QStringLiteral("preferences:update");
        co_await call(function, data);
    }
}

QCoro::Task<void> SyncService::syncScratchpad(QString operation, QJsonObject data)
{
    if (operation == sync_op::update) {
        const QString function = QStringLiteral("scratchpad:update");
        co_await call(function, data);
    }
}

// Sends one pad from its stored row, not from the data of the operation. The row supplies the
// backend id, if there is one, and that decides between the calls by id and the calls by client
// id.
QCoro::Task<void> SyncService::syncScratchpadPad(SyncOperation op)
{
    QPointer<SyncService> self(this);
    QPointer<UserDataCache> cache = m_cache;
    const std::optional<Row> row = co_await cache->scratchpadRowForSync(op.entityId);
    if (!self || !cache) {
        co_return;
    }
    // Empty both when the row is gone and when the pad has no backend id yet; the two cases are
    // treated alike below.
    const QString convexId = row ? row->optText(QStringLiteral("convex_id")).value_or(QString()) : QString();
    if (op.operation == sync_op::upsert) {
        // A pad that is gone or marked for deletion must not be uploaded again by an older change.
        // The operation ends as done.
        if (!row || row->optText(QStringLiteral("sync_state")) == QStringLiteral("pending_delete")) {
            co_return;
        }
        // The content as saved now, not as it was when the change was queued.
        const QJsonObject pad = storedRecord(*row);
        // Read together with the content, before the call. The same value goes to
        // markScratchpadSynced() afterwards, so it names the version that was sent even if the pad
        // is saved again while the call is under way.
        const qint64 updatedAt = row->optInteger(QStringLiteral("updated_at")).value_or(0);
        const QString name = textOr(pad, QStringLiteral("name"), QString());
        const QString content = textOr(pad, QStringLiteral("content"), QString());
        QString serverId;
        // A pad known to the backend is updated by its id with name and content alone. One without
        // an id is upserted under its client id, and that call also carries the template and the
        // time of change.
        if (!convexId.isEmpty()) {
            const QString function = QStringLiteral("scratchpads:update");
            const QJsonObject args{{QStringLiteral("id"), convexId}, {QStringLiteral("name"), name}, {QStringLiteral("content"), content}};
            co_await call(function, args);
            serverId = convexId;
        } else {
            const QString function = QStringLiteral("scratchpads:upsert");
            const QJsonObject args{{QStringLiteral("clientId"), op.entityId},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("template"), textOr(pad, QStringLiteral("template"), QStringLiteral("blank"))},
                                   {QStringLiteral("content"), content},
                                   {QStringLiteral("updatedAt"), updatedAt}};
            const QJsonValue answer = co_await call(function, args);
            serverId = answerId(answer);
            // Without an id the pad cannot be linked to its backend copy, so the operation fails
            // and stays queued.
            if (serverId.isEmpty()) {
                throw SyncProtocolError(QStringLiteral("scratchpads:upsert returned no id (%1)").arg(answerText(answer)));
            }
        }
        if (self && cache) {
            co_await cache->markScratchpadSynced(serverId, op.entityId, updatedAt, op.id);
        }
    } else if (op.operation == sync_op::remove) {
        // The client id serves when no backend id is stored, which includes a pad whose row is
        // already gone.
        if (!convexId.isEmpty()) {
            const QString function = QStringLiteral("scratchpads:remove");
            const QJsonObject args{{QStringLiteral("id"), convexId}};
            co_await call(function, args);
        } else {
            const QString function = QStringLiteral("scratchpads:removeByClientId");
            const QJsonObject args{{QStringLiteral("clientId"), op.entityId}};
            co_await call(function, args);
        }
        // The tombstone goes after the backend has accepted the removal. Purged earlier, a failed
        // call would leave the retry without the stored convex_id.
        if (self && cache) {
            co_await cache->purgeScratchpadTombstone(op.entityId);
        }
    }
}

// Like the pads, a waypoint is sent from its stored row. Unlike them, it is addressed by its
// client id in both calls, so no backend id has to be looked up first.
QCoro::Task<void> SyncService::syncUserWaypoint(SyncOperation op)
{
    QPointer<SyncService> self(this);
    QPointer<UserDataCache> cache = m_cache;
    const std::optional<Row> row = co_await cache->userWaypointRowForSync(op.entityId);
    if (!self || !cache) {
        co_return;
    }
    if (op.operation == sync_op::upsert) {
        // A waypoint deleted after this change was queued is not sent; the operation ends as done.
        if (!row || row->optText(QStringLiteral("sync_state")) == QStringLiteral("pending_delete")) {
            co_return;
        }
        const QJsonObject waypoint = storedRecord(*row);
        // Goes out with the content and comes back to markUserWaypointSynced(), so the mark refers
        // to the version that was sent and not to a later save.
        const qint64 updatedAt = row->optInteger(QStringLiteral("updated_at")).value_or(0);
        QJsonObject args{{QStringLiteral("clientId"), op.entityId},
                         {QStringLiteral("name"), textOr(waypoint, QStringLiteral("name"), QString())},
                         {QStringLiteral("lat"), lenient_json::asReal(waypoint.value(QStringLiteral("lat"))).value_or(0.0)},
                         {QStringLiteral("lng"), lenient_json::asReal(waypoint.value(QStringLiteral("lng"))).value_or(0.0)},
                         {QStringLiteral("updatedAt"), updatedAt}};
        // The key is left out when there is no note, rather than sent as null or as an empty text.
        if (const auto note = lenient_json::asText(waypoint.value(QStringLiteral("note")))) {
            args.insert(QStringLiteral("note"), *note);
        }
        const QString function = QStringLiteral("userWaypoints:upsert");
        const QJsonValue answer = co_await call(function, args);
        const QString serverId = answerId(answer);
        // The cache needs the backend's id to mark the waypoint, so an answer without one fails
        // the operation and keeps it queued.
        if (serverId.isEmpty()) {
            throw SyncProtocolError(QStringLiteral("userWaypoints:upsert returned no id (%1)").arg(answerText(answer)));
        }
        if (self && cache) {
            co_await cache->markUserWaypointSynced(serverId, op.entityId, updatedAt, op.id);
        }
    } else if (op.operation == sync_op::remove) {
        const QString function = QStringLiteral("userWaypoints:removeByClientId");
        const QJsonObject args{{QStringLiteral("clientId"), op.entityId}};
        co_await call(function, args);
        // Follows the call, so that a failed removal keeps its tombstone for the next attempt.
        if (self && cache) {
            co_await cache->purgeUserWaypointTombstone(op.entityId);
        }
    }
}

// Pending flights are only created here; changes of their status travel as operations of a
// separate entity type. Any other operation is dropped as done.
QCoro::Task<void> SyncService::syncPendingFlight(SyncOperation op, QJsonObject data)
{
    if (op.operation != sync_op::create) {
        co_return;
    }
    const QString function = QStringLiteral("pendingFlights:create");
    const QJsonValue answer = co_await call(function, data);
    // Any answer but null is accepted, because the id itself is not stored here.
    if (answer.isNull() || answer.isUndefined()) {
        throw SyncProtocolError(QStringLiteral("pendingFlights:create returned no id"));
    }
}

// The flight is addressed by its client id, so the id from its creation is not needed. The
// operation's name is not checked. If the data has no "status", the key is missing from the
// arguments, as QJsonObject does not store undefined values.
QCoro::Task<void> SyncService::syncPendingFlightStatus(SyncOperation op, QJsonObject data)
{
    const QString function = QStringLiteral("pendingFlights:updateStatus");
    const QJsonObject args{{QStringLiteral("clientId"), op.entityId}, {QStringLiteral("status"), data.value(QStringLiteral("status"))}};
    co_await call(function, args);
}

QCoro::Task<void> SyncService::syncWeightBalance(SyncOperation op, QJsonObject data)
{
    QPointer<SyncService> self(this);
    QPointer<UserDataCache> cache = m_cache;
    // One backend function serves both, and it receives the queued data unchanged.
    if (op.operation == sync_op::create || op.operation == sync_op::update) {
        const QString function = QStringLiteral("weightBalance:save");
        const QJsonValue answer = co_await call(function, data);
        if (!self || !cache) {
            co_return;
        }
        const QString serverId = answerId(answer);
        // Only a local id is exchanged: "local_7" answered with "abc" is rekeyed to "abc", while a
        // profile already called "abc" is just marked synced. A local profile whose answer holds
        // no id is also marked synced and keeps its local id.
        if (isLocalId(op.entityId) && !serverId.isEmpty()) {
            co_await cache->rekeyEntity(sync_entity::weightBalance, op.entityId, serverId, op.id);
        } else {
            co_await cache->markEntitySynced(sync_entity::weightBalance, op.entityId, op.id);
        }
    } else if (op.operation == sync_op::remove) {
        const QString function = QStringLiteral("weightBalance:remove");
        const QJsonObject args{{QStringLiteral("id"), op.entityId}};
        co_await call(function, args);
    }
}

// Submits a report and limits its attempts. Below the limit a failure is thrown on to runPass();
// at the limit the report is marked rejected and the method returns normally, which takes it out
// of the queue.
QCoro::Task<void> SyncService::syncFuelCorrection(SyncOperation op, QJsonObject data)
{
    QPointer<SyncService> self(this);
    QPointer<UserDataCache> cache = m_cache;
    if (op.operation != sync_op::create) {
        log(QStringLiteral("fuel corrections only support create"));
        co_return;
    }
    // Holds the error beyond the catch block, where co_await is not allowed. It also keeps the
    // cache writes outside the try, so an error while marking the report submitted is not taken
    // for a refusal by the backend.
    std::optional<QString> failure;
    try {
        const QString function = QStringLiteral("corrections:submit");
        const QJsonValue answer = co_await call(function, data);
        const QString text = answerText(answer);
        if (text.isEmpty()) {
            throw SyncProtocolError(QStringLiteral("corrections:submit returned no id (got: %1)").arg(text));
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || !cache) {
        co_return;
    }
    if (!failure) {
        co_await cache->markFuelCorrectionSubmitted(op.entityId);
        co_return;
    }
    // retryCount holds the earlier failures, so this one is added. With a limit of 3, for example,
    // counts 0 and 1 throw again and count 2 leads to the rejection.
    const int attempt = op.retryCount + 1;
    if (attempt < kFuelCorrectionMaxAttempts) {
        throw SyncProtocolError(*failure);
    }
    log(QStringLiteral("fuel correction %1 rejected after %2 attempts: %3").arg(op.entityId).arg(attempt).arg(*failure));
    co_await cache->markFuelCorrectionRejected(op.entityId);
}

// Create and update send the queued data; remove needs just the id. Each branch writes to the
// cache after its call has succeeded, so a failed call leaves the entry as it was.
QCoro::Task<void> SyncService::syncLogbook(SyncOperation op, QJsonObject data)
{
    QPointer<SyncService> self(this);
    QPointer<UserDataCache> cache = m_cache;
    if (op.operation == sync_op::create) {
        const QString function = QStringLiteral("logbook:create");
        const QJsonValue answer = co_await call(function, data);
        const QString serverId = answerId(answer);
        // The entry is marked synced under the backend's id, so an answer without one has to fail
        // the operation.
        if (serverId.isEmpty()) {
            throw SyncProtocolError(QStringLiteral("logbook:create returned no id (got: %1)").arg(answerText(answer)));
        }
        if (self && cache) {
            co_await cache->markLogbookEntrySynced(op.entityId, serverId, op.id);
        }
    } else if (op.operation == sync_op::update) {
        const QString function = QStringLiteral("logbook:update");
        const QJsonObject args = updateArgs(op.entityId, data);
        co_await call(function, args);
        if (self && cache) {
            // Both ids are the same because an update leaves the entry's id unchanged.
            co_await cache->markLogbookEntrySynced(op.entityId, op.entityId, op.id);
        }
    } else if (op.operation == sync_op::remove) {
        // An entry still under a local id has no backend id to name, so "local_3" is removed by
        // client id and any other id directly.
        if (isLocalId(op.entityId)) {
            const QString function = QStringLiteral("logbook:removeByClientId");
            const QJsonObject args{{QStringLiteral("clientId"), op.entityId}};
            co_await call(function, args);
        } else {
            const QString function = QStringLiteral("logbook:remove");
            const QJsonObject args{{QStringLiteral("id"), op.entityId}};
            co_await call(function, args);
        }
        if (self && cache) {
            co_await cache->purgeLogbookEntry(op.entityId);
        }
    }
}

namespace {

// One entry of a "logbook:importBatch" call, from the stored entry JSON.
QJsonObject importObject(const QString& rowId, const QJsonObject& entry)
{
    // The row's id is the key by which the answers are matched to the entries later. The date is
    // taken over without a fallback.
    QJsonObject object{{QStringLiteral("clientId"), rowId}, {QStringLiteral("date"), entry.value(QStringLiteral("date"))}};
    // For optional fields: a missing or null value leaves the key out of the call.
    const auto copyIfSet = [&](const QString& key) {
        const QJsonValue value = entry.value(key);
        if (!value.isNull() && !value.isUndefined()) {
            object.insert(key, value);
        }
    };
    // For fields that are sent in every case: a missing or null value is replaced by the fallback.
    // An entry with just a date and a totalTime of 1.5 goes out with empty texts, zero landings,
    // "vfr" and false, but without a picTime key.
    const auto copyOr = [&](const QString& key, const QJsonValue& fallback) {
        const QJsonValue value = entry.value(key);
        object.insert(key, value.isNull() || value.isUndefined() ? fallback : value);
    };
    const QString empty;
    copyIfSet(QStringLiteral("aircraftId"));
    for (const QString& key : {QStringLiteral("aircraftTailNumber"), QStringLiteral("aircraftType"), QStringLiteral("departure"),
                               QStringLiteral("destination")}) {
        copyOr(key, empty);
    }
    copyIfSet(QStringLiteral("route"));
    copyOr(QStringLiteral("totalTime"), 0);
    for (const QString& key : {QStringLiteral("picTime"), QStringLiteral("sicTime"), QStringLiteral("dualReceivedTime"),
                               QStringLiteral("soloTime"), QStringLiteral("crossCountryTime"), QStringLiteral("nightTime"),
                               QStringLiteral("actualInstrumentTime"), QStringLiteral("simulatedInstrumentTime")}) {
        copyIfSet(key);
    }
    for (const QString& key : {QStringLiteral("landingsDay"), QStringLiteral("landingsNight"), QStringLiteral("landingsFullStop")}) {
        copyOr(key, 0);
    }
    copyIfSet(QStringLiteral("landingsNightFullStop"));
    copyOr(QStringLiteral("instrumentApproaches"), 0);
    copyOr(QStringLiteral("holds"), 0);
    copyOr(QStringLiteral("flightRules"), QStringLiteral("vfr"));
    copyOr(QStringLiteral("isCrossCountry"), false);
    copyIfSet(QStringLiteral("remarks"));
    return object;
}

} // namespace

// Sends many entries in one call. The operation holds just their ids; the content comes from the
// rows as stored now, so edits made after queuing are included.
QCoro::Task<void> SyncService::syncLogbookBatch(QJsonObject data)
{
    QPointer<SyncService> self(this);
    QPointer<UserDataCache> cache = m_cache;
    QStringList ids;
    for (const QJsonValue& id : data.value(QStringLiteral("ids")).toArray()) {
        if (const auto text = lenient_json::asText(id)) {
            ids.append(*text);
        }
    }
    const std::vector<Row> rows = co_await cache->getLogbookRowsByIds(ids);
    if (!self || !cache) {
        co_return;
    }
    QJsonArray entries;
    for (const Row& row : rows) {
        // An entry deleted since the batch was queued must not be created on the backend by it.
        if (row.optText(QStringLiteral("sync_state")) == QStringLiteral("pending_delete")) {
            continue;
        }
        try {
            entries.append(importObject(row.text(QStringLiteral("id")), storedRecord(row)));
        } catch (const JsonFormatError& e) {
            // Stays pending with its row; the rest of the batch goes.
            log(QStringLiteral("Skipped an entry of an import batch: ") + QString::fromUtf8(e.what()));
        }
    }
    // Nothing left to import, so the backend is not called and the operation counts as done.
    if (entries.isEmpty()) {
        co_return;
    }
    const QString function = QStringLiteral("logbook:importBatch");
    const QJsonObject args{{QStringLiteral("entries"), entries}};
    const QJsonValue answer = co_await call(function, args);
    if (answer.isNull() || answer.isUndefined()) {
        throw SyncProtocolError(QStringLiteral("logbook:importBatch returned null"));
    }
    // Pairs of client id and backend id, taken from results that have both. If three entries were
    // sent and two are answered in full, two are marked and the third is left as it is. An answer
    // without a "results" array gives no pairs and is not an error.
    std::vector<std::pair<QString, QString>> answered;
    for (const QJsonValue& result : answer.toObject().value(QStringLiteral("results")).toArray()) {
        const QJsonObject item = result.toObject();
        const QString clientId = lenient_json::asText(item.value(QStringLiteral("clientId"))).value_or(QString());
        const QString serverId = lenient_json::asText(item.value(QStringLiteral("id"))).value_or(QString());
        if (!clientId.isEmpty() && !serverId.isEmpty()) {
            answered.emplace_back(clientId, serverId);
        }
    }
    // All pairs go to the cache in one call, after the whole answer has been read.
    if (self && cache) {
        co_await cache->markLogbookEntriesSynced(std::move(answered));
    }
}

} // namespace qm
