#pragma once

#include "data/sync/sync_handler.h"

namespace qm {

// Fuel-price reports: a "create" submits the report ("corrections:submit"). A report that still
// fails at its fifth attempt is given up as "rejected" and leaves the queue.
class FuelCorrectionSyncHandler : public SyncHandler {
public:
    static constexpr int kMaxAttempts = 5;

    QCoro::Task<void> process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const override;
};

} // namespace qm
