/*
 * Builds the next state as a copy of the current one with the given changes laid over it.
 */
#include "presentation/preferences/preferences_state.h"

namespace qm {

PreferencesState PreferencesState::copyWith(const Changes& changes) const
{
    PreferencesState next = *this;
    if (changes.status) {
        next.status = *changes.status;
    }
    if (changes.preferences) {
        next.preferences = *changes.preferences;
    }
    // Clearing wins over a message given alongside it.
    if (changes.clearError) {
        next.errorMessage.reset();
    } else if (changes.errorMessage) {
        next.errorMessage = changes.errorMessage;
    }
    return next;
}

} // namespace qm
