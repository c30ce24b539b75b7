#pragma once

#include "domain/aircraft/weight_balance_profile.h"

#include <QString>

#include <variant>

namespace qm {

// What a weight-and-balance holder is asked to do. There is no delete event: nothing in the
// application deletes a profile.

struct LoadWBProfile {
    QString aircraftId;
    bool operator==(const LoadWBProfile&) const = default;
};
// The profile's id is empty for a profile never saved.
struct SaveWBProfile {
    WeightBalanceProfile profile;
    bool operator==(const SaveWBProfile&) const = default;
};
struct UpdateStationWeight {
    int stationIndex = 0;
    double weightLbs = 0;
    bool operator==(const UpdateStationWeight&) const = default;
};
struct CalculateWB {
    bool operator==(const CalculateWB&) const = default;
};

using WeightBalanceEvent = std::variant<LoadWBProfile, SaveWBProfile, UpdateStationWeight, CalculateWB>;

} // namespace qm
