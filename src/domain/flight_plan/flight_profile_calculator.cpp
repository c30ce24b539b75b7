/*
 * Splits a trip by turning the height to climb into time, the time into distance, and leaving
 * cruise whatever distance remains. compute screens the aircraft's figures first, and hands the
 * trip to cruiseOnly when climb data or a cruise altitude is lacking, or when climb and descent
 * would use up the whole distance. Both paths report taxi fuel in its own field and add it to no
 * segment.
 */
#include "domain/flight_plan/flight_profile_calculator.h"

#include "domain/common/finite_figures.h"

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

using namespace finite_figures;

constexpr double kMaxClimbHeightFt = 60000;

} // namespace

FlightProfileResult FlightProfileCalculator::compute(const Aircraft& aircraft, std::optional<int> cruiseAltitudeFt,
                                                     double tripDistanceNm, int fieldElevationFt)
{
    // The negated comparison also catches NaN, which fails every comparison; infinity needs the
    // second test.
    if (!(tripDistanceNm > 0) || !std::isfinite(tripDistanceNm)) {
        return FlightProfileResult{};
    }
    const double taxiFuel = finiteOrNone(aircraft.taxiFuelGal).value_or(0.0);

    const auto climbRate = positive(aircraft.climbRateFpm);
    const auto climbSpeed = positive(aircraft.climbSpeedKias);
    const auto climbBurn = positive(aircraft.climbFuelBurnGph);
    const auto descentRate = positive(aircraft.descentRateFpm);
    const auto descentSpeed = positive(aircraft.descentSpeedKias);
    const bool climbComplete = climbRate && climbSpeed && climbBurn;
    const bool descentComplete = descentRate && descentSpeed;

    if (!climbComplete || !cruiseAltitudeFt || *cruiseAltitudeFt <= 0) {
        return cruiseOnly(aircraft, tripDistanceNm, taxiFuel);
    }

    // A field above the cruise altitude gives a height of 0 instead of a negative climb. Cruise at
    // 8500 ft from a field at 5500 ft leaves 3000 ft.
    const double height = std::clamp(static_cast<double>(*cruiseAltitudeFt) - fieldElevationFt, 0.0, kMaxClimbHeightFt);
    const double cruiseBurn = finiteOrZero(aircraft.fuelBurnGph);

    double descentHours = 0;
    double descentDistance = 0;
    double descentFuel = 0;
    // Without a descent rate and speed the descent stays at zero, and cruise runs on to the
    // destination.
    if (descentComplete) {
        descentHours = height / (*descentRate * 60.0);
        descentDistance = *descentSpeed * descentHours;
        descentFuel = descentHours * finiteOrNone(aircraft.descentFuelBurnGph).value_or(cruiseBurn);
    }

    // Feet per minute times 60 is feet per hour: 3000 ft at 500 fpm takes 0.1 h, which at 90 kt
    // covers 9 NM.
    const double climbHours = height / (*climbRate * 60.0);
    const double climbDistance = *climbSpeed * climbHours;
    const double climbFuel = *climbBurn * climbHours;

    // An exact fit counts as not fitting, so the cruise distance below is always above 0. A sum
    // that overflowed to infinity takes this way out too.
    if (!(climbDistance + descentDistance < tripDistanceNm)) {
        return cruiseOnly(aircraft, tripDistanceNm, taxiFuel);
    }

    const double cruiseDistance = tripDistanceNm - (climbDistance + descentDistance);
    // Without a cruise speed the cruise segment's length is known but not its time or fuel.
    const auto cruiseSpeed = positive(aircraft.cruiseSpeedKts);
    const double cruiseHours = cruiseSpeed ? cruiseDistance / *cruiseSpeed : 0.0;

    FlightProfileResult r;
    r.taxiFuelGal = taxiFuel;
    r.climbDistanceNm = climbDistance;
    r.climbTime = wholeMinutes(climbHours);
    r.climbFuelGal = climbFuel;
    r.cruiseDistanceNm = cruiseDistance;
    r.cruiseTime = wholeMinutes(cruiseHours);
    r.cruiseFuelGal = cruiseBurn * cruiseHours;
    r.descentDistanceNm = descentDistance;
    r.descentTime = wholeMinutes(descentHours);
    r.descentFuelGal = descentFuel;
    r.hasClimbDescent = true;
    r.reserveType = FuelReserveType::vfrNight;
    return r;
}

FlightProfileResult FlightProfileCalculator::cruiseOnly(const Aircraft& aircraft, double tripDistanceNm, double taxiFuelGal)
{
    FlightProfileResult r;
    r.taxiFuelGal = taxiFuelGal;
    r.reserveType = FuelReserveType::vfrNight;
    if (const auto cruiseSpeed = positive(aircraft.cruiseSpeedKts)) {
        const double hours = tripDistanceNm / *cruiseSpeed;
        r.cruiseDistanceNm = tripDistanceNm;
        r.cruiseTime = wholeMinutes(hours);
        r.cruiseFuelGal = finiteOrZero(aircraft.fuelBurnGph) * hours;
    }
    return r;
}

} // namespace qm
