#include "presentation/weight_balance/weight_balance_state.h"

namespace qm {

WeightBalanceState WeightBalanceState::copyWith(const Changes& changes) const
{
    WeightBalanceState next = *this;
    if (changes.status) {
        next.status = *changes.status;
    }
    if (changes.profile) {
        next.profile = changes.profile;
    }
    if (changes.stationWeights) {
        next.stationWeights = *changes.stationWeights;
    }
    if (changes.result) {
        next.result = changes.result;
    }
    if (changes.errorMessage) {
        next.errorMessage = changes.errorMessage;
    }
    if (changes.clearProfile) {
        next.profile.reset();
    }
    if (changes.clearResult) {
        next.result.reset();
    }
    if (changes.clearError) {
        next.errorMessage.reset();
    }
    return next;
}

} // namespace qm
