// Chart tile drawing of the data pack builder: tiles per second per core for each chart over
// generated data the size of the real pack's U.S. selection (18,600 airports, 2,400 navaids,
// 67,000 fixes, 1,450 airways) and a coast of 20,000 points. The time of a chart includes placing
// its symbols and labels over every zoom.
#include "chart_set_builder.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace {

using namespace qm::datapack;

// All random values come from one generator with a fixed seed, so adding or moving a draw changes
// everything generated after it.
AviationDataset generatedData()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lat(25.0, 49.0), lon(-124.5, -67.0), heading(0, 179);
    AviationDataset data;
    for (int i = 0; i < 18600; ++i) {
        PackAirport a;
        a.id = QStringLiteral("A%1").arg(i);
        a.name = a.id;
        a.position = {lat(rng), lon(rng)};
        // Properties follow from the index, which fixes their share: one airport in 30 has a
        // tower, 620 in all, and one in three a hard runway, 6,200.
        a.tower = i % 30 == 0;
        a.ctaf = 122.8;
        PackRunway r;
        r.hard = i % 3 == 0;
        r.lengthFeet = 2000 + i % 7000;
        r.baseTrueHeading = static_cast<int>(heading(rng));
        r.reciprocal = RunwayEnd{};
        a.runways.push_back(r);
        data.airports.push_back(std::move(a));
    }
    for (int i = 0; i < 2400; ++i) {
        PackNavaid n;
        n.id = QStringLiteral("N%1").arg(i);
        n.name = n.id;
        n.type = i % 4 == 0 ? QStringLiteral("NDB") : QStringLiteral("VORTAC");
        n.position = {lat(rng), lon(rng)};
        // Uses the same test as the type, so NDBs get 350 and VORTACs 113.4.
        n.frequency = i % 4 == 0 ? 350 : 113.4;
        n.variationDegrees = 12;
        data.navaids.push_back(std::move(n));
    }
    for (int i = 0; i < 67000; ++i) {
        data.fixes.push_back({QStringLiteral("F%1").arg(i), {lat(rng), lon(rng)}, QStringLiteral("CA")});
    }
    for (int i = 0; i < 1450; ++i) {
        PackAirway w{QStringLiteral("%1%2").arg(i % 3 == 0 ? QLatin1Char('J') : QLatin1Char('V')).arg(i),
            i % 3 == 0 ? QStringLiteral("JET") : QStringLiteral("VICTOR"), 0, {}};
        for (int k = 0; k < 8; ++k) {
            // Each airway takes the next eight fixes. The last index is 1449 * 8 + 7 = 11,599, so
            // the modulo never wraps here and no two airways share a fix. As fixes are scattered
            // at random, the legs are long.
            const PackFix& f = data.fixes[static_cast<std::size_t>((i * 8 + k) % data.fixes.size())];
            w.points.push_back({f.id, f.position, 4500, 17500});
        }
        data.airways.push_back(std::move(w));
    }
    return data;
}

Geography generatedGeography()
{
    // A wiggly west coast in pieces of 100 points, as Natural Earth's coastline comes, closed
    // round the east so the land has a ring.
    Geography g;
    std::vector<GeoPoint> ring;
    // Runs from south to north with both ends included, so there are 20,001 points and 200 pieces
    // of 100 steps.
    for (int i = 0; i <= 20000; ++i) {
        const double t = i / 20000.0;
        ring.push_back({25.0 + 24.0 * t, -124.0 + 0.3 * std::sin(t * 400)});
    }
    for (std::size_t i = 0; i + 1 < ring.size(); i += 100) {
        Geography::Line piece;
        // The upper bound is inclusive, so each piece ends on the point where the next begins (0
        // to 100, then 100 to 200) and the coast has no breaks.
        for (std::size_t k = i; k <= std::min(i + 100, ring.size() - 1); ++k) {
            piece.extend(ring[k]);
        }
        g.coastlines.push_back(std::move(piece));
    }
    Geography::Line land;
    for (const GeoPoint& p : ring) {
        land.extend(p);
    }
    land.extend({49.0, -60.0});
    land.extend({25.0, -60.0});
    g.land = Geography::cutPieces({land});
    return g;
}

// Draws the chart selected by the benchmark's argument and takes the tile count and drawing rate
// from the builder's progress line.
void drawChart(benchmark::State& state)
{
    const auto kind = static_cast<ChartKind>(state.range(0));
    // Static, so the data is generated once, on the first call, and shared by all the charts.
    static const AviationDataset data = generatedData();
    static const Geography geography = generatedGeography();
    QTemporaryDir dir;
    PackOptions options;
    options.chartMaxZoom = 7;
    options.detailMaxZoom = 9;
    qint64 tiles = 0;
    double drawing = 0; // the builder's own count: tiles per second per core while it draws
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        ChartSetBuilder::buildChart(kind, data, geography, options, QStringLiteral("2013.10"), dir.filePath(QStringLiteral("c.mbtiles")),
            [&](const QString& line) {
                // Reads the number after the first ": " and the one after the first bracket: "x:
                // 1200 y (350 z" gives 1200 and 350. Each call overwrites the last, so the final
                // line counts.
                const QString rest = line.mid(line.indexOf(QLatin1String(": ")) + 2);
                tiles = rest.section(QLatin1Char(' '), 0, 0).toLongLong();
                drawing = rest.section(QLatin1Char('('), 1).section(QLatin1Char(' '), 0, 0).toDouble();
            });
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    state.counters["tiles"] = static_cast<double>(tiles);
    state.counters["threads"] = threads;
    state.counters["drawing_tiles_per_s_per_core"] = drawing;
    // The library divides a rate by the measured time. With 12,000 tiles, 2 iterations and 8
    // threads the value is 3,000, and over 60 seconds it reports 50.
    state.counters["whole_chart_tiles_per_s_per_core"] =
        benchmark::Counter(static_cast<double>(tiles) * static_cast<double>(state.iterations()) / threads, benchmark::Counter::kIsRate);
}
BENCHMARK(drawChart)->Arg(0)->Arg(1)->Arg(2)->ArgName("chart")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object is created, which is when Qt picks its platform
    // plugin; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
