/*
 * Forwards queued updates of the single scratchpad to the backend unchanged; any other operation
 * finishes without a call, and the cache is not involved.
 */
#include "data/sync/scratchpad_sync_handler.h"

namespace qm {

QCoro::Task<void> ScratchpadSyncHandler::process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const
{
    if (op.operation == sync_op::update) {
        const QString function = QStringLiteral("scratchpad:update");
        co_await context.call(function, data);
    }
}

} // namespace qm
