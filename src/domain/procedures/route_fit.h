#pragma once

#include "domain/procedures/suggested_route.h"

#include <QString>

#include <optional>
#include <utility>

namespace qm {

enum class RouteFitClass { good, neutral, mismatch };

// How well a suggested route suits the aircraft's cruise altitude and speed.
struct RouteFit {
    RouteFitClass fitClass = RouteFitClass::neutral;
    int score = 0;
    std::optional<QString> reason; // set only for mismatches
    bool operator==(const RouteFit&) const = default;
};

// Numbers of 999 or less are hundreds of feet ("050-090" → 5000–9000); none without digits.
std::optional<std::pair<int, int>> parseAltitudeBandFt(const std::optional<QString>& text);

RouteFit rateRouteFit(const SuggestedRoute& route, std::optional<int> cruiseAltitudeFt, std::optional<double> trueAirspeedKts);

} // namespace qm
