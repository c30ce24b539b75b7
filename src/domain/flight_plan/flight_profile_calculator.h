#pragma once

#include "domain/aircraft/aircraft.h"
#include "domain/flight_plan/flight_profile_result.h"

#include <optional>

namespace qm {

// Splits a trip into climb, cruise and descent from the aircraft's climb and descent figures.
// Pure and thread-safe. Every result is finite: a figure that is missing, not above 0 or not a
// finite number never becomes a divisor.
class FlightProfileCalculator {
public:
    // fieldElevationFt is the departure's elevation; the climb starts there. Without complete
    // climb data (rate, speed and burn all above 0) or a cruise altitude above 0, or when climb
    // and descent do not fit the trip, the whole trip is cruise. A trip not above 0 gives the
    // zero result.
    static FlightProfileResult compute(const Aircraft& aircraft, std::optional<int> cruiseAltitudeFt,
                                       double tripDistanceNm, int fieldElevationFt = 0);

private:
    // The whole trip at cruise speed; nothing flown (0 distance, time and fuel) without a cruise
    // speed above 0.
    static FlightProfileResult cruiseOnly(const Aircraft& aircraft, double tripDistanceNm, double taxiFuelGal);
};

} // namespace qm
