#pragma once

#include "core/utils/lat_lng.h"
#include "domain/aviation/airport.h"
#include "domain/aviation/frequency.h"
#include "domain/aviation/nearby_atc_frequency.h"
#include "domain/aviation/runway.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

enum class AirportStatus { initial, loading, success, failure };

// What an AirportBloc holds: the text search, the selected airport with its runways (longest
// first) and frequencies, the airport count, and the nearby lists of a point with the ARTCC and
// TRACON that contain it. Immutable; changed through copyWith.
struct AirportState {
    AirportStatus status = AirportStatus::initial;
    QList<Airport> searchResults;
    std::optional<Airport> selectedAirport;
    QList<Runway> runways;
    QList<Frequency> frequencies;
    std::optional<QString> errorMessage;
    // Trimmed text of the last search.
    QString searchQuery;
    int airportCount = 0;
    // At most 20, best ranked first.
    QList<Airport> nearbyAirports;
    std::optional<LatLng> nearbySearchCenter;
    bool nearbyLoading = false;
    // Approach and departure frequencies near the point, then the center frequencies for it.
    QList<NearbyAtcFrequency> nearbyAtcFrequencies;
    std::optional<QString> artccId;
    std::optional<QString> artccName;
    std::optional<QString> traconId;
    std::optional<QString> traconName;
    bool traconLookupComplete = false;

    bool hasSearchResults() const { return !searchResults.isEmpty(); }
    bool isSearching() const { return status == AirportStatus::loading && !searchQuery.isEmpty(); }

    // Every field is optional; the four flags win over given values.
    struct Changes {
        std::optional<AirportStatus> status;
        std::optional<QList<Airport>> searchResults;
        std::optional<Airport> selectedAirport;
        std::optional<QList<Runway>> runways;
        std::optional<QList<Frequency>> frequencies;
        std::optional<QString> errorMessage;
        std::optional<QString> searchQuery;
        std::optional<int> airportCount;
        std::optional<QList<Airport>> nearbyAirports;
        std::optional<LatLng> nearbySearchCenter;
        std::optional<bool> nearbyLoading;
        std::optional<QList<NearbyAtcFrequency>> nearbyAtcFrequencies;
        std::optional<QString> artccId;
        std::optional<QString> artccName;
        std::optional<QString> traconId;
        std::optional<QString> traconName;
        std::optional<bool> traconLookupComplete;
        bool clearSelectedAirport = false;
        bool clearError = false;
        bool clearNearbySearch = false;
        bool clearArtcc = false;
    };
    AirportState copyWith(Changes c) const;

    bool operator==(const AirportState&) const = default;
};

} // namespace qm
