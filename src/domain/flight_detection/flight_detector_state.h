#pragma once

#include "domain/common/enum_names.h"

namespace qm {

// The detector's four states, in this order.
enum class FlightDetectorState { onGround, possibleTakeoff, inFlight, possibleLanding };

template <>
struct EnumNames<FlightDetectorState> {
    static constexpr std::string_view type = "FlightDetectorState";
    static constexpr std::array<std::string_view, 4> members = {"onGround", "possibleTakeoff", "inFlight", "possibleLanding"};
};

} // namespace qm
