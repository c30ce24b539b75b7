#pragma once

#include "domain/flight_plan/fuel_reserve_type.h"
#include "domain/flight_plan/nav_log_leg.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace qm {

// The navigation log of a route: one leg per pair of consecutive waypoints, with the summary
// figures the log's footer shows. Nautical miles, gallons.
struct NavLog {
    // The plan's name, or its short route text when it has none.
    QString title;
    QString tailNumber;
    QString aircraftType;
    std::vector<NavLogLeg> legs;
    FuelReserveType reserveType = FuelReserveType::vfrNight;
    // A winds-aloft forecast was given to the computation.
    bool windsApplied = false;
    QDateTime departureTime;

    // Sum of the legs' distances; 0 for no legs.
    double totalDistanceNm() const;
    // The last leg's cumulative time; zero for no legs.
    std::chrono::milliseconds totalEte() const;
    // The last leg's cumulative fuel; 0 for no legs.
    double totalFuelGal() const;
    // The trip's average burn (per whole minute flown) over the reserve time; 0 for a trip of
    // less than a minute.
    double reserveFuelGal() const;
    double totalFuelWithReserveGal() const { return totalFuelGal() + reserveFuelGal(); }
    // The last leg's arrival; none for no legs.
    std::optional<QDateTime> arrivalTime() const;
    QString arrivalTimeFormatted() const { return NavLogLeg::formatZulu(arrivalTime()); }
    // "--" when the total rounds to 0 minutes, else as NavLogLeg::formatWholeMinutes.
    QString totalEteFormatted() const;

    bool operator==(const NavLog&) const = default;
};

} // namespace qm
