#include "domain/flight_plan/editing_flight_plan.h"
#include "domain/flight_plan/nav_log_calculator.h"
#include "support/route_generator.h"

#include <benchmark/benchmark.h>

namespace qm {

namespace {

constexpr int kRoutePoints = 50;

EditingFlightPlan planFor(const std::vector<LatLng>& points)
{
    EditingFlightPlan plan;
    plan.name = QStringLiteral("Cross-country");
    plan.departure = QStringLiteral("KAPA");
    plan.destination = QStringLiteral("KSLC");
    plan.cruiseAltitude = 9500;
    for (std::size_t i = 0; i < points.size(); ++i) {
        Waypoint w;
        w.type = i == 0 || i + 1 == points.size() ? WaypointType::airport : WaypointType::fix;
        w.identifier = QStringLiteral("WP%1").arg(i);
        w.location = points[i];
        plan.waypoints.push_back(w);
    }
    return plan;
}

// A complete climb and descent profile, so every leg goes through phase, altitude and wind
// lookup.
Aircraft touringAircraft()
{
    Aircraft a;
    a.tailNumber = QStringLiteral("N123AB");
    a.type = QStringLiteral("PA28");
    a.cruiseSpeedKts = 125;
    a.fuelBurnGph = 10;
    a.usableFuelGal = 48;
    a.taxiFuelGal = 1.2;
    a.climbRateFpm = 600;
    a.climbSpeedKias = 85;
    a.climbFuelBurnGph = 13;
    a.descentRateFpm = 500;
    a.descentSpeedKias = 130;
    a.descentFuelBurnGph = 7;
    return a;
}

// A station's forecast as the weather service sends it: the usual nine levels, the lowest light
// and variable, not sorted by altitude.
WindsAloftForecast stationForecast()
{
    WindsAloftForecast f;
    f.stationId = QStringLiteral("DEN");
    f.levels = {
        {12000, 260, 35, -9}, {3000, std::nullopt, 4, std::nullopt}, {6000, 230, 15, 8},  {9000, 250, 25, 1},
        {18000, 270, 50, -21}, {24000, 275, 65, -33},                 {30000, 280, 80, -45}, {34000, 280, 85, -51},
        {39000, 285, 70, -55},
    };
    return f;
}

void BM_NavLog_50Waypoints_WithWinds(benchmark::State& state)
{
    const EditingFlightPlan plan = planFor(bench::generateRoute(kRoutePoints));
    const Aircraft aircraft = touringAircraft();
    const WindsAloftForecast forecast = stationForecast();
    const QDateTime departure = QDateTime::fromMSecsSinceEpoch(1'714'573'800'000, Qt::UTC);
    for (auto _ : state) {
        benchmark::DoNotOptimize(NavLogCalculator::compute(aircraft, departure, plan, FuelReserveType::vfrNight, &forecast));
    }
}
BENCHMARK(BM_NavLog_50Waypoints_WithWinds);

// The route panel's summary, recomputed on every edit of the route.
void BM_FlightStats_50Waypoints_WithWinds(benchmark::State& state)
{
    const EditingFlightPlan plan = planFor(bench::generateRoute(kRoutePoints));
    const Aircraft aircraft = touringAircraft();
    const WindsAloftForecast forecast = stationForecast();
    for (auto _ : state) {
        benchmark::DoNotOptimize(plan.calculateStats(&aircraft, &forecast));
    }
}
BENCHMARK(BM_FlightStats_50Waypoints_WithWinds);

} // namespace

} // namespace qm
