#pragma once

#include "domain/common/enum_names.h"

#include <QString>

#include <optional>

namespace qm {

// The four-step flight category scale. The declaration order is significant: later is worse.
enum class FlightCategory { vfr, mvfr, ifr, lifr };

// Stored: "VFR", "MVFR", "IFR" or "LIFR": what JSON holds and what screens print.
template <>
struct EnumNames<FlightCategory> {
    static constexpr std::string_view type = "FlightCategory";
    static constexpr std::array<std::string_view, 4> members = {"vfr", "mvfr", "ifr", "lifr"};
    static constexpr std::array<std::string_view, 4> stored = {"VFR", "MVFR", "IFR", "LIFR"};
};

// Upper-cased, then matched against the stored texts; any other text reads as vfr.
FlightCategory flightCategoryFromString(const QString& text);

// The later of the two in the scale.
constexpr FlightCategory worseFlightCategory(FlightCategory a, FlightCategory b) { return a >= b ? a : b; }

// The category of a ceiling (feet) and a visibility (statute miles), each judged on its own and
// the worse one taken:
//   ceiling  < 500 LIFR, < 1000 IFR, <= 3000 MVFR, else VFR;
//   visibility < 1.0 LIFR, < 3.0 IFR, <= 5.0 MVFR, else VFR.
// A missing (or non-finite) value takes no part; with neither known the result is nullopt.
std::optional<FlightCategory> computeFlightCategory(std::optional<int> ceilingFt, std::optional<double> visibilityMi);

} // namespace qm
