// Flight detection on the logbook: the pending flights section (three flights, and the Undo bar
// after a swipe), and the flight track screen (a track, one point, a track that does not read).
#include "gallery/gallery_registry.h"

#include "core/preferences/preferences_store.h"
#include "data/auth/fake_auth_session.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/database_helper.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/flight_detection/pending_flight_local_data_source.h"
#include "data/logbook/logbook_repository_impl.h"
#include "data/share/share_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "platform/location/location_service.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/common/message_area.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/location/location_bloc.h"
#include "presentation/logbook/flight_track_screen.h"
#include "presentation/logbook/logbook_bloc.h"
#include "presentation/logbook/logbook_screen.h"
#include "presentation/logbook/pending_flights_section.h"
#include "support/fake_convex_backend.h"
#include "support/fake_error_reporter.h"
#include "support/fake_http_server.h"
#include "support/fake_network.h"
#include "support/fake_position_source.h"
#include "support/imagery_tiles.h"
#include "support/recording_share_sink.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>

#include <cmath>

namespace qm::gallery {
namespace {

// A pilot with detected flights waiting, offline, over real files.
struct DetectionGalleryWorld {
    DetectionGalleryWorld()
    {
        LogbookRepositoryImpl::resetRefreshedThisSession();
        clock.setNowMs(QDateTime(QDate(2025, 3, 9), QTime(15, 0)).toMSecsSinceEpoch());
        server.start();
        auto m = std::make_unique<test::FakeMonitor>();
        auto r = std::make_unique<test::FakeResolver>();
        resolver = r.get();
        m->interfaces = {};
        connectivity = std::make_unique<ConnectivityService>(QStringLiteral("probe.example"), std::move(m), std::move(r), clock);
        test::runTask(connectivity->checkConnectivity());
        convex = std::make_unique<ConvexClientProvider>(server.baseUrl(), clock);
        convex->initialize(&auth);
        cache = std::make_unique<UserDataCache>(dir.path(), clock);
        cache->setCurrentUser(QStringLiteral("pilot"));
        sync = std::make_unique<SyncService>(*cache, *connectivity, *convex, clock);
        helper = std::make_unique<DatabaseHelper>(dir.path());
        preferences = std::make_unique<PreferencesStore>(QDir(dir.path()).filePath(QStringLiteral("preferences.json")));
        store = std::make_unique<PendingFlightLocalDataSource>(dir.path(), clock);
        struct Seed {
            const char* id;
            const char* from;
            const char* to;
            int minutes;
            int daysAgo;
        };
        for (const Seed s : {Seed{"p1", "KPAO", "KMRY", 72, 0}, Seed{"p2", "KSQL", "KHAF", 50, 1}, Seed{"p3", nullptr, "KSJC", 35, 3}}) {
            PendingFlight f;
            f.id = QString::fromLatin1(s.id);
            f.departureTime = QDateTime(QDate(2025, 3, 9).addDays(-s.daysAgo), QTime(10, 15));
            f.landingTime = f.departureTime.addSecs(s.minutes * 60);
            if (s.from) {
                f.departureAirportId = QString::fromLatin1(s.from);
            } else {
                f.departureAirportName = QStringLiteral("37.46°N 122.12°W");
            }
            f.destinationAirportId = QString::fromLatin1(s.to);
            f.totalFlightTimeMs = s.minutes * 60'000LL;
            f.createdAt = f.landingTime;
            store->insertFlight(f);
            store->markSynced(f.id);
        }
        locationService = std::make_unique<LocationService>(clock, [](QObject* parent) { return new test::FakePositionSource(parent); });
        location = std::make_unique<LocationBloc>(*locationService, clock);
        detector = std::make_unique<FlightDetectorBloc>(
            FlightDetectorServices{std::make_shared<AirportLocalDataSourceImpl>(*helper), *store, *convex, *cache, *sync, *preferences, errors,
                                   dir.path()},
            *location, clock);
        detector->add(StartDetection{});
        logbook = std::make_unique<LogbookBloc>(LogbookServices{*convex, *cache, *connectivity, *sync}, clock);
        share = std::make_unique<ShareService>(dir.path(), std::make_unique<test::RecordingShareSink>());
    }
    ~DetectionGalleryWorld()
    {
        detector->close();
        logbook->close();
        location->close();
        server.waitUntilQuiet();
        resolver->release();
    }

