#pragma once

#include "domain/common/enum_names.h"

namespace qm {

// Where the pilot wants station weather from. It only decides whether METARs heard over FIS-B
// are taken: internet loads run whatever the source, so fisb and both behave alike.
enum class WeatherSource { internet, fisb, both };

template <>
struct EnumNames<WeatherSource> {
    static constexpr std::string_view type = "WeatherSource";
    static constexpr std::array<std::string_view, 3> members = {"internet", "fisb", "both"};
};

} // namespace qm
