#pragma once

#include "domain/common/enum_names.h"

#include <QString>

#include <optional>

namespace qm {

// Which view the fuel-price report shows and what its holder is doing.
enum class FuelCorrectionFormStatus { editing, signInRequired, submitting, confirmingLargeDelta, done, failed };

template <>
struct EnumNames<FuelCorrectionFormStatus> {
    static constexpr std::string_view type = "FuelCorrectionFormStatus";
    static constexpr std::array<std::string_view, 6> members = {"editing", "signInRequired", "submitting", "confirmingLargeDelta", "done",
                                                                "failed"};
};

// The report form's state. `deltaPercent` and `failureMessage` keep their last value and are read
// only in the statuses that set them.
struct FuelCorrectionFormState {
    FuelCorrectionFormStatus status = FuelCorrectionFormStatus::editing;
    QString fuelType = QStringLiteral("100LL");
    QString serviceType = QStringLiteral("self-serve");
    bool unavailable = false;
    std::optional<QString> validationError;
    std::optional<int> deltaPercent;
    std::optional<QString> failureMessage;

    bool operator==(const FuelCorrectionFormState& other) const = default;
};

} // namespace qm
