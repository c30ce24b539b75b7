// The 3-D replay: one 1920 x 1080 frame of a 2-hour track (1,440 points) over a 150 x 150 mesh
// with the aircraft model, from the chase camera, the orbit camera and a camera inside the
// terrain box looking along the ground. Target: 16 ms per frame. And the terrain step: the part
// on the UI thread (sampling the grid) must stay well under 16 ms; colouring the mesh from 256
// imagery tiles and decoding a tile run on workers.

#include "data/terrain/terrain_data_provider.h"
#include "platform/map/tile_decoder.h"
#include "presentation/flight_replay/aircraft_model_loader.h"
#include "presentation/flight_replay/flight_replay_painter.h"
#include "presentation/flight_replay/replay_camera.h"
#include "presentation/flight_replay/terrain_mesh_builder.h"

#include "support/terrain_grid_generator.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <memory>

namespace qm {
namespace {

using ReplayProjection::RawPoint;

struct ReplayBenchFixture {
    QTemporaryDir dir;
    std::shared_ptr<TerrainDataProvider> terrain = std::make_shared<TerrainDataProvider>();
    std::vector<RawPoint> raw;
    std::shared_ptr<std::vector<QVector3D>> local = std::make_shared<std::vector<QVector3D>>();
    ReplayProjection::Centroid centroid;
    TerrainMeshBuilder::Samples samples;
    SatelliteTileService::Tiles tiles;
    std::shared_ptr<const TerrainMeshData> mesh;
    std::shared_ptr<const AircraftModel> model;
    QByteArray tilePng;

    ReplayBenchFixture()
    {
        const QString path = dir.filePath(QStringLiteral("terrain.db"));
        bench::writeTerrainDatabase(path, bench::generateWesternTerrain());
        QCoro::waitFor(terrain->initialize(path));
        // Two hours at 5 s a point over the Rockies: a wandering cross-country climbing to
        // 11,500 ft and back, about 3.5 degrees each way.
        for (int i = 0; i < 1440; ++i) {
            const double t = i / 1439.0;
            const double lat = 38.2 + 3.4 * t + 0.25 * std::sin(t * 9.0);
            const double lon = -108.4 + 3.8 * t + 0.3 * std::sin(t * 5.0 + 1.0);
            const double alt = 6000 + 5500 * std::sin(t * M_PI);
            raw.push_back({lat, lon, alt, 1.7e12 + i * 5000.0});
        }
        centroid = ReplayProjection::trackCentroid(raw);
        for (const RawPoint& p : raw) {
            local->push_back(ReplayProjection::trackPointToLocal(p, centroid.latitude, centroid.longitude));
        }
        samples = *TerrainMeshBuilder::sample(raw, terrain.get());
        // 256 decoded imagery tiles around the track, each a patchwork of fields.
        std::vector<LatLng> track;
        for (const RawPoint& p : raw) {
            track.push_back({p[0], p[1]});
        }
        for (const auto& t : SatelliteTileService::tilesToFetch(samples.south, samples.north, samples.west, samples.east, track)) {
            QImage image(256, 256, QImage::Format_RGBA8888);
            image.fill(QColor::fromHsv((t.column * 37 + t.row * 11) % 120, 120, 140));
            tiles.insert(SatelliteTileService::tileKey(t.column, t.row),
                         QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
        }
        mesh = std::make_shared<const TerrainMeshData>(TerrainMeshBuilder::build(samples, &tiles, centroid.latitude, centroid.longitude));
        const AircraftModelLoader loader; // registers the assets
        const auto source = AircraftModelLoader::readAssets();
        model = std::make_shared<const AircraftModel>(parseObj(source.obj, source.mtl));
        QImage photo(256, 256, QImage::Format_RGB32);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                photo.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y) % 256, (x ^ y) % 256));
            }
        }
        QBuffer buffer(&tilePng);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPG");
    }
};

ReplayBenchFixture& replayFixture()
{
    static ReplayBenchFixture f;
    return f;
}

enum class ReplayView { chase, orbit, inside };

void replayFrame(benchmark::State& state, ReplayView kind)
{
    ReplayBenchFixture& f = replayFixture();
    const QSize size(1920, 1080);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    const int index = 700;
    ReplayCamera camera = ReplayCamera::framing(*f.local);
    const QVector3D position = ReplayProjection::positionAt(*f.local, index, 0.5);
    const double heading = ReplayProjection::anticipatedHeading(*f.local, index, 0.5);
    if (kind == ReplayView::chase) {
        camera.updateChase(position, position + QVector3D(float(std::sin(heading) * 200), 0, float(-std::cos(heading) * 200)), heading);
    } else if (kind == ReplayView::orbit) {
        camera.mode = CameraMode::orbit;
        camera.orbitDistance = 20000;
        camera.updateOrbit();
    } else {
        // 40 m over the middle of the box, looking north along the ground.
        const QVector3D middle = f.mesh->vertices[f.mesh->vertices.size() / 2 + std::size_t(f.mesh->cols) / 2];
        camera.eye = middle + QVector3D(0, 40, 0);
        camera.lookTarget = middle + QVector3D(0, 20, -5000);
    }
    FlightReplaySnapshot s;
    s.mesh = f.mesh;
    s.trackLocal = f.local;
    s.rawPoints = std::make_shared<const std::vector<RawPoint>>(f.raw);
    s.model = f.model;
    s.perspective = ReplayProjection::perspective(QSizeF(size));
    s.view = camera.viewMatrix();
    s.eye = camera.eye;
    s.currentIndex = index;
    s.segmentFraction = 0.5;
    s.currentAltitudeFt = 9500;
    s.groundSpeedKt = 128;
    s.elapsedMs = 3'500'000;
    s.totalMs = 7'195'000;
    for (auto _ : state) {
        FlightReplayPainter(s).paint(frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void BM_ReplayFrameChase(benchmark::State& state) { replayFrame(state, ReplayView::chase); }
void BM_ReplayFrameOrbit(benchmark::State& state) { replayFrame(state, ReplayView::orbit); }
void BM_ReplayFrameInsideTerrainBox(benchmark::State& state) { replayFrame(state, ReplayView::inside); }

// UI thread: reading 150 x 150 elevations from the grid.
void BM_ReplayTerrainSampleOnUiThread(benchmark::State& state)
{
    ReplayBenchFixture& f = replayFixture();
    for (auto _ : state) {
        auto samples = TerrainMeshBuilder::sample(f.raw, f.terrain.get());
        benchmark::DoNotOptimize(samples);
    }
}

// Worker: vertices, imagery colours from 256 tiles, normals, shading and indices.
void BM_ReplayTerrainBuildWith256TilesOnWorker(benchmark::State& state)
{
    ReplayBenchFixture& f = replayFixture();
    for (auto _ : state) {
        TerrainMeshData mesh = TerrainMeshBuilder::build(f.samples, &f.tiles, f.centroid.latitude, f.centroid.longitude);
        benchmark::DoNotOptimize(mesh.colors.data());
    }
    state.counters["tiles"] = double(f.tiles.size());
}

// Worker: one 256 x 256 JPEG imagery tile into raw RGBA bytes, as the service decodes it.
void BM_ReplayTileDecodeOnWorker(benchmark::State& state)
{
    ReplayBenchFixture& f = replayFixture();
    for (auto _ : state) {
        QImage image = TileDecoder::decode(f.tilePng);
        image.convertTo(QImage::Format_RGBA8888);
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(BM_ReplayFrameChase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayFrameOrbit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayFrameInsideTerrainBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayTerrainSampleOnUiThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayTerrainBuildWith256TilesOnWorker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayTileDecodeOnWorker)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qm
