#pragma once

#include "data/sync/sync_handler.h"

namespace qm {

// User waypoints: an "upsert" sends the waypoint as saved now by client id
// ("userWaypoints:upsert"), a "delete" removes it by client id and drops its tombstone.
class UserWaypointSyncHandler : public SyncHandler {
public:
    QCoro::Task<void> process(SyncOperation op, QJsonObject data, SyncHandlerContext context) const override;
};

} // namespace qm
