#pragma once

#include "domain/common/enum_names.h"

#include <QString>

namespace qm {

// The levels of the animated wind overlay; the stored text is the weather API's value.
enum class WindLevel { surface, mb850, mb700, mb500, mb300, mb250 };

template <>
struct EnumNames<WindLevel> {
    static constexpr std::string_view type = "WindLevel";
    static constexpr std::array<std::string_view, 6> members = {"surface", "mb850", "mb700", "mb500", "mb300", "mb250"};
    static constexpr std::array<std::string_view, 6> stored = {"10m", "850mb", "700mb", "500mb", "300mb", "250mb"};
    // The level chip's main text: the height a pilot thinks in.
    static constexpr std::array<std::string_view, 6> labels = {"Surface", "5,000 ft", "10,000 ft", "FL180", "FL300", "FL340"};
    // The chip's small text under it: what the level is in the model.
    static constexpr std::array<std::string_view, 6> sublabels = {"10 m AGL", "850 mb", "700 mb", "500 mb", "300 mb", "250 mb"};
};

// The small text under a level's chip ("10 m AGL", "850 mb", ...).
inline QString windLevelSublabel(WindLevel level)
{
    return enum_names_detail::entry(EnumNames<WindLevel>::sublabels, level);
}

// The level with that API value; surface for any other text.
inline WindLevel windLevelFromApiValue(const QString& value)
{
    return enumFromStored<WindLevel>(value).value_or(WindLevel::surface);
}

} // namespace qm
