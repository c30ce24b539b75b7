#pragma once

#include "data/sync/sync_handler.h"

namespace qm {

// Scratchpad pads: an "upsert" sends the pad as saved now ("scratchpads:update" once it has a
// backend id, "scratchpads:upsert" by client id before), a "delete" removes it and its tombstone.
class ScratchpadPadSyncHandler : public SyncHandler {
public:
    QCoro::Task<void> process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const override;
};

} // namespace qm
