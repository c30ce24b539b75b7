#pragma once

#include "domain/common/enum_names.h"

#include <QString>

#include <optional>

namespace qm {

// The approach role of a procedure leg point.
enum class WaypointRole { iaf, ifFix, faf, map, stepDown, normal };

template <>
struct EnumNames<WaypointRole> {
    static constexpr std::string_view type = "WaypointRole";
    static constexpr std::array<std::string_view, 6> members = {"iaf", "ifFix", "faf", "map", "stepDown", "normal"};
    static constexpr std::array<std::string_view, 6> labels = {
        "Initial Approach Fix", "Intermediate Fix", "Final Approach Fix", "Missed Approach Point", "Step-Down Fix", "Waypoint"};
};

// "IAF", "IF", "FAF", "MAP", "SD", and the empty text for normal.
QString code(WaypointRole role);
// The role from the four-character waypoint description code of a procedure leg. The fourth
// character is looked at before the third, so "E  A" is a final approach fix.
WaypointRole waypointRoleFromWaypointDesc(const std::optional<QString>& code);

} // namespace qm
