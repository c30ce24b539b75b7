#pragma once

#include "domain/common/enum_names.h"

namespace qm {

// Where the traffic picture comes from: the ADS-B receiver or the internet traffic service.
enum class TrafficSource { gdl90, openSky };

template <>
struct EnumNames<TrafficSource> {
    static constexpr std::string_view type = "TrafficSource";
    static constexpr std::array<std::string_view, 2> members = {"gdl90", "openSky"};
};

} // namespace qm
