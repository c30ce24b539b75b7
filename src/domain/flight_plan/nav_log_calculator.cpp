#include "domain/flight_plan/nav_log_calculator.h"

#include "domain/common/finite_figures.h"
#include "domain/flight_plan/route_legs.h"
#include "domain/navigation/wind_calculations.h"

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

using namespace finite_figures;

// Far beyond any leg (about 300 years); keeps the conversion to milliseconds defined whatever the
// input.
constexpr double kMaxLegMs = 1.0e13;

// The aircraft's figures as the log uses them, each finite.
struct Performance {
    double cruiseSpeed;
    double fuelBurn;
    double startingFuel;
    std::optional<double> climbRate;
    std::optional<double> climbSpeed;
    std::optional<double> climbBurn;
    std::optional<double> descentRate;
    std::optional<double> descentSpeed;
    std::optional<double> descentBurn;

    explicit Performance(const Aircraft& a)
        : cruiseSpeed(finiteOrZero(a.cruiseSpeedKts))
        , fuelBurn(finiteOrZero(a.fuelBurnGph))
        , startingFuel(finiteOrZero(a.usableFuelGal) - finiteOrNone(a.taxiFuelGal).value_or(0.0))
        , climbRate(positive(a.climbRateFpm))
        , climbSpeed(finiteOrNone(a.climbSpeedKias))
        , climbBurn(finiteOrNone(a.climbFuelBurnGph))
        , descentRate(positive(a.descentRateFpm))
        , descentSpeed(finiteOrNone(a.descentSpeedKias))
        , descentBurn(finiteOrNone(a.descentFuelBurnGph))
    {
    }
};

// Where the climb ends and the descent begins along the route, NM.
struct Phases {
    bool used = false;
    double climbNm = 0;
    double descentNm = 0;
    double totalNm = 0;
    // The field elevations the climb starts from and the descent ends at, never above cruise.
    double departureFt = 0;
    double arrivalFt = 0;

    FlightPhase phaseAt(double midpointNm) const
    {
        if (!used) {
            return FlightPhase::cruise;
        }
        if (midpointNm < climbNm) {
            return FlightPhase::climb;
        }
        if (midpointNm > totalNm - descentNm) {
            return FlightPhase::descent;
        }
        return FlightPhase::cruise;
    }

    // The altitude on the climb or descent line at the leg's midpoint: from the departure field
    // up to cruise, and from cruise down to the arrival field.
    int altitudeAt(FlightPhase phase, double midpointNm, int cruiseAltitude) const
    {
        double fraction = 1.0;
        switch (phase) {
        case FlightPhase::cruise:
            return cruiseAltitude;
        case FlightPhase::climb:
            if (climbNm > 0) {
                fraction = std::clamp(midpointNm / climbNm, 0.0, 1.0);
            }
            return static_cast<int>(std::lround(departureFt + (cruiseAltitude - departureFt) * fraction));
        case FlightPhase::descent:
            if (descentNm > 0) {
                fraction = std::clamp((midpointNm - (totalNm - descentNm)) / descentNm, 0.0, 1.0);
            }
            return static_cast<int>(std::lround(arrivalFt + (cruiseAltitude - arrivalFt) * (1.0 - fraction)));
        }
        return cruiseAltitude;
    }
};

// A field elevation as a finite height below cruise (0 when not known): a field above the
// cruise altitude gives no climb rather than a negative one.
double fieldHeight(std::optional<int> elevationFt, int cruiseAltitude)
{
    return std::min(static_cast<double>(elevationFt.value_or(0)), static_cast<double>(cruiseAltitude));
}

Phases phasesFor(const Performance& p, int cruiseAltitude, double totalNm, const FieldElevations& fields)
{
    // The climb needs a positive rate and speed and a burn, like the trip profile of the route
    // summary, so that the two agree on whether there is a climb at all.
    const bool climbComplete = p.climbRate && positive(p.climbSpeed) && positive(p.climbBurn) && cruiseAltitude > 0;
    const bool descentComplete = p.descentRate && positive(p.descentSpeed);
    Phases phases;
    phases.totalNm = totalNm;
    phases.departureFt = fieldHeight(fields.departureFt, cruiseAltitude);
    phases.arrivalFt = fieldHeight(fields.arrivalFt, cruiseAltitude);
    if (climbComplete) {
        phases.climbNm = (cruiseAltitude - phases.departureFt) / (*p.climbRate * 60.0) * *p.climbSpeed;
    }
    if (descentComplete && cruiseAltitude > 0) {
        phases.descentNm = (cruiseAltitude - phases.arrivalFt) / (*p.descentRate * 60.0) * *p.descentSpeed;
    }
    phases.used = climbComplete && phases.climbNm + phases.descentNm < totalNm;
    return phases;
}

} // namespace

