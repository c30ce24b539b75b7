#pragma once

#include "domain/aircraft/aircraft.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

enum class AircraftStatus { initial, loading, loaded, saving, error };

// The pilot's aircraft as a holder shows them, in the backend's order.
struct AircraftState {
    AircraftStatus status = AircraftStatus::initial;
    std::vector<Aircraft> aircraft;
    // The first flagged aircraft of the list, or none.
    std::optional<Aircraft> defaultAircraft;
    std::optional<QString> errorMessage;

    bool hasAircraft() const { return !aircraft.empty(); }
    // By tail number, plain text comparison (upper case before lower case).
    std::vector<Aircraft> sortedAircraft() const;

    // The first aircraft of the list whose default flag is set.
    static std::optional<Aircraft> firstDefault(const std::vector<Aircraft>& aircraft);

    struct Changes {
        std::optional<AircraftStatus> status = std::nullopt;
        // A new list also sets the default aircraft from it.
        std::optional<std::vector<Aircraft>> aircraft = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        bool clearError = false;
    };
    AircraftState copyWith(const Changes& changes) const;

    bool operator==(const AircraftState&) const = default;
};

} // namespace qm
