#pragma once

#include "domain/aircraft/weight_balance_profile.h"
#include "domain/aircraft/weight_balance_result.h"

#include <QString>

#include <map>
#include <optional>

namespace qm {

enum class WBStatus { initial, loading, loaded, saving, calculated, error };

// One weight-and-balance screen's profile, the station weights typed so far and their result.
struct WeightBalanceState {
    WBStatus status = WBStatus::initial;
    std::optional<WeightBalanceProfile> profile;
    // Pounds by station index.
    std::map<int, double> stationWeights;
    std::optional<WeightBalanceResult> result;
    std::optional<QString> errorMessage;

    struct Changes {
        std::optional<WBStatus> status = std::nullopt;
        std::optional<WeightBalanceProfile> profile = std::nullopt;
        std::optional<std::map<int, double>> stationWeights = std::nullopt;
        std::optional<WeightBalanceResult> result = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        // Each wins over a value given beside it.
        bool clearProfile = false;
        bool clearResult = false;
        bool clearError = false;
    };
    WeightBalanceState copyWith(const Changes& changes) const;

    bool operator==(const WeightBalanceState&) const = default;
};

} // namespace qm
