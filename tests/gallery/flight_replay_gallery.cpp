// The 3-D replay: chase and orbit over fixture terrain with imagery from a fake tile server, the
// replay without terrain, and the loading state.
#include "gallery/gallery_registry.h"

#include "core/utils/clock.h"
#include "core/utils/lat_lng.h"
#include "data/terrain/terrain_data_provider.h"
#include "data/terrain/terrain_service.h"
#include "presentation/flight_replay/flight_replay_screen.h"
#include "presentation/flight_replay/playback_controller.h"
#include "support/fake_http_server.h"
#include "support/imagery_tiles.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/terrain_fixture.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm::gallery {
namespace {

// The Denver area's plains and foothills at 6 arc-seconds, an imagery server, and a quarter-hour
// flight from KBJC to KAPA.
struct ReplayGalleryWorld {
    explicit ReplayGalleryWorld(bool holdImagery)
    {
        server.start();
        server.onRequest("GET", QStringLiteral("/tile/*"), [holdImagery](const test::FakeHttpServer::Request& request) {
            const QStringList parts = request.path.split(QLatin1Char('/'));
            auto answer = test::FakeHttpServer::Response::text(test::patchworkTilePng(parts.value(4).toInt(), parts.value(3).toInt()));
            answer.held = holdImagery;
            return answer;
        });
        // Feet: the plains east of the Front Range rising gently westward, the foothills beyond
        // Boulder, and low ridges and creek valleys between.
        const TerrainGridHeader grid{39.3, -105.5, 40.2, -104.5, 540, 600, 6.0};
        std::vector<qint16> cells(std::size_t(grid.rows) * grid.cols);
        for (int r = 0; r < grid.rows; ++r) {
            for (int c = 0; c < grid.cols; ++c) {
                const double lat = grid.latMax - (r + 0.5) / grid.rows * (grid.latMax - grid.latMin);
                const double lon = grid.lonMin + (c + 0.5) / grid.cols * (grid.lonMax - grid.lonMin);
                const double plains = 400 * std::clamp((-104.5 - lon) / 0.6, 0.0, 1.0);
                const double west = std::clamp((-105.18 - lon) / 0.3, 0.0, 1.0);
                const double foothills = 2800 * west * west * (3 - 2 * west);
                const double ridges = 90 * std::sin(lat * 47.0) * std::cos(lon * 33.0) + 60 * std::sin(lat * 131.0 + lon * 17.0);
                cells[std::size_t(r) * grid.cols + c] = qint16(5350 + plains + foothills + ridges * (1 + 4 * west));
            }
        }
        terrain = std::make_unique<TerrainService>(dir.path());
        test::writeTerrainFile(terrain->databasePath(), grid, test::terrainBlob(cells));
        // Rocky Mountain Metropolitan (KBJC, 5,673 ft) to Centennial (KAPA, 5,885 ft): 15 minutes at
        // about 100 kt, from the climb-out at 6,000 ft up to 8,500 ft, a cruise bowed east of
        // Denver, and the descent to 6,200 ft on final; a point every 15 s.
        const LatLng from{39.9088, -105.1172};
        const LatLng to{39.5701, -104.8493};
        for (int i = 0; i <= 60; ++i) {
            const double t = i / 60.0;
            const double lat = from.latitude + (to.latitude - from.latitude) * t;
            const double lon = from.longitude + (to.longitude - from.longitude) * t + 0.04 * std::sin(t * std::numbers::pi);
            const double climb = std::clamp(t / 0.3, 0.0, 1.0);
            const double descent = std::clamp((t - 0.65) / 0.35, 0.0, 1.0);
            const double altitude = 6000 + 2500 * std::sin(climb * std::numbers::pi / 2) - 2300 * descent;
            track.push_back({lat, lon, altitude, i * 15'000.0});
        }
    }
    ~ReplayGalleryWorld()
    {
        server.releaseHeld();
        server.waitUntilQuiet();
    }

    test::TempDir dir;
    ManualClock clock;
    test::FakeHttpServer server;
    std::unique_ptr<TerrainService> terrain;
    std::vector<std::vector<double>> track;
};

FlightReplayScreen* replayGalleryScreen(GalleryCanvas& canvas, ReplayGalleryWorld* world, bool withTerrain)
{
    FlightReplayArgs args;
    args.entry.departure = QStringLiteral("KBJC");
    args.entry.destination = QStringLiteral("KAPA");
    args.track = world->track;
    auto* screen = new FlightReplayScreen(std::move(args),
                                          FlightReplayServices{world->clock, withTerrain ? world->terrain.get() : nullptr,
                                                               world->server.baseUrl() + QStringLiteral("/tile/{z}/{y}/{x}"),
                                                               std::make_shared<AircraftModelLoader>(), {}});
    canvas.setContent(screen);
    return screen;
}

// The flight part-way through, the camera settled on it.
void replayGalleryPlace(FlightReplayScreen* screen, double progress, bool orbit)
{
    screen->playback().cycleSpeed();
    screen->playback().seek(progress);
    screen->toggleCameraMode();
    if (!orbit) {
        screen->toggleCameraMode();
    }
}

} // namespace

QM_GALLERY_ENTRIES(flight_replay)
{
    registry.add(QStringLiteral("flight_replay"), QStringLiteral("chase"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<ReplayGalleryWorld>(false));
        FlightReplayScreen* screen = replayGalleryScreen(canvas, world, true);
        canvas.waitFor([screen] { return !screen->isLoading() && screen->modelSettled(); });
        canvas.afterShow([screen] {
            test::waitUntil([screen] { return !screen->isLoading() && screen->modelSettled(); });
            replayGalleryPlace(screen, 0.62, false);
        });
    });
    registry.add(QStringLiteral("flight_replay"), QStringLiteral("orbit"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<ReplayGalleryWorld>(false));
        FlightReplayScreen* screen = replayGalleryScreen(canvas, world, true);
        canvas.waitFor([screen] { return !screen->isLoading() && screen->modelSettled(); });
        canvas.afterShow([screen] {
            test::waitUntil([screen] { return !screen->isLoading() && screen->modelSettled(); });
            replayGalleryPlace(screen, 0.4, true);
        });
    });
    registry.add(QStringLiteral("flight_replay"), QStringLiteral("no_terrain"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<ReplayGalleryWorld>(false));
        FlightReplayScreen* screen = replayGalleryScreen(canvas, world, false);
        canvas.waitFor([screen] { return !screen->isLoading() && screen->modelSettled(); });
        canvas.afterShow([screen] {
            test::waitUntil([screen] { return !screen->isLoading() && screen->modelSettled(); });
            replayGalleryPlace(screen, 0.3, false);
        });
    });
    registry.add(QStringLiteral("flight_replay"), QStringLiteral("loading"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<ReplayGalleryWorld>(true));
        replayGalleryScreen(canvas, world, true);
        canvas.waitFor([world] { return world->server.requests().size() >= 6; });
    });
}

} // namespace qm::gallery
