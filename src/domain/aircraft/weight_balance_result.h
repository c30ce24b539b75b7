#pragma once

#include "domain/aircraft/weight_balance_profile.h"

#include <vector>

namespace qm {

// One station as loaded: the weight used for it and its moment (arm × weight, pound-inches).
struct WBStationEntry {
    WBStation station;
    double weightLbs = 0;
    double moment = 0;

    bool operator==(const WBStationEntry&) const = default;
};

// A loading's total weight, centre of gravity and limits.
struct WeightBalanceResult {
    double totalWeightLbs = 0;
    // Inches aft of the datum; 0 when the total weight is not above 0.
    double cgInches = 0;
    // True as well when the envelope has fewer than 3 vertices (nothing to test against).
    bool isWithinEnvelope = true;
    // Strictly above the maximum gross weight.
    bool isOverweight = false;
    // One per station, in station order.
    std::vector<WBStationEntry> entries;

    bool operator==(const WeightBalanceResult&) const = default;
};

} // namespace qm
