#pragma once

#include "core/utils/lat_lng.h"
#include "domain/common/enum_names.h"

#include <QString>

#include <optional>

namespace qm {

class Row;

enum class ObstacleThreat { critical, caution, clear, unknown };

template <>
struct EnumNames<ObstacleThreat> {
    static constexpr std::string_view type = "ObstacleThreat";
    static constexpr std::array<std::string_view, 4> members = {"critical", "caution", "clear", "unknown"};
};

// A charted obstacle. Heights in feet.
struct Obstacle {
    QString id;
    LatLng location;
    int aglHeight = 0;
    int amslHeight = 0;
    QString obstacleType;
    // The lighting code as published.
    QString lighting;

    // A row of the `obstacles` table; latitude and longitude are required numbers, heights are
    // truncated to whole feet and default to 0, texts default to empty.
    static Obstacle fromMap(const Row& row);

    bool operator==(const Obstacle&) const = default;
};

// How close an aircraft at `altitudeFt` (feet MSL) is to the top of the obstacle: below 100 ft
// of margin critical, below 1000 ft caution, else clear; unknown when the altitude is missing,
// not reliable or not a finite number.
ObstacleThreat classifyObstacleThreat(const Obstacle& obstacle, std::optional<double> altitudeFt, bool altitudeReliable);

} // namespace qm
