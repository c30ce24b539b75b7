#pragma once

#include "data/sync/sync_status.h"

#include <optional>

namespace qm {

// What the sync indicator shows: the sync service's status, the number of queued operations,
// whether the machine is online, and whether the holder has read them yet.
struct SyncState {
    SyncStatus status = SyncStatus::synced;
    int pendingCount = 0;
    bool isOnline = true;
    bool isInitialized = false;

    // Status, count and online flag change together; the initialised flag only when given.
    SyncState copyWith(SyncStatus newStatus, int newPendingCount, bool newIsOnline,
                       std::optional<bool> newIsInitialized = std::nullopt) const
    {
        return SyncState{newStatus, newPendingCount, newIsOnline, newIsInitialized.value_or(isInitialized)};
    }

    bool operator==(const SyncState&) const = default;
};

} // namespace qm
