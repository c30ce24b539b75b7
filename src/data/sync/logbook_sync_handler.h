#pragma once

#include "data/sync/sync_handler.h"

namespace qm {

// Logbook entries one at a time: "logbook:create" (the answer's id re-keys the entry),
// ":update", and a delete by client id for an entry the backend never answered for, by id otherwise.
class LogbookSyncHandler : public SyncHandler {
public:
    QCoro::Task<void> process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const override;
};

} // namespace qm
