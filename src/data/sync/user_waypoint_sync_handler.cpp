/*
 * Sends one waypoint change to the server and then records the outcome in the local cache. The row
 * is read first; an upsert sends its current content, while a remove sends only the client id.
 * After the row read and after each server call, context.alive() is checked before the work goes
 * on to the cache.
 */
#include "data/sync/user_waypoint_sync_handler.h"

#include "data/sync/sync_protocol_exception.h"
#include "data/sync/user_data_cache.h"
#include "domain/common/lenient_json.h"

namespace qm {

QCoro::Task<void> UserWaypointSyncHandler::process(SyncOperation op, QJsonObject /*data*/, SyncHandlerContext context) const
{
    const std::optional<Row> row = co_await context.cache->userWaypointRowForSync(op.entityId);
    if (!context.alive()) {
        co_return;
    }
    if (op.operation == sync_op::upsert) {
        // A row that is gone or marked for deletion has nothing to upsert, so the server is not
        // called.
        if (!row || row->optText(QStringLiteral("sync_state")) == QStringLiteral("pending_delete")) {
            co_return;
        }
        const QJsonObject waypoint = storedRecord(*row);
        // The same time goes to the server and later to markUserWaypointSynced, which thus learns
        // which state of the row was sent even if it was edited during the call.
        const qint64 updatedAt = row->optInteger(QStringLiteral("updated_at")).value_or(0);
        QJsonObject args{{QStringLiteral("clientId"), op.entityId},
                         {QStringLiteral("name"), textOr(waypoint, QStringLiteral("name"), QString())},
                         {QStringLiteral("lat"), lenient_json::asReal(waypoint.value(QStringLiteral("lat"))).value_or(0.0)},
                         {QStringLiteral("lng"), lenient_json::asReal(waypoint.value(QStringLiteral("lng"))).value_or(0.0)},
                         {QStringLiteral("updatedAt"), updatedAt}};
        if (const auto note = lenient_json::asText(waypoint.value(QStringLiteral("note")))) {
            args.insert(QStringLiteral("note"), *note);
        }
        const QString function = QStringLiteral("userWaypoints:upsert");
        const QJsonValue answer = co_await context.call(function, args);
        const QString serverId = answerId(answer);
        // Throwing here keeps the row from being marked as synced without a server id.
        if (serverId.isEmpty()) {
            throw SyncProtocolException(QStringLiteral("userWaypoints:upsert returned no id (%1)").arg(answerText(answer)));
        }
        if (context.alive()) {
            co_await context.cache->markUserWaypointSynced(serverId, op.entityId, updatedAt, op.id);
        }
    } else if (op.operation == sync_op::remove) {
        const QString function = QStringLiteral("userWaypoints:removeByClientId");
        const QJsonObject args{{QStringLiteral("clientId"), op.entityId}};
        co_await context.call(function, args);
        // The tombstone is purged only once the server call has returned; if that throws, it
        // stays.
        if (context.alive()) {
            co_await context.cache->purgeUserWaypointTombstone(op.entityId);
        }
    }
}

} // namespace qm
