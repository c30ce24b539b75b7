#pragma once

#include "domain/common/enum_names.h"

namespace qm {

// The part of the flight a navigation-log leg belongs to.
enum class FlightPhase { climb, cruise, descent };

template <>
struct EnumNames<FlightPhase> {
    static constexpr std::string_view type = "FlightPhase";
    static constexpr std::array<std::string_view, 3> members = {"climb", "cruise", "descent"};
};

} // namespace qm
