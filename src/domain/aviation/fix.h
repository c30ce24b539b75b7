#pragma once

#include "core/utils/lat_lng.h"
#include "domain/common/enum_names.h"

#include <QString>

#include <optional>

namespace qm {

enum class FixCategory { enroute, terminal, rnav, unknown };

template <>
struct EnumNames<FixCategory> {
    static constexpr std::string_view type = "FixCategory";
    static constexpr std::array<std::string_view, 4> members = {"enroute", "terminal", "rnav", "unknown"};
    static constexpr std::array<std::string_view, 4> labels = {"Enroute", "Terminal", "RNAV", "Unknown"};
    static constexpr std::array<std::string_view, 4> stored = {"ENROUTE", "TERMINAL", "RNAV", "UNKNOWN"};
};

// The category whose code equals the upper-cased text (not trimmed); unknown otherwise.
FixCategory fixCategoryFromString(const std::optional<QString>& text);

// A named fix.
struct Fix {
    QString id;
    QString name;
    LatLng location;
    FixCategory category = FixCategory::unknown;
    std::optional<QString> artccId;
    std::optional<QString> state;

    // Nautical miles on the WGS-84 ellipsoid (whole metres / 1852). Throws GeodesyError for
    // nearly antipodal points.
    double distanceFrom(LatLng position) const;

    // "Fix(BRAVO: BRAVO)", for logs.
    QString toString() const;

    bool operator==(const Fix&) const = default;
};

} // namespace qm
