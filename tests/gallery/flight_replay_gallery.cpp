// The 3-D replay: chase and orbit over fixture terrain with imagery from a fake tile server, the
// replay without terrain, and the loading state.
#include "gallery/gallery_registry.h"

#include "core/utils/clock.h"
#include "data/terrain/terrain_service.h"
#include "presentation/flight_replay/flight_replay_screen.h"
#include "presentation/flight_replay/playback_controller.h"
#include "support/fake_http_server.h"
#include "support/imagery_tiles.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/terrain_fixture.h"

#include <QRegularExpression>

#include <cmath>

namespace qm::gallery {
namespace {

// Hills and a valley over 39..40 N, 105..104 W at 6 arc-seconds, an imagery server, and a
// half-hour climbing flight with one turn.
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
        const int side = 600;
        std::vector<qint16> cells(std::size_t(side) * side);
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c) {
                const double y = r / double(side), x = c / double(side);
                const double ridges = 1800 * std::sin(x * 9.0 + std::sin(y * 5.0)) * std::cos(y * 7.0 - x * 2.0);
                const double valley = -1500 * std::exp(-std::pow((x - 0.45 - 0.1 * std::sin(y * 6.0)) * 7.0, 2));
                cells[std::size_t(r) * side + c] = qint16(6500 + ridges + valley + 900 * std::sin(x * 31.0) * std::sin(y * 27.0));
            }
        }
        terrain = std::make_unique<TerrainService>(dir.path());
        test::writeTerrainFile(terrain->databasePath(), {39.0, -105.0, 40.0, -104.0, side, side, 6.0}, test::terrainBlob(cells));
        for (int i = 0; i <= 60; ++i) {
            const double t = i / 60.0;
            const double lat = t < 0.5 ? 39.30 + 0.5 * t : 39.55 + 0.02 * std::sin((t - 0.5) * 6);
            const double lon = t < 0.5 ? -104.75 + 0.1 * t : -104.70 + 0.5 * (t - 0.5);
            track.push_back({lat, lon, 6800 + 3200 * std::sin(std::min(1.0, t * 1.6) * 1.5708), i * 30'000.0});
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
