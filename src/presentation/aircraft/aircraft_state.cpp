/*
 * Derives new values from an aircraft state without changing the state itself.
 */
#include "presentation/aircraft/aircraft_state.h"

#include <algorithm>

namespace qm {

// Sorts a copy, so the stored list keeps its order. Digits compare as characters: "N123" comes
// before "N45".
std::vector<Aircraft> AircraftState::sortedAircraft() const
{
    std::vector<Aircraft> sorted = aircraft;
    // Code-unit comparison, as the pilot's list is specified; stable so equal tails keep order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Aircraft& a, const Aircraft& b) { return QString::compare(a.tailNumber, b.tailNumber, Qt::CaseSensitive) < 0; });
    return sorted;
}

std::optional<Aircraft> AircraftState::firstDefault(const std::vector<Aircraft>& aircraft)
{
    const auto it = std::find_if(aircraft.begin(), aircraft.end(), [](const Aircraft& a) { return a.isDefault; });
    return it == aircraft.end() ? std::nullopt : std::optional<Aircraft>(*it);
}

// Unset fields keep their old value, so an empty errorMessage does not remove a message;
// clearError does.
AircraftState AircraftState::copyWith(const Changes& changes) const
{
    AircraftState next = *this;
    if (changes.status) {
        next.status = *changes.status;
    }
    if (changes.aircraft) {
        next.aircraft = *changes.aircraft;
        // Recomputed with the list so the two cannot disagree; an empty list leaves no default.
        next.defaultAircraft = firstDefault(next.aircraft);
    }
    if (changes.errorMessage) {
        next.errorMessage = changes.errorMessage;
    }
    // Applied last, so it wins over a message given in the same change.
    if (changes.clearError) {
        next.errorMessage.reset();
    }
    return next;
}

} // namespace qm
