#pragma once

#include "domain/common/enum_names.h"

#include <QString>

namespace qm {

// What the sync indicator shows: nothing queued, a pass running, changes queued while online, no
// connection, or the last pass left operations in the queue (or failed).
enum class SyncStatus { synced, syncing, pending, offline, error };

template <>
struct EnumNames<SyncStatus> {
    static constexpr std::string_view type = "SyncStatus";
    static constexpr std::array<std::string_view, 5> members = {"synced", "syncing", "pending", "offline", "error"};
};

// "SyncStatus." followed by the value's name.
inline QString toString(SyncStatus status) { return enumToString(status); }

} // namespace qm
