#include "app/configure_dependencies.h"

#include "app/app_services.h"
#include "core/di/service_container.h"
#include "data/adsb/gdl90_service.h"
#include "data/adsb/open_sky_service.h"
#include "data/connectivity/connectivity_service.h"
#include "data/share/share_service.h"
#include "data/weather/weather_repository_impl.h"
#include "presentation/adsb/adsb_radar_bloc.h"
#include "presentation/adsb/traffic_bloc.h"
#include "presentation/common/main_window.h"
#include "presentation/location/location_bloc.h"
#include "data/filing/filing_service.h"
#include "presentation/filing/filed_plan_announcer.h"
#include "presentation/filing/filing_alert_trigger.h"
#include "presentation/plates/plate_overlay_service.h"
#include "presentation/share/share_sheet_sink.h"
#include "presentation/weather/weather_bloc.h"

#include <QApplication>
#include <QDir>

namespace qm {
namespace {

// The share sheet opens over the window the pilot works in: the active one, else the main window.
QWidget* shareSheetHost()
{
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<MainWindow*>(top) && top->isVisible()) {
            return top;
        }
    }
    return nullptr;
}

} // namespace

void configureDependencies(ServiceContainer& container, AppServices& services)
{
    // The ADS-B receiver: one link for the process, feeding traffic, the location holder's own
    // ship, the receiver-connected weather holder and the receiver radar.
    container.registerLazySingleton<Gdl90Service>([&services](ServiceContainer&) { return std::make_unique<Gdl90Service>(services.clock(), services.receiverOptions()); });
    container.registerLazySingleton<OpenSkyService>([&services](ServiceContainer&) {
        return std::make_unique<OpenSkyService>(services.endpoints().weatherApiHost, services.authenticatedHttpClient(), services.clock());
    });
    container.registerLazySingleton<TrafficBloc>([&services](ServiceContainer& c) {
        ConnectivityService* connectivity = &services.connectivity();
        return std::make_unique<TrafficBloc>(c.get<Gdl90Service>(), c.get<OpenSkyService>(), services.clock(),
                                             [connectivity] { return connectivity->isConnected(); });
    });
    container.registerLazySingleton<AdsbRadarBloc>(
        [&services](ServiceContainer& c) { return std::make_unique<AdsbRadarBloc>(c.get<Gdl90Service>(), services.clock()); });
    // The location holder takes the receiver's own-ship reports when the pilot prefers them.
    container.registerLazySingleton<LocationBloc>([&services](ServiceContainer& c) {
        return std::make_unique<LocationBloc>(services.locationService(), services.clock(), &c.get<Gdl90Service>());
    });
    // The weather holder the receiver feeds with FIS-B METARs and TAFs; only the ADS-B settings
    // read it. An offline machine takes FIS-B METARs whatever the source.
    container.registerLazySingleton<WeatherBloc>([&services](ServiceContainer& c) {
        WeatherBloc::Options options;
        ConnectivityService* connectivity = &services.connectivity();
        options.isOffline = [connectivity] { return connectivity->isOffline(); };
        auto bloc = std::make_unique<WeatherBloc>(std::make_unique<WeatherRepositoryImpl>(services.endpoints().weatherApiHost,
                                                                                          services.authenticatedHttpClient(),
                                                                                          services.database(), services.clock()),
                                                  std::move(options), services.clock());
        bloc->listenToFisB(&c.get<Gdl90Service>());
        return bloc;
    });
    // Every export leaves through this one service; its files go to the system's temporary folder.
    container.registerLazySingleton<ShareService>([](ServiceContainer&) {
        return std::make_unique<ShareService>(QDir::tempPath(), std::make_unique<ShareSheetSink>(shareSheetHost));
    });
    // The plate viewer's "Show on Map" leaves the plate here for the map to take.
    container.registerLazySingleton<PlateOverlayService>([](ServiceContainer&) { return std::make_unique<PlateOverlayService>(); });
    // Filed-plan announcements go to the main window's message area, which attaches itself.
    container.registerLazySingleton<FiledPlanAnnouncer>([](ServiceContainer&) { return std::make_unique<FiledPlanAnnouncer>(); });
    // Started and stopped by the sign-in gate with the session.
    container.registerLazySingleton<FilingAlertTrigger>([&services](ServiceContainer& c) {
        FiledPlanAnnouncer* announcer = &c.get<FiledPlanAnnouncer>();
        return std::make_unique<FilingAlertTrigger>(
            FilingAlertTrigger::Services{services.preferences(), services.convexClient(),
                                         [&services] {
                                             return FilingService(services.endpoints().weatherApiHost, services.authenticatedHttpClient(),
                                                                  services.clock());
                                         },
                                         announcer},
            services.clock());
    });
}

} // namespace qm
