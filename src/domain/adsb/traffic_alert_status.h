#pragma once

#include "domain/common/enum_names.h"

namespace qm {

// The receiver's traffic alert flag for a target.
enum class TrafficAlertStatus { noAlert, trafficAdvisory };

template <>
struct EnumNames<TrafficAlertStatus> {
    static constexpr std::string_view type = "TrafficAlertStatus";
    static constexpr std::array<std::string_view, 2> members = {"noAlert", "trafficAdvisory"};
};

} // namespace qm
