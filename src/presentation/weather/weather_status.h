#pragma once

#include "domain/common/enum_names.h"

namespace qm {

// The life of a weather load: initial until the first, loading while one runs, then loaded or
// error.
enum class WeatherStatus { initial, loading, loaded, error };

template <>
struct EnumNames<WeatherStatus> {
    static constexpr std::string_view type = "WeatherStatus";
    static constexpr std::array<std::string_view, 4> members = {"initial", "loading", "loaded", "error"};
};

// "WeatherStatus.loaded", as log lines write it.
inline QString weatherStatusText(WeatherStatus status) { return enumToString(status); }

} // namespace qm
