#include "data/sync/weight_balance_sync_handler.h"

#include "data/sync/local_id.h"
#include "data/sync/user_data_cache.h"

namespace qm {

QCoro::Task<void> WeightBalanceSyncHandler::process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const
{
    if (op.operation == sync_op::create || op.operation == sync_op::update) {
        const QString function = QStringLiteral("weightBalance:save");
        const QJsonValue answer = co_await context.call(function, data);
        if (!context.alive()) {
            co_return;
        }
        const QString serverId = answerId(answer);
        if (isLocalId(op.entityId) && !serverId.isEmpty()) {
            co_await context.cache->rekeyEntity(sync_entity::weightBalance, op.entityId, serverId, op.id);
        } else {
            co_await context.cache->markEntitySynced(sync_entity::weightBalance, op.entityId, op.id);
        }
    } else if (op.operation == sync_op::remove) {
        const QString function = QStringLiteral("weightBalance:remove");
        const QJsonObject args{{QStringLiteral("id"), op.entityId}};
        co_await context.call(function, args);
    }
}

} // namespace qm