    test::TempDir dir;
    ManualClock clock;
    test::FakeHttpServer server;
    test::FakeConvexBackend backend{server};
    test::FakeAuthSession auth;
    test::FakeErrorReporter errors;
    test::FakeResolver* resolver = nullptr;
    std::unique_ptr<ConnectivityService> connectivity;
    std::unique_ptr<ConvexClientProvider> convex;
    std::unique_ptr<UserDataCache> cache;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<DatabaseHelper> helper;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<PendingFlightLocalDataSource> store;
    std::unique_ptr<LocationService> locationService;
    std::unique_ptr<LocationBloc> location;
    std::unique_ptr<FlightDetectorBloc> detector;
    std::unique_ptr<LogbookBloc> logbook;
    std::unique_ptr<ShareService> share;
};

LogbookScreen* detectionGalleryLogbook(GalleryCanvas& canvas, DetectionGalleryWorld* world)
{
    auto* screen = new LogbookScreen(*world->logbook, nullptr, world->share.get(), world->clock);
    screen->setFlightDetector(world->detector.get());
    canvas.setContent(screen);
    world->logbook->add(LoadLogbookEntries{});
    canvas.waitFor([world] {
        return world->detector->state().pendingFlights.size() == 3 && world->logbook->state().status != LogbookStatus::loading;
    });
    return screen;
}

// A track of a flight around the bay: a climb out of Palo Alto, a loop and back.
QString detectionGalleryTrack(int points)
{
    QString json = QStringLiteral("[");
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / std::max(1, points - 1);
        const double lat = 37.4611 + 0.12 * std::sin(a) + 0.0005 * i;
        const double lon = -122.1150 - 0.18 * (1 - std::cos(a));
        const double feet = points > 1 ? 3000 * std::sin(M_PI * i / (points - 1)) : 0;
        json += QStringLiteral("%1[%2,%3,%4,%5]").arg(i ? QStringLiteral(",") : QString()).arg(lat, 0, 'f', 5).arg(lon, 0, 'f', 5)
                    .arg(feet, 0, 'f', 1).arg(1741514400000.0 + i * 5000.0, 0, 'f', 1);
    }
    return json + QStringLiteral("]");
}

// A street map server, so the track is drawn over ground as the pilot would see it.
struct TrackGalleryWorld {
    TrackGalleryWorld()
    {
        server.start();
        server.onRequest("GET", QStringLiteral("/street/*"), [](const test::FakeHttpServer::Request& request) {
            const QStringList parts = request.path.split(QLatin1Char('/'));
            QString y = parts.value(4);
            y.chop(4);
            return test::FakeHttpServer::Response::text(test::streetTilePng(parts.value(2).toInt(), parts.value(3).toInt(), y.toInt()));
        });
    }
    ~TrackGalleryWorld() { server.waitUntilQuiet(); }

    test::FakeHttpServer server;
    QElapsedTimer shown;
    ManualClock clock;
    TileNetwork network;
    TileImageCache cache;
    test::TempDir dir;
    std::unique_ptr<ShareService> share = std::make_unique<ShareService>(dir.path(), std::make_unique<test::RecordingShareSink>());
};

void trackGalleryScreen(GalleryCanvas& canvas, std::optional<QString> track)
{
    auto* world = canvas.keep(std::make_unique<TrackGalleryWorld>());
    Endpoints endpoints;
    endpoints.streetMapTiles = world->server.baseUrl() + QStringLiteral("/street/{z}/{x}/{y}.png");
    LogbookEntry entry;
    entry.date = QDate(2025, 3, 9);
    entry.departure = QStringLiteral("KPAO");
    entry.destination = QStringLiteral("KSQL");
    entry.totalTime = 1.2;
    entry.trackJson = std::move(track);
    canvas.setContent(new FlightTrackScreen(entry, FlightTrackServices{world->network, world->cache, world->clock, endpoints, world->share.get()}));
    // The street tiles arrive from the local server before the picture is taken.
    canvas.afterShow([world] { world->shown.start(); });
    canvas.waitFor([world] { return world->shown.isValid() && world->shown.elapsed() > 2500; });
}

} // namespace

QM_GALLERY_ENTRIES(flight_detection)
{
    registry.add(QStringLiteral("logbook_pending"), QStringLiteral("flights"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<DetectionGalleryWorld>());
        detectionGalleryLogbook(canvas, world);
    });
    registry.add(QStringLiteral("logbook_pending"), QStringLiteral("undo_bar"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<DetectionGalleryWorld>());
        LogbookScreen* screen = detectionGalleryLogbook(canvas, world);
        canvas.afterShow([screen, world] {
            test::waitUntil([world] { return world->detector->state().pendingFlights.size() == 3; });
            new MessageArea(screen->window());
            screen->pendingSection()->dismiss(world->detector->state().pendingFlights.at(1));
        });
        canvas.waitFor([world] { return world->detector->state().pendingFlights.size() == 2; });
    });
    registry.add(QStringLiteral("flight_track"), QStringLiteral("track"), {kDesktop, kCompact},
                 [](GalleryCanvas& canvas) { trackGalleryScreen(canvas, detectionGalleryTrack(180)); });
    registry.add(QStringLiteral("flight_track"), QStringLiteral("one_point"), {kDesktop},
                 [](GalleryCanvas& canvas) { trackGalleryScreen(canvas, detectionGalleryTrack(1)); });
    registry.add(QStringLiteral("flight_track"), QStringLiteral("no_data"), {kDesktop},
                 [](GalleryCanvas& canvas) { trackGalleryScreen(canvas, QStringLiteral("[[37.46,\"west\"]]")); });
}

} // namespace qm::gallery
