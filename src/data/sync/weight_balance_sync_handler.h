#pragma once

#include "data/sync/sync_handler.h"

namespace qm {

// Weight-and-balance profiles: a create or an update is one "weightBalance:save"; a profile saved
// under a local id takes the backend's id from the answer.
class WeightBalanceSyncHandler : public SyncHandler {
public:
    QCoro::Task<void> process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const override;
};

} // namespace qm
