#pragma once

#include "data/sync/sync_handler.h"

namespace qm {

// The single scratchpad document: an "update" sends "scratchpad:update" with the queued arguments.
class ScratchpadSyncHandler : public SyncHandler {
public:
    QCoro::Task<void> process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const override;
};

} // namespace qm
