#pragma once

#include "domain/common/enum_names.h"
#include <QString>

#include <chrono>

namespace qm {

// The fuel reserve a flight must carry beyond its trip fuel.
enum class FuelReserveType { vfrDay, vfrNight, ifr };

template <>
struct EnumNames<FuelReserveType> {
    static constexpr std::string_view type = "FuelReserveType";
    static constexpr std::array<std::string_view, 3> members = {"vfrDay", "vfrNight", "ifr"};
    static constexpr std::array<std::string_view, 3> labels = {"VFR Day (30min)", "VFR Night (45min)", "IFR (45min)"};
};

// 30 minutes by day VFR, 45 by night VFR and IFR.
std::chrono::minutes reserveTime(FuelReserveType type);

} // namespace qm
