#pragma once

#include "data/sync/sync_handler.h"

namespace qm {

// The status of a pending flight, by its client id ("pendingFlights:updateStatus"), whatever the operation.
class PendingFlightStatusSyncHandler : public SyncHandler {
public:
    QCoro::Task<void> process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const override;
};

} // namespace qm
