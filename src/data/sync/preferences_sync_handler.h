#pragma once

#include "data/sync/sync_handler.h"

namespace qm {

// The pilot's preferences: an "update" sends "preferences:update" with the queued arguments.
class PreferencesSyncHandler : public SyncHandler {
public:
    QCoro::Task<void> process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const override;
};

} // namespace qm
