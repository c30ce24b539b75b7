#include "data/sync/record_sync_handler.h"

#include "core/log/app_logger.h"
#include "data/sync/user_data_cache.h"

namespace qm {

RecordSyncHandler::RecordSyncHandler(QString entityType, QString module) : m_entityType(std::move(entityType)), m_module(std::move(module)) {}

QCoro::Task<void> RecordSyncHandler::process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const
{
    // The work runs on copies, so nothing of this handler is read after a wait.
    return send(m_entityType, m_module, std::move(op), std::move(data), std::move(context));
}

QCoro::Task<void> RecordSyncHandler::send(QString entityType, QString module, SyncOperation op, QJsonObject data, SyncHandlerContext context)
{
    // Checklists are not kept in the cache; aircraft and flight plans are.
    const bool cached = entityType != sync_entity::checklist;
    if (op.operation == sync_op::create) {
        const QString function = module + QStringLiteral(":create");
        const QJsonValue answer = co_await context.call(function, data);
        if (!context.alive() || !cached) {
            co_return;
        }
        const QString serverId = answerId(answer);
        if (!serverId.isEmpty()) {
            co_await context.cache->rekeyEntity(entityType, op.entityId, serverId, op.id);
        } else {
            // Created, but its id is unknown here: the local copy is marked synced so that the next
            // server list replaces it instead of showing it twice.
            AppLogger::debug(logSource(), QStringLiteral("%1 answered without an id for %2").arg(function, op.entityId));
            co_await context.cache->markEntitySynced(entityType, op.entityId, op.id);
        }
    } else if (op.operation == sync_op::update) {
        const QString function = module + QStringLiteral(":update");
        const QJsonObject args = updateArgs(op.entityId, data);
        co_await context.call(function, args);
        if (context.alive() && cached) {
            co_await context.cache->markEntitySynced(entityType, op.entityId, op.id);
        }
    } else if (op.operation == sync_op::remove) {
        const QString function = module + QStringLiteral(":remove");
        const QJsonObject args{{QStringLiteral("id"), op.entityId}};
        co_await context.call(function, args);
    }
}

} // namespace qm
