/*
 * Brings one scratchpad pad on the backend in line with the local row. The row is read first,
 * because it supplies both the content to send and the backend id that decides between the calls
 * by id and those by client id. The cache is updated last, once the backend call has succeeded.
 */
#include "data/sync/scratchpad_pad_sync_handler.h"

#include "data/sync/sync_protocol_exception.h"
#include "data/sync/user_data_cache.h"

namespace qm {

QCoro::Task<void> ScratchpadPadSyncHandler::process(SyncOperation op, QJsonObject /*data*/, SyncHandlerContext context) const
{
    const std::optional<Row> row = co_await context.cache->scratchpadRowForSync(op.entityId);
    // Reading the row is itself a wait, so the service or cache may have gone before anything is
    // sent.
    if (!context.alive()) {
        co_return;
    }
    // Empty both when the row is missing and when it has no backend id yet; either way the calls
    // below fall back to the client id.
    const QString convexId = row ? row->optText(QStringLiteral("convex_id")).value_or(QString()) : QString();
    if (op.operation == sync_op::upsert) {
        // With no row there is nothing to upload, and a pad waiting for deletion must not be sent
        // again. The operation ends without an error.
        if (!row || row->optText(QStringLiteral("sync_state")) == QStringLiteral("pending_delete")) {
            co_return;
        }
        // The content as saved now, not as it was when the change was queued.
        const QJsonObject pad = storedRecord(*row);
        // Taken from the same row as the content and handed to the cache after the call, so the
        // cache learns which version was sent even if the pad was edited during the wait.
        const qint64 updatedAt = row->optInteger(QStringLiteral("updated_at")).value_or(0);
        const QString name = textOr(pad, QStringLiteral("name"), QString());
        const QString content = textOr(pad, QStringLiteral("content"), QString());
        QString serverId;
        if (!convexId.isEmpty()) {
            const QString function = QStringLiteral("scratchpads:update");
            const QJsonObject args{{QStringLiteral("id"), convexId}, {QStringLiteral("name"), name}, {QStringLiteral("content"), content}};
            co_await context.call(function, args);
            // The update's answer is not read; the id already known is the one recorded.
            serverId = convexId;
        } else {
            const QString function = QStringLiteral("scratchpads:upsert");
            const QJsonObject args{{QStringLiteral("clientId"), op.entityId},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("template"), textOr(pad, QStringLiteral("template"), QStringLiteral("blank"))},
                                   {QStringLiteral("content"), content},
                                   {QStringLiteral("updatedAt"), updatedAt}};
            const QJsonValue answer = co_await context.call(function, args);
            serverId = answerId(answer);
            if (serverId.isEmpty()) {
                throw SyncProtocolException(QStringLiteral("scratchpads:upsert returned no id (%1)").arg(answerText(answer)));
            }
        }
        if (context.alive()) {
            co_await context.cache->markScratchpadSynced(serverId, op.entityId, updatedAt, op.id);
        }
    } else if (op.operation == sync_op::remove) {
        // Unlike the upsert, a delete goes ahead without a row, using the client id.
        if (!convexId.isEmpty()) {
            const QString function = QStringLiteral("scratchpads:remove");
            const QJsonObject args{{QStringLiteral("id"), convexId}};
            co_await context.call(function, args);
        } else {
            const QString function = QStringLiteral("scratchpads:removeByClientId");
            const QJsonObject args{{QStringLiteral("clientId"), op.entityId}};
            co_await context.call(function, args);
        }
        if (context.alive()) {
            co_await context.cache->purgeScratchpadTombstone(op.entityId);
        }
    }
}

} // namespace qm
