#pragma once

#include "domain/common/enum_names.h"

#include <QString>

#include <optional>

namespace qm {

// The kind of a temporary flight restriction.
enum class TfrType { disaster, nationalSecurity, presidential, spaceOperations, specialEvents, security, unknown };

// Stored and shown as the same text: JSON holds the label ("Disaster/Hazard", ...).
template <>
struct EnumNames<TfrType> {
    static constexpr std::string_view type = "TfrType";
    static constexpr std::array<std::string_view, 7> members = {
        "disaster", "nationalSecurity", "presidential", "spaceOperations", "specialEvents", "security", "unknown"};
    static constexpr std::array<std::string_view, 7> stored = {
        "Disaster/Hazard", "National Security", "Presidential", "Space Operations", "Special Events", "Security", "Unknown"};
    static constexpr std::array<std::string_view, 7> labels = stored;
};

// Lower-cased, then the first of these words it contains: "disaster" or "hazard", "national
// security", "presidential", "space", "special" or "event", "security"; otherwise, and for no
// text, unknown. Every stored text reads back as its own value.
TfrType tfrTypeFromString(const std::optional<QString>& text);

} // namespace qm
