#include "presentation/airport/airport_state.h"

namespace qm {
namespace {

template <typename T>
void takeIfGiven(T& field, std::optional<T>& given)
{
    if (given) {
        field = std::move(*given);
    }
}

template <typename T>
void takeOptionalIfGiven(std::optional<T>& field, std::optional<T>& given)
{
    if (given) {
        field = std::move(given);
    }
}

} // namespace

AirportState AirportState::copyWith(Changes c) const
{
    AirportState next = *this;
    takeIfGiven(next.status, c.status);
    takeIfGiven(next.searchResults, c.searchResults);
    takeOptionalIfGiven(next.selectedAirport, c.selectedAirport);
    takeIfGiven(next.runways, c.runways);
    takeIfGiven(next.frequencies, c.frequencies);
    takeOptionalIfGiven(next.errorMessage, c.errorMessage);
    takeIfGiven(next.searchQuery, c.searchQuery);
    takeIfGiven(next.airportCount, c.airportCount);
    takeIfGiven(next.nearbyAirports, c.nearbyAirports);
    takeOptionalIfGiven(next.nearbySearchCenter, c.nearbySearchCenter);
    takeIfGiven(next.nearbyLoading, c.nearbyLoading);
    takeIfGiven(next.nearbyAtcFrequencies, c.nearbyAtcFrequencies);
    takeOptionalIfGiven(next.artccId, c.artccId);
    takeOptionalIfGiven(next.artccName, c.artccName);
    takeOptionalIfGiven(next.traconId, c.traconId);
    takeOptionalIfGiven(next.traconName, c.traconName);
    takeIfGiven(next.traconLookupComplete, c.traconLookupComplete);
    if (c.clearSelectedAirport) {
        next.selectedAirport.reset();
    }
    if (c.clearError) {
        next.errorMessage.reset();
    }
    if (c.clearNearbySearch) {
        next.nearbyAirports.clear();
        next.nearbyAtcFrequencies.clear();
        next.nearbySearchCenter.reset();
    }
    if (c.clearNearbySearch || c.clearArtcc) {
        next.artccId.reset();
        next.artccName.reset();
        next.traconId.reset();
        next.traconName.reset();
        next.traconLookupComplete = false;
    }
    return next;
}

} // namespace qm
