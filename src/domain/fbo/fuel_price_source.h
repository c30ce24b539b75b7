#pragma once

#include "domain/common/enum_names.h"

namespace qm {

// Where a fuel price comes from: the downloaded FBO directory, a newer observation (the
// directory's override table or a pilot's report the backend accepted), or this device's own
// report that the backend has not accepted yet.
enum class FuelPriceSource { airnav, pilot, pendingLocal };

template <>
struct EnumNames<FuelPriceSource> {
    static constexpr std::string_view type = "FuelPriceSource";
    static constexpr std::array<std::string_view, 3> members = {"airnav", "pilot", "pendingLocal"};
};

} // namespace qm
