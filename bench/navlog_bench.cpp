#include "domain/flight_plan/editing_flight_plan.h"
#include "domain/flight_plan/nav_log_calculator.h"
#include "support/flight_plan_generator.h"

#include <benchmark/benchmark.h>

namespace qm {

namespace {

constexpr int kRoutePoints = 50;

void BM_NavLog_50Waypoints_WithWinds(benchmark::State& state)
{
    const EditingFlightPlan plan = bench::generateFlightPlan(kRoutePoints);
    const Aircraft aircraft = bench::touringAircraft();
    const WindsAloftForecast forecast = bench::stationForecast();
    const QDateTime departure = QDateTime::fromMSecsSinceEpoch(1'714'573'800'000, Qt::UTC);
    for (auto _ : state) {
        benchmark::DoNotOptimize(NavLogCalculator::compute(aircraft, departure, plan, FuelReserveType::vfrNight, &forecast));
    }
}
BENCHMARK(BM_NavLog_50Waypoints_WithWinds);

// The route panel's summary, recomputed on every edit of the route.
void BM_FlightStats_50Waypoints_WithWinds(benchmark::State& state)
{
    const EditingFlightPlan plan = bench::generateFlightPlan(kRoutePoints);
    const Aircraft aircraft = bench::touringAircraft();
    const WindsAloftForecast forecast = bench::stationForecast();
    for (auto _ : state) {
        benchmark::DoNotOptimize(plan.calculateStats(&aircraft, &forecast));
    }
}
BENCHMARK(BM_FlightStats_50Waypoints_WithWinds);

} // namespace

} // namespace qm
