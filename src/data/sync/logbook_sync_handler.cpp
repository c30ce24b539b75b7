/*
 * Sends one queued logbook change to the backend, then records the outcome in the local cache. The
 * operation name picks the branch, and a name other than create, update or delete finishes with no
 * call at all. In each branch the backend call comes first, so an exception from it leaves the
 * cache untouched.
 */
#include "data/sync/logbook_sync_handler.h"

#include "data/sync/local_id.h"
#include "data/sync/sync_protocol_exception.h"
#include "data/sync/user_data_cache.h"

namespace qm {

QCoro::Task<void> LogbookSyncHandler::process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const
{
    if (op.operation == sync_op::create) {
        const QString function = QStringLiteral("logbook:create");
        const QJsonValue answer = co_await context.call(function, data);
        const QString serverId = answerId(answer);
        // Checked before the cache is told anything: without an id the entry can't be re-keyed, so
        // the operation fails instead of being marked synced.
        if (serverId.isEmpty()) {
            throw SyncProtocolException(QStringLiteral("logbook:create returned no id (got: %1)").arg(answerText(answer)));
        }
        if (context.alive()) {
            co_await context.cache->markLogbookEntrySynced(op.entityId, serverId, op.id);
        }
    } else if (op.operation == sync_op::update) {
        const QString function = QStringLiteral("logbook:update");
        const QJsonObject args = updateArgs(op.entityId, data);
        co_await context.call(function, args);
        if (context.alive()) {
            // An update brings no new id, so the entity id is passed both as the old and as the
            // new one.
            co_await context.cache->markLogbookEntrySynced(op.entityId, op.entityId, op.id);
        }
    } else if (op.operation == sync_op::remove) {
        // A local id is one the backend doesn't know as its own, so the delete has to name the
        // entry by client id.
        if (isLocalId(op.entityId)) {
            const QString function = QStringLiteral("logbook:removeByClientId");
            const QJsonObject args{{QStringLiteral("clientId"), op.entityId}};
            co_await context.call(function, args);
        } else {
            const QString function = QStringLiteral("logbook:remove");
            const QJsonObject args{{QStringLiteral("id"), op.entityId}};
            co_await context.call(function, args);
        }
        if (context.alive()) {
            co_await context.cache->purgeLogbookEntry(op.entityId);
        }
    }
}

} // namespace qm
