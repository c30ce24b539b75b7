#pragma once

#include "core/utils/lat_lng.h"

#include <QDateTime>

#include <optional>

namespace qm {

// One fix as the flight detector sees it: knots and feet.
struct DetectorPosition {
    LatLng position;
    double speedKnots = 0.0;
    std::optional<double> altitudeFt;
    QDateTime timestamp;

    static constexpr double knotsPerMetrePerSecond = 1.94384;
    static constexpr double feetPerMetre = 3.28084;

    bool operator==(const DetectorPosition&) const = default;
};

} // namespace qm
