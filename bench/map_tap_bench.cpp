// A tap on open map ground tests every drawn TFR, SIGMET and airspace with the plain ray cast of
// its outer ring (no spatial index), so its cost grows with the lists: measured over 5,000
// airspaces, 300 SIGMETs and 200 TFRs, every record tested (the first hit of a list ends only
// the airspace walk at a restricted area). The METAR
// station sampler is measured over 20,000 candidates in a continental view.
#include "domain/common/geodesy.h"
#include "presentation/map/map_hit_tests.h"
#include "presentation/map/metar_fetch_planner.h"

#include <QJsonArray>

#include <benchmark/benchmark.h>

#include <random>

namespace qm {
namespace {

QJsonObject benchRing(LatLng centre, double radiusNm, int vertices)
{
    QJsonArray ring;
    for (int i = 0; i <= vertices; ++i) {
        const LatLng p = Geodesy::destinationPoint(centre, radiusNm * 1852.0, 360.0 * i / vertices);
        ring.append(QJsonArray{p.longitude, p.latitude});
    }
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("Polygon")}, {QStringLiteral("coordinates"), QJsonArray{ring}}};
}

struct TapWorld {
    std::vector<Airspace> airspaces;
    std::vector<Airspace> sua;
    std::vector<Sigmet> sigmets;
    std::vector<Tfr> tfrs;
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

    TapWorld()
    {
        std::mt19937 rng(23);
        std::uniform_real_distribution<double> lat(25.0, 49.0);
        std::uniform_real_distribution<double> lon(-124.0, -67.0);
        std::uniform_real_distribution<double> radius(3.0, 30.0);
        const AirspaceClass classes[] = {AirspaceClass::classB, AirspaceClass::classC, AirspaceClass::classD, AirspaceClass::restricted,
            AirspaceClass::moa, AirspaceClass::prohibited};
        for (int i = 0; i < 5000; ++i) {
            Airspace a;
            a.name = QStringLiteral("AS%1").arg(i);
            a.airspaceClass = classes[i % 6];
            a.geometry = benchRing({lat(rng), lon(rng)}, radius(rng), 72);
            (a.isSua() ? sua : airspaces).push_back(std::move(a));
        }
        for (int i = 0; i < 300; ++i) {
            Sigmet s;
            s.sigmetType = i % 3 ? QStringLiteral("AIRMET") : QStringLiteral("SIGMET");
            s.hazard = i % 2 ? QStringLiteral("TURB") : QStringLiteral("IFR");
            s.altitudeLowFt = 10000;
            s.validFrom = now.addSecs(-600);
            s.validTo = now.addSecs(3600);
            s.geometry = benchRing({lat(rng), lon(rng)}, 60 + radius(rng) * 4, 24);
            sigmets.push_back(std::move(s));
        }
        for (int i = 0; i < 200; ++i) {
            Tfr t;
            t.effectiveDate = now.addSecs(i % 2 ? -600 : 600);
            t.expireDate = now.addSecs(7200);
            const LatLng centre{lat(rng), lon(rng)};
            if (i % 2) {
                t.geometry = benchRing(centre, radius(rng), 36);
            } else {
                t.centerLat = centre.latitude;
                t.centerLon = centre.longitude;
                t.radiusNm = radius(rng) / 3;
            }
            tfrs.push_back(std::move(t));
        }
    }
};

// The map reads each list's rings once (the tap handler keeps them while the list is the same
// object); a tap then walks them. Over Kansas: inside several shapes' latitude bands.
void BM_MapTapOverAllShapes(benchmark::State& state)
{
    static const TapWorld world;
    static const MapHitTests::Shapes tfrs = MapHitTests::tfrShapes(world.tfrs);
    static const MapHitTests::Shapes sigmets = MapHitTests::sigmetShapes(world.sigmets);
    static const MapHitTests::Shapes sua = MapHitTests::airspaceShapes(world.sua);
    static const MapHitTests::Shapes airspaces = MapHitTests::airspaceShapes(world.airspaces);
    const LatLng point{38.5, -98.0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(MapHitTests::findTfrAtPoint(world.tfrs, point, world.now, &tfrs));
        benchmark::DoNotOptimize(MapHitTests::findSigmetsAtPoint(world.sigmets, point, world.now, &sigmets));
        benchmark::DoNotOptimize(MapHitTests::findAirspaceAtPoint(world.sua, point, &sua));
        benchmark::DoNotOptimize(MapHitTests::findAirspaceAtPoint(world.airspaces, point, &airspaces));
    }
}

// The first tap after a list changed: the rings are read from the JSON as the tap tests them.
void BM_MapTapFirstAfterListChange(benchmark::State& state)
{
    static const TapWorld world;
    const LatLng point{38.5, -98.0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(MapHitTests::findTfrAtPoint(world.tfrs, point, world.now));
        benchmark::DoNotOptimize(MapHitTests::findSigmetsAtPoint(world.sigmets, point, world.now));
        benchmark::DoNotOptimize(MapHitTests::findAirspaceAtPoint(world.sua, point));
        benchmark::DoNotOptimize(MapHitTests::findAirspaceAtPoint(world.airspaces, point));
    }
}
BENCHMARK(BM_MapTapFirstAfterListChange)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MapTapOverAllShapes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MetarStationSampling(benchmark::State& state)
{
    std::mt19937 rng(5);
    const LatLngBounds view{24.0, -125.0, 50.0, -66.0};
    std::uniform_real_distribution<double> lat(view.south, view.north);
    std::uniform_real_distribution<double> lon(view.west, view.east);
    std::vector<MetarStationCandidate> candidates;
    for (int i = 0; i < 20'000; ++i) {
        candidates.push_back({QStringLiteral("K%1").arg(i), lat(rng), lon(rng)});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(MetarFetchPlanner::gridSampleStations(candidates, view));
    }
}
BENCHMARK(BM_MetarStationSampling)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace qm
