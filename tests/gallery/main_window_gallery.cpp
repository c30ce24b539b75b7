// The assembled main window as the application builds it over its services: the navigation rail
// and the live map with an installed chart, a route, the own ship flying and traffic round it.
#include "gallery/gallery_map_fixtures.h"
#include "gallery/gallery_registry.h"

#include "app/app_services.h"
#include "app/create_main_window.h"
#include "core/di/service_container.h"
#include "core/preferences/preferences_store.h"
#include "core/utils/app_directory.h"
#include "domain/common/geodesy.h"
#include "platform/location/location_service.h"
#include "presentation/adsb/traffic_bloc.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/main_window.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/map_screen.h"
#include "platform/map/map_view.h"
#include "support/fake_convex_backend.h"
#include "support/fake_http_server.h"
#include "support/fake_network.h"
#include "support/fake_position_source.h"
#include "support/fake_wake_lock.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

namespace qm::gallery {
namespace {

// The application's services over a data folder with an installed sectional, a backend that
// answers every function with nothing, and a position source that the gallery feeds by hand.
struct MainWindowGalleryWorld {
    test::TempDir dir;
    test::FakeHttpServer server;
    test::FakeConvexBackend backend{server};
    std::unique_ptr<AppServices> services;
    QElapsedTimer shown;

    MainWindowGalleryWorld()
    {
        setAppDataDirectoryOverride(dir.path());
        server.start();
        QDir().mkpath(dir.filePath(QStringLiteral("charts")));
        writeGalleryChart(dir.filePath(QStringLiteral("charts/vfr_sectionals.mbtiles")));
        Endpoints endpoints;
        // No street map: the chart is the picture.
        endpoints.streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        endpoints.backendUrl = server.baseUrl();
        endpoints.reachabilityProbeHost = QStringLiteral("127.0.0.1");
        AppServices::Platform platform{[] { return std::make_unique<test::FakeMonitor>(); },
                                       [] { return std::make_unique<test::FakeResolver>(); },
                                       [] { return std::make_unique<test::FakeWakeLock>(); },
                                       [](Clock& clock) {
                                           return std::make_unique<LocationService>(clock, [](QObject* parent) {
                                               auto* source = new test::FakePositionSource(parent);
                                               source->answer = test::FakePositionSource::Answer::pending;
                                               return source;
                                           });
                                       },
                                       {}};
        services = std::make_unique<AppServices>(endpoints, dir.path(), Clock::system(), std::move(platform));
        PreferencesStore& prefs = services->preferences();
        prefs.setString(QStringLiteral("selected_chart_type"), QStringLiteral("vfr_sectionals"));
        prefs.setBool(QStringLiteral("show_info_boxes"), true);
        prefs.setDouble(QStringLiteral("map_latitude"), kGalleryLat);
        prefs.setDouble(QStringLiteral("map_longitude"), kGalleryLng);
        prefs.setDouble(QStringLiteral("map_zoom"), 9.3);
    }

    ~MainWindowGalleryWorld()
    {
        server.waitUntilQuiet();
        services.reset();
        setAppDataDirectoryOverride({});
    }

    // Fixes along the way north-north-west at 119 kt, the last one now.
    void fly()
    {
        LocationBloc& location = services->container().get<LocationBloc>();
        for (int i = 4; i >= 0; --i) {
            LocationState s;
            s.status = LocationStatus::tracking;
            s.position = Geodesy::destinationPoint({kGalleryLat, kGalleryLng}, i * 1500.0, 150);
            s.speed = 61;
            s.heading = 330;
            s.altitude = 1372;
            s.accuracy = 4.6;
            s.verticalAccuracy = 6;
            location.emit(s);
        }
    }

    // Four targets round the own ship, just reported by the receiver.
    void traffic()
    {
        TrafficBloc& bloc = services->container().get<TrafficBloc>();
        TrafficMap targets;
        const QDateTime now = services->clock().now();
        for (Traffic target : {galleryTarget("A1B2C3", "N512SP", 0.12, -0.22, 5100, 90),
                               galleryTarget("A7C0F1", "ASA331", -0.10, 0.16, 3800, 200, TrafficAlertStatus::trafficAdvisory),
                               galleryTarget("AB12CD", nullptr, 0.20, 0.24, 7600, 300),
                               galleryTarget("A00001", "N1234", -0.16, -0.30, 4200, 45)}) {
            target.lastUpdate = now;
            targets.put(target);
        }
        bloc.emit(bloc.state().copyWith({.traffic = targets,
                                         .connectionState = Gdl90ConnectionState::connected,
                                         .activeSource = TrafficSource::gdl90,
                                         .lastHeartbeat = now}));
    }
};

void mainWindowGalleryIn(GalleryCanvas& canvas)
{
    auto* world = canvas.keep(std::make_unique<MainWindowGalleryWorld>());
    std::unique_ptr<MainWindow> window = createMainWindow(*world->services);
    // Inside the gallery's window rather than a window of its own.
    window->setWindowFlags(Qt::Widget);
    MainWindow* shown = window.get();
    canvas.setContent(window.release());
    canvas.afterShow([world, shown] {
        QCoreApplication::processEvents();
        world->fly();
        if (FlightPlanBloc* plans = shown->sessionScope()->local<FlightPlanBloc>()) {
            // Tacoma Narrows over Seattle VOR to Paine Field.
            plans->add(AddWaypoint{galleryWaypoint("KTIW", WaypointType::airport, {47.2679, -122.5781}), std::nullopt});
            plans->add(AddWaypoint{galleryWaypoint("SEA", WaypointType::navaid, {47.4353, -122.3097}), std::nullopt});
            plans->add(AddWaypoint{galleryWaypoint("KPAE", WaypointType::airport, {47.9063, -122.2816}), std::nullopt});
        }
        world->traffic();
        world->shown.start();
    });
    canvas.waitFor([world, shown] {
        const MapView* map = shown->mapView();
        return map && map->layers().size() >= 3 && world->shown.isValid() && world->shown.elapsed() > 3000;
    });
}

} // namespace

QM_GALLERY_ENTRIES(main_window)
{
    registry.add(QStringLiteral("main_window"), QStringLiteral("flying_chart_route_traffic"), {kDesktop, kCompact}, mainWindowGalleryIn);
}

} // namespace qm::gallery
