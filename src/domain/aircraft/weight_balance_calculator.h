#pragma once

#include "domain/aircraft/weight_balance_profile.h"
#include "domain/aircraft/weight_balance_result.h"

#include <map>
#include <span>

namespace qm {

// Loads a weight-and-balance profile and tests it against its envelope. Stateless: one constant
// instance serves every caller, from any thread.
class WeightBalanceCalculator {
public:
    // Pounds by station index; an index without an entry counts as 0.
    using StationWeights = std::map<int, double>;

    // Never fails. Weights for indices without a station are ignored; a weight that is not a
    // finite number is used as 0 (the entry shows what was counted), so no total, CG or moment
    // is ever NaN or infinite.
    WeightBalanceResult calculate(const WeightBalanceProfile& profile, const StationWeights& stationWeights) const;

    // Even-odd ray casting with x = arm and y = weight. Points on the lower or forward edge of a
    // rectangle count as inside, on the upper or aft edge as outside.
    static bool pointInPolygon(std::span<const CGEnvelopePoint> envelope, double x, double y);
    // Whether a CG can be checked against the envelope: at least 3 points enclosing an area. Points
    // all at one weight or on one line hold no loading, so a verdict from them means nothing.
    static bool envelopeHasArea(std::span<const CGEnvelopePoint> envelope);
};

} // namespace qm
