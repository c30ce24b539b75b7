#include "domain/common/geodesy.h"
#include "domain/navigation/navigation_calculations.h"
#include "support/route_generator.h"

#include <benchmark/benchmark.h>

#include <random>

namespace qm {

namespace {

constexpr int kRoutePoints = 50;

struct Sample {
    LatLng position;
    int currentLeg;
};

// Positions a few miles either side of each leg, part way along it.
std::vector<Sample> samplesAlong(const std::vector<LatLng>& route, bool searchFromStart)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> fraction(0.05, 0.95);
    std::uniform_real_distribution<double> offsetNm(-4.0, 4.0);
    std::vector<Sample> samples;
    for (int k = 0; k < 256; ++k) {
        const int leg = k % (static_cast<int>(route.size()) - 1);
        const LatLng start = route[leg];
        const LatLng end = route[leg + 1];
        const double bearing = Geodesy::initialBearing(start, end);
        const LatLng abeam = Geodesy::destinationPoint(start, Geodesy::distanceMeters(start, end) * fraction(rng), bearing);
        const double offset = offsetNm(rng);
        const LatLng position = Geodesy::destinationPoint(abeam, std::abs(offset) * 1852.0, bearing + (offset < 0 ? -90 : 90));
        samples.push_back({position, searchFromStart ? 0 : leg});
    }
    return samples;
}

void runLegStatus(benchmark::State& state, bool searchFromStart)
{
    const std::vector<LatLng> route = bench::generateRoute(kRoutePoints);
    const std::vector<Sample> samples = samplesAlong(route, searchFromStart);
    std::size_t k = 0;
    for (auto _ : state) {
        const Sample& s = samples[k++ % samples.size()];
        benchmark::DoNotOptimize(NavigationCalculations::determineLegStatus(s.position, route, s.currentLeg));
    }
}

// The usual update: the aircraft is on or near its current leg.
void BM_DetermineLegStatus_50Points_Tracking(benchmark::State& state)
{
    runLegStatus(state, false);
}
BENCHMARK(BM_DetermineLegStatus_50Points_Tracking);

// Worst case: the current leg is the first, so every remaining leg is searched.
void BM_DetermineLegStatus_50Points_SearchFromFirstLeg(benchmark::State& state)
{
    runLegStatus(state, true);
}
BENCHMARK(BM_DetermineLegStatus_50Points_SearchFromFirstLeg);

void BM_VincentyInverse(benchmark::State& state)
{
    const auto pairs = bench::generatePositionPairs(1024);
    std::size_t k = 0;
    for (auto _ : state) {
        const auto& [a, b] = pairs[k++ % pairs.size()];
        benchmark::DoNotOptimize(Geodesy::distanceMeters(a, b));
    }
}
BENCHMARK(BM_VincentyInverse);

void BM_VincentyDirect(benchmark::State& state)
{
    const auto pairs = bench::generatePositionPairs(1024);
    std::size_t k = 0;
    for (auto _ : state) {
        const auto& [a, b] = pairs[k++ % pairs.size()];
        benchmark::DoNotOptimize(Geodesy::destinationPoint(a, 500'000.0, b.longitude));
    }
}
BENCHMARK(BM_VincentyDirect);

} // namespace

} // namespace qm
