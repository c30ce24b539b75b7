#pragma once

#include <QString>

#include <variant>

namespace qm {

// The events an AirportBloc handles; see AirportBloc for what each does.
struct SearchAirports {
    QString query;
    bool operator==(const SearchAirports&) const = default;
};
// An airport id or an ICAO id.
struct SelectAirport {
    QString airportId;
    bool operator==(const SelectAirport&) const = default;
};
struct ClearSelectedAirport {
    bool operator==(const ClearSelectedAirport&) const = default;
};
struct ClearSearch {
    bool operator==(const ClearSearch&) const = default;
};
struct LoadAirportCount {
    bool operator==(const LoadAirportCount&) const = default;
};
struct LoadNearbyAirports {
    double latitude = 0;
    double longitude = 0;
    double radiusNm = 25;
    bool operator==(const LoadNearbyAirports&) const = default;
};
struct ClearNearbyAirports {
    bool operator==(const ClearNearbyAirports&) const = default;
};

using AirportEvent = std::variant<SearchAirports, SelectAirport, ClearSelectedAirport, ClearSearch, LoadAirportCount,
                                  LoadNearbyAirports, ClearNearbyAirports>;

} // namespace qm
