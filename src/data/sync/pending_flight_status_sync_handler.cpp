/*
 * Passes a pending flight's status to the backend. The entity id goes out as the client id, and of
 * the queued data only `status` is sent.
 */
#include "data/sync/pending_flight_status_sync_handler.h"

namespace qm {

QCoro::Task<void> PendingFlightStatusSyncHandler::process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const
{
    const QString function = QStringLiteral("pendingFlights:updateStatus");
    const QJsonObject args{{QStringLiteral("clientId"), op.entityId}, {QStringLiteral("status"), data.value(QStringLiteral("status"))}};
    co_await context.call(function, args);
}

} // namespace qm
