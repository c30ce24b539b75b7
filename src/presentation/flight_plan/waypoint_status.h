#pragma once

#include "domain/common/enum_names.h"

namespace qm {

// How a route marker is drawn while navigating: passed, the one being flown to, or still ahead.
enum class WaypointStatus { completed, next, future };

template <>
struct EnumNames<WaypointStatus> {
    static constexpr std::string_view type = "WaypointStatus";
    static constexpr std::array<std::string_view, 3> members = {"completed", "next", "future"};
};

} // namespace qm
