#pragma once

#include "data/sync/sync_status.h"

#include <variant>

namespace qm {

// Reads the status, count and connection once, then follows the sync service and connectivity.
struct InitializeSync {
    bool operator==(const InitializeSync&) const = default;
};

// Asks the sync service for a pass; the state follows through its status changes.
struct SyncNow {
    bool operator==(const SyncNow&) const = default;
};

// Sent by the holder to itself when the sync status or the connection changed.
struct SyncStatusChanged {
    SyncStatus status = SyncStatus::synced;
    int pendingCount = 0;
    bool isOnline = true;
    bool operator==(const SyncStatusChanged&) const = default;
};

using SyncEvent = std::variant<InitializeSync, SyncNow, SyncStatusChanged>;

} // namespace qm
