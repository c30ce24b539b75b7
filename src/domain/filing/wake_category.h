#pragma once

#include "domain/common/enum_names.h"

namespace qm {

// ICAO wake turbulence category of an aircraft; a filing profile stores its code.
enum class WakeCategory { light, medium, heavy, superHeavy };

template <>
struct EnumNames<WakeCategory> {
    static constexpr std::string_view type = "WakeCategory";
    static constexpr std::array<std::string_view, 4> members = {"light", "medium", "heavy", "superHeavy"};
    static constexpr std::array<std::string_view, 4> stored = {"L", "M", "H", "J"};
    static constexpr std::array<std::string_view, 4> labels = {"Light (≤ 15,500 lbs)", "Medium", "Heavy", "Super"};
};

} // namespace qm
