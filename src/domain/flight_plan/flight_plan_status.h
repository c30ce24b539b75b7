#pragma once

#include "domain/common/enum_names.h"

#include <QString>

namespace qm {

// Where a saved flight plan stands.
enum class FlightPlanStatus { draft, filed, active, completed, cancelled };

template <>
struct EnumNames<FlightPlanStatus> {
    static constexpr std::string_view type = "FlightPlanStatus";
    static constexpr std::array<std::string_view, 5> members = {"draft", "filed", "active", "completed", "cancelled"};
    static constexpr std::array<std::string_view, 5> labels = {"Draft", "Filed", "Active", "Completed", "Cancelled"};
};

// The member whose JSON text equals the lower-cased text; draft when none does.
FlightPlanStatus flightPlanStatusFromString(const QString& text);

} // namespace qm
