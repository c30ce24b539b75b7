// The two printed exports, bytes included: a weight-and-balance sheet with ten stations (goal at
// most 50 ms) and a 25-leg navigation log (goal at most 100 ms).
#include "data/aircraft/wb_pdf_exporter.h"
#include "data/flight_plan/navlog_pdf_exporter.h"
#include "domain/aircraft/weight_balance_calculator.h"
#include "domain/flight_plan/editing_flight_plan.h"
#include "domain/flight_plan/nav_log_calculator.h"
#include "support/flight_plan_generator.h"

#include <benchmark/benchmark.h>

namespace qm {
namespace {

// A six-seat single's loading: seats in three rows, two baggage areas, two tanks, oil and a pod.
WeightBalanceProfile tenStationProfile()
{
    WeightBalanceProfile profile;
    profile.name = QStringLiteral("Normal");
    profile.emptyWeightLbs = 2210;
    profile.emptyWeightArm = 86.4;
    profile.maxGrossWeightLbs = 3600;
    // The position in this list is the key of the loads in BM_WBPdf_10Stations, so moving a
    // station puts its load on another arm.
    profile.stations = {
        {QStringLiteral("Pilot"), 85.5, 0, false},           {QStringLiteral("Front Passenger"), 85.5, 0, false},
        {QStringLiteral("Middle Row Left"), 118.1, 0, false}, {QStringLiteral("Middle Row Right"), 118.1, 0, false},
        {QStringLiteral("Aft Row"), 157.6, 0, false},         {QStringLiteral("Forward Baggage"), 42.0, 100, false},
        {QStringLiteral("Aft Baggage"), 178.7, 100, false},   {QStringLiteral("Main Tanks"), 93.6, 504, true},
        {QStringLiteral("Tip Tanks"), 103.0, 240, true},      {QStringLiteral("Oil"), 29.0, 22, false},
    };
    // Each point is a weight and an arm, and the first is not repeated at the end. The forward
    // limit slopes from 82 at 2900 to 88.2 at 3600, so at 3390 it is 82 + 490 / 700 * 6.2 = 86.34.
    profile.envelope = {{2300, 82}, {2900, 82}, {3600, 88.2}, {3600, 94.5}, {2300, 94.5}};
    return profile;
}

void BM_WBPdf_10Stations(benchmark::State& state)
{
    const WeightBalanceProfile profile = tenStationProfile();
    // Calculated before the loop so that only the PDF is timed. Taken as pounds, the ten loads add
    // 1180 to the empty weight for 3390 in all, and the moments give an arm of about 89.96, inside
    // the envelope.
    const WeightBalanceResult result = WeightBalanceCalculator().calculate(
        profile, {{0, 190}, {1, 165}, {2, 140}, {3, 120}, {4, 0}, {5, 40}, {6, 30}, {7, 420}, {8, 60}, {9, 15}});
    for (auto _ : state) {
        QByteArray bytes = WBPdfExporter::buildPdfBytes(QStringLiteral("N735PA (PA-32R-301)"), profile, result);
        benchmark::DoNotOptimize(bytes.data());
        // Assigned rather than summed, so the report shows the size of the last PDF.
        state.counters["bytes"] = double(bytes.size());
    }
}
BENCHMARK(BM_WBPdf_10Stations)->Unit(benchmark::kMillisecond);

// A 25-leg log computed the way the planning view computes it, with winds.
NavLog twentyFiveLegLog()
{
    // A leg joins two neighbouring waypoints, so 25 legs need 26 waypoints.
    EditingFlightPlan plan = bench::generateFlightPlan(26);
    plan.name = QStringLiteral("Front Range to the Wasatch");
    plan.cruiseAltitude = 11500;
    Aircraft aircraft;
    aircraft.tailNumber = QStringLiteral("N123AB");
    aircraft.type = QStringLiteral("PA28");
    aircraft.cruiseSpeedKts = 125;
    aircraft.fuelBurnGph = 10;
    aircraft.usableFuelGal = 48;
    WindsAloftForecast forecast;
    forecast.stationId = QStringLiteral("DEN");
    // The lowest level leaves two optional values empty. The 11,500 cruise altitude falls between
    // the two highest levels.
    forecast.levels = {{3000, std::nullopt, 4, std::nullopt}, {6000, 230, 15, 8}, {9000, 250, 25, 1}, {12000, 260, 35, -9}};
    const QDateTime departure = QDateTime::fromMSecsSinceEpoch(1'714'573'800'000, Qt::UTC);
    // When no log can be computed, the empty one returned here is caught by the leg count check in
    // BM_NavLogPdf_25Legs.
    return NavLogCalculator::compute(aircraft, departure, plan, FuelReserveType::vfrNight, &forecast).value_or(NavLog{});
}

void BM_NavLogPdf_25Legs(benchmark::State& state)
{
    const NavLog log = twentyFiveLegLog();
    // A route of another length would give a time that cannot be held against the 25-leg goal, so
    // the run ends with an error before the loop starts.
    if (log.legs.size() != 25) {
        state.SkipWithError("the generated route did not give 25 legs");
        return;
    }
    for (auto _ : state) {
        QByteArray bytes = NavLogPdfExporter::buildPdfBytes(log, QStringLiteral("DEN winds - valid 18Z"));
        benchmark::DoNotOptimize(bytes.data());
        state.counters["bytes"] = double(bytes.size());
    }
}
BENCHMARK(BM_NavLogPdf_25Legs)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qm
