/*
 * Creates a pending flight on the backend from the queued arguments; other operations end without
 * a call.
 */
#include "data/sync/pending_flight_sync_handler.h"

#include "data/sync/sync_protocol_exception.h"

namespace qm {

QCoro::Task<void> PendingFlightSyncHandler::process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const
{
    if (op.operation != sync_op::create) {
        co_return;
    }
    const QString function = QStringLiteral("pendingFlights:create");
    const QJsonValue answer = co_await context.call(function, data);
    // The answer is only tested for being there; its value is not kept, and nothing is written to
    // the cache.
    if (answer.isNull() || answer.isUndefined()) {
        throw SyncProtocolException(QStringLiteral("pendingFlights:create returned no id"));
    }
}

} // namespace qm
