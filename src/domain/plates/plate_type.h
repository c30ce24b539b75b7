#pragma once

#include "domain/common/enum_names.h"

#include <QString>

namespace qm {

// The kinds of plate in a state bundle, in the order the plate lists group them.
enum class PlateType { approach, sid, star, airportDiagram, minimums, hotSpots, visual, other };

template <>
struct EnumNames<PlateType> {
    static constexpr std::string_view type = "PlateType";
    static constexpr std::array<std::string_view, 8> members = {
        "approach", "sid", "star", "airportDiagram", "minimums", "hotSpots", "visual", "other"};
    static constexpr std::array<std::string_view, 8> stored = {
        "APPROACH", "SID", "STAR", "AIRPORT_DIAGRAM", "MINIMUMS", "HOT_SPOT", "VISUAL", "OTHER"};
};

struct PlateTypeExtension {
    // The type of a code in any case; "TAKEOFF_MINIMUMS" is minimums and any other unknown text
    // is other. Never fails.
    static PlateType fromCode(const QString& code);
};

} // namespace qm
