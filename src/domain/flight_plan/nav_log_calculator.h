#pragma once

#include "domain/aircraft/aircraft.h"
#include "domain/flight_plan/editing_flight_plan.h"
#include "domain/flight_plan/fuel_reserve_type.h"
#include "domain/flight_plan/nav_log.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <QDateTime>

#include <optional>

namespace qm {

// Turns the route being edited into a navigation log: per leg the phase and altitude (climb,
// cruise, descent), the forecast wind there, wind correction, heading, ground speed, times and
// fuel. Pure and thread-safe; no input makes it fail and every figure is finite.
// The elevations of the route's end fields, feet; none where not known.
struct FieldElevations {
    std::optional<int> departureFt;
    std::optional<int> arrivalFt;
};

class NavLogCalculator {
public:
    // None for fewer than two waypoints. The forecast may be null (still air). Aircraft figures
    // that are missing fall back to the cruise ones; a ground speed not above 0 counts as 1 kt.
    // The climb starts at the departure field's elevation and the descent ends at the arrival
    // field's, each at 0 ft when not known.
    static std::optional<NavLog> compute(const Aircraft& aircraft, const QDateTime& departureTime, const EditingFlightPlan& plan,
                                         FuelReserveType reserveType, const WindsAloftForecast* forecast,
                                         FieldElevations fields = {});
};

} // namespace qm