std::optional<NavLog> NavLogCalculator::compute(const Aircraft& aircraft, const QDateTime& departureTime, const EditingFlightPlan& plan,
                                                FuelReserveType reserveType, const WindsAloftForecast* forecast,
                                                FieldElevations fields)
{
    if (plan.waypoints.size() < 2) {
        return std::nullopt;
    }
    const Performance perf(aircraft);
    const int cruiseAltitude = plan.cruiseAltitude.value_or(0);
    const std::vector<double> distances = RouteLegs::distancesNm(plan.waypoints);
    double totalNm = 0;
    for (double d : distances) {
        totalNm += d;
    }
    const Phases phases = phasesFor(perf, cruiseAltitude, totalNm, fields);

    NavLog log;
    log.title = plan.name.isEmpty() ? plan.shortRouteString() : plan.name;
    log.tailNumber = aircraft.tailNumber;
    log.aircraftType = aircraft.type;
    log.reserveType = reserveType;
    log.windsApplied = forecast != nullptr;
    log.departureTime = departureTime;
    log.legs.reserve(distances.size());

    double flownNm = 0;
    std::chrono::milliseconds cumulativeTime{0};
    double cumulativeFuel = 0;
    for (std::size_t i = 0; i < distances.size(); ++i) {
        const Waypoint& from = plan.waypoints[i];
        const Waypoint& to = plan.waypoints[i + 1];
        const double distance = distances[i];
        const double midpoint = flownNm + distance / 2.0;
        flownNm += distance;

        const FlightPhase phase = phases.phaseAt(midpoint);
        const int altitude = phases.altitudeAt(phase, midpoint, cruiseAltitude);
        const double course = RouteLegs::trueCourse(from.location, to.location);

        double trueAirspeed = perf.cruiseSpeed;
        double fuelFlow = perf.fuelBurn;
        if (phase == FlightPhase::climb) {
            trueAirspeed = perf.climbSpeed.value_or(perf.cruiseSpeed);
            fuelFlow = perf.climbBurn.value_or(perf.fuelBurn);
        } else if (phase == FlightPhase::descent) {
            trueAirspeed = perf.descentSpeed.value_or(perf.cruiseSpeed);
            fuelFlow = perf.descentBurn.value_or(perf.fuelBurn);
        }

        const LegWind wind = forecast && altitude >= 1 ? RouteLegs::forecastWind(*forecast, altitude) : LegWind{};
        double correction = 0;
        double groundSpeed = trueAirspeed;
        if (wind.isEffective()) {
            correction = WindCalculations::calculateWindCorrectionAngle(course, trueAirspeed, *wind.direction, *wind.speed);
            groundSpeed = WindCalculations::calculateGroundspeed(course, trueAirspeed, *wind.direction, *wind.speed);
        }
        // A wind that stops the aircraft (or no airspeed at all) would give an endless leg.
        if (!(groundSpeed > 0)) {
            groundSpeed = 1.0;
        }

        const double hours = distance / groundSpeed;
        const std::chrono::milliseconds legTime(std::llround(std::clamp(hours * 3'600'000.0, 0.0, kMaxLegMs)));
        const double legFuel = hours * fuelFlow;
        cumulativeTime += legTime;
        cumulativeFuel += legFuel;

        log.legs.push_back(NavLogLeg{
            .legNumber = static_cast<int>(i) + 1,
            .fromId = from.identifier,
            .toId = to.identifier,
            .trueCourse = course,
            .distanceNm = distance,
            .altitudeFt = altitude,
            .phase = phase,
            .windDirection = wind.direction,
            .windSpeedKts = wind.speed,
            .trueAirspeedKts = trueAirspeed,
            .groundSpeedKts = groundSpeed,
            .windCorrectionAngle = correction,
            .heading = WindCalculations::normalize(course + correction),
            .legTime = legTime,
            .legFuelGal = legFuel,
            .cumulativeTime = cumulativeTime,
            .cumulativeFuelGal = cumulativeFuel,
            .fuelRemainingGal = perf.startingFuel - cumulativeFuel,
            .eta = departureTime.addMSecs(cumulativeTime.count()),
        });
    }
    return log;
}

} // namespace qm
