#pragma once

#include "domain/common/enum_names.h"

#include <QString>

#include <optional>

namespace qm {

// Where a NOTAM comes from.
enum class NotamClassification { domestic, fdc, military, international, localMilitary, unknown };

template <>
struct EnumNames<NotamClassification> {
    static constexpr std::string_view type = "NotamClassification";
    static constexpr std::array<std::string_view, 6> members = {"domestic", "fdc", "military", "international", "localMilitary", "unknown"};
    static constexpr std::array<std::string_view, 6> stored = {"DOMESTIC", "FDC", "MILITARY", "INTERNATIONAL", "LOCAL_MILITARY", "UNKNOWN"};
};

// Upper-cased and compared whole with the stored texts (no trimming); no match, and no text, is
// unknown.
NotamClassification notamClassificationFromString(const std::optional<QString>& text);

} // namespace qm
