/*
 * Lists what the METAR map markers can show and pairs each choice with its name and its short
 * display label.
 */
#pragma once

#include "domain/common/enum_names.h"

#include <QString>

namespace qm {

// What the map's METAR markers show.
enum class MetarOverlayType { flightCategories, ceilings, visibility, temperature, dewPointSpread };

template <>
struct EnumNames<MetarOverlayType> {
    static constexpr std::string_view type = "MetarOverlayType";
    // Entries follow the enumerators' order: visibility, third, pairs with "Vis".
    static constexpr std::array<std::string_view, 5> members = {
        "flightCategories", "ceilings", "visibility", "temperature", "dewPointSpread"};
    static constexpr std::array<std::string_view, 5> labels = {"Flt Cat", "Ceiling", "Vis", "Temp", "Td Spread"};
};

} // namespace qm
