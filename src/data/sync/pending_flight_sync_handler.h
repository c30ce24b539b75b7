#pragma once

#include "data/sync/sync_handler.h"

namespace qm {

// A flight handed to the backend for later ("pendingFlights:create"); the answer must carry an id.
class PendingFlightSyncHandler : public SyncHandler {
public:
    QCoro::Task<void> process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const override;
};

} // namespace qm
