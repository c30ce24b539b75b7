#pragma once

#include "domain/flight_plan/flight_profile_result.h"
#include "domain/navigation/units.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace qm {

// The summary row of the route being edited: length (NM), time enroute, arrival, fuel (gallons)
// with and without a 45-minute reserve, and the climb/cruise/descent split.
struct FlightStats {
    double totalDistanceNm = 0;
    std::chrono::minutes ete{0};
    std::optional<QDateTime> eta;
    double fuelGal = 0;
    double fuelWithReserveGal = 0;
    // The forecast's wind at the cruise altitude went into the time and fuel; false when they are
    // still-air figures (no forecast, no cruise altitude, or a level without a direction).
    bool windsApplied = false;
    std::optional<FlightProfileResult> profile;

    // "--" for exactly 0; otherwise whole units of the pilot's choice ("123 nm", "142 mi").
    QString distanceFormatted(DistanceUnits units) const;
    // Whole minutes, cut (59 min 59 s is "59m"): "--" for 0, "45m", "1h05m".
    QString eteFormatted() const;
    // "--" for exactly 0 gallons; otherwise one decimal ("12.3 gal").
    QString fuelFormatted() const;

    bool operator==(const FlightStats&) const = default;
};

} // namespace qm
