// Terrain tiles: sampling the grid and colouring a 256 × 256 tile, as one worker thread does it.
// Target: under 5 ms per tile on one core.

#include "data/terrain/terrain_data_provider.h"
#include "data/terrain/terrain_tile_provider.h"

#include "support/terrain_grid_generator.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <memory>

namespace qm {
namespace {

// The grid written to a temporary file and loaded once, as TerrainService would.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<TerrainDataProvider> terrain = std::make_shared<TerrainDataProvider>();
    std::vector<TileCoordinates> tiles;

    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("terrain.db"));
        bench::writeTerrainDatabase(path, bench::generateWesternTerrain());
        QCoro::waitFor(terrain->initialize(path));
        // Every zoom the map shows the layer at, tiles spread across the grid (some over the
        // no-data ocean, some partly outside).
        for (int z = 5; z <= 11; ++z) {
            const double n = std::ldexp(1.0, z);
            for (int k = 0; k < 16; ++k) {
                const double lon = -125.0 + 23.0 * ((k * 7) % 16 + 0.5) / 16.0;
                const double lat = 31.0 + 18.0 * ((k * 5) % 16 + 0.5) / 16.0;
                const int x = static_cast<int>((lon + 180.0) / 360.0 * n);
                const double latRad = lat * M_PI / 180.0;
                const int y = static_cast<int>((1.0 - std::asinh(std::tan(latRad)) / M_PI) / 2.0 * n);
                tiles.push_back({z, x, y});
            }
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void renderTiles(benchmark::State& state, std::optional<int> altitudeFt)
{
    Fixture& f = fixture();
    std::size_t next = 0;
    for (auto _ : state) {
        const TileCoordinates tile = f.tiles[next++ % f.tiles.size()];
        auto samples = f.terrain->getElevationsForTile(tile.z, tile.x, tile.y);
        if (!samples) {
            state.SkipWithError("tile outside the grid");
            break;
        }
        const QByteArray pixels = TerrainTileProvider::renderPixels({std::move(*samples), 64, 4, altitudeFt});
        const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), 256, 256, 1024, QImage::Format_RGBA8888);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TerrainTileHillshade(benchmark::State& state) { renderTiles(state, std::nullopt); }
void BM_TerrainTileAwareness(benchmark::State& state) { renderTiles(state, 8500); }

void BM_TerrainTileSamples(benchmark::State& state)
{
    Fixture& f = fixture();
    std::size_t next = 0;
    for (auto _ : state) {
        const TileCoordinates tile = f.tiles[next++ % f.tiles.size()];
        benchmark::DoNotOptimize(f.terrain->getElevationsForTile(tile.z, tile.x, tile.y));
    }
}

void BM_TerrainPointQuery(benchmark::State& state)
{
    Fixture& f = fixture();
    double lat = 31.5;
    for (auto _ : state) {
        lat = lat > 48.5 ? 31.5 : lat + 0.0137;
        benchmark::DoNotOptimize(f.terrain->getElevationAt({lat, -110.0 + lat / 10.0}));
    }
}

// Loading the whole grid (2160 × 2760 cells, 11 MiB) from its file in 1 MiB slices; the work is
// on a worker thread, hence wall time.
void BM_TerrainGridLoad(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString path = f.dir.filePath(QStringLiteral("terrain.db"));
    for (auto _ : state) {
        TerrainDataProvider provider;
        QCoro::waitFor(provider.initialize(path));
        benchmark::DoNotOptimize(provider.isLoaded());
    }
}

BENCHMARK(BM_TerrainTileHillshade)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TerrainTileAwareness)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TerrainTileSamples)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TerrainPointQuery)->Unit(benchmark::kNanosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TerrainGridLoad)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
} // namespace qm
