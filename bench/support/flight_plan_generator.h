#pragma once

#include "domain/aircraft/aircraft.h"
#include "domain/flight_plan/editing_flight_plan.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <cstdint>

namespace qm::bench {

// A plan over a generated route of `count` waypoints (see generateRoute): airports at both ends,
// fixes "WP1"… between, cruise 9,500 ft. The same count and seed give the same plan.
EditingFlightPlan generateFlightPlan(int count, std::uint64_t seed = 1);

// A touring single with complete climb and descent figures, so that every leg of a log goes
// through phase, altitude and wind lookup.
Aircraft touringAircraft();

// A station's forecast as the weather service sends it: the usual nine levels, the lowest light
// and variable, not sorted by altitude, valid 12Z to 18Z on 2026-03-07.
WindsAloftForecast stationForecast();

} // namespace qm::bench
