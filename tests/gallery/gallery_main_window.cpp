#include "gallery/gallery_main_window.h"

#include "app/create_main_window.h"
#include "core/di/service_container.h"
#include "core/preferences/preferences_store.h"
#include "core/utils/app_directory.h"
#include "domain/common/geodesy.h"
#include "gallery/gallery_map_fixtures.h"
#include "platform/location/location_service.h"
#include "platform/map/map_view.h"
#include "presentation/adsb/traffic_bloc.h"
#include "presentation/common/app_router.h"
#include "presentation/common/main_window.h"
#include "presentation/location/location_bloc.h"
#include "support/fake_network.h"
#include "support/fake_position_source.h"
#include "support/fake_wake_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

namespace qm::gallery {

MainWindowGalleryWorld::MainWindowGalleryWorld()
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

MainWindowGalleryWorld::~MainWindowGalleryWorld()
{
    server.waitUntilQuiet();
    services.reset();
    setAppDataDirectoryOverride({});
}

void MainWindowGalleryWorld::fly()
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

void MainWindowGalleryWorld::traffic()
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

MainWindow* galleryMainWindow(GalleryCanvas& canvas, MainWindowGalleryWorld& world, const QString& location,
                              std::function<void(MainWindow&)> ready)
{
    std::unique_ptr<MainWindow> window = createMainWindow(*world.services);
    // Inside the gallery's window rather than a window of its own.
    window->setWindowFlags(Qt::Widget);
    MainWindow* shown = window.get();
    canvas.setContent(window.release());
    auto* since = canvas.keep(std::make_unique<QElapsedTimer>());
    canvas.afterShow([shown, location, since, ready = std::move(ready)] {
        QCoreApplication::processEvents();
        if (location != QStringLiteral("/map")) {
            shown->router()->go(location);
        }
        if (ready) {
            ready(*shown);
        }
        since->start();
    });
    // The chart's tiles drawn and the screen settled before the picture (a caller may wait for more).
    canvas.waitFor([since] { return since->isValid() && since->elapsed() > 2500; });
    return shown;
}

} // namespace qm::gallery
