#pragma once

#include "domain/flight_plan/fuel_reserve_type.h"

#include <chrono>

namespace qm {

// A trip split into climb, cruise and descent: distance (NM), time (whole minutes) and fuel
// (gallons) of each segment, plus the taxi fuel.
struct FlightProfileResult {
    double taxiFuelGal = 0;
    double climbDistanceNm = 0;
    std::chrono::minutes climbTime{0};
    double climbFuelGal = 0;
    double cruiseDistanceNm = 0;
    std::chrono::minutes cruiseTime{0};
    double cruiseFuelGal = 0;
    double descentDistanceNm = 0;
    std::chrono::minutes descentTime{0};
    double descentFuelGal = 0;
    // True only when the trip was split into climb, cruise and descent.
    bool hasClimbDescent = false;
    FuelReserveType reserveType = FuelReserveType::vfrNight;

    bool operator==(const FlightProfileResult&) const = default;
};

} // namespace qm
