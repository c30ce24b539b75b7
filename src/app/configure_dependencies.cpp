#include "app/configure_dependencies.h"

#include "app/app_services.h"
#include "core/di/service_container.h"
#include "data/connectivity/connectivity_service.h"
#include "data/share/share_service.h"
#include "data/weather/weather_repository_impl.h"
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
    // The receiver and the holders it feeds register here as they arrive; until the receiver
    // exists the location holder follows the device alone.
    container.registerLazySingleton<LocationBloc>([&services](ServiceContainer&) {
        return std::make_unique<LocationBloc>(services.locationService(), services.clock());
    });
    // The weather holder the receiver feeds (WeatherBloc::listenToFisB with the receiver service
    // once it exists); only the ADS-B settings read it. An offline machine takes FIS-B METARs
    // whatever the source.
    container.registerLazySingleton<WeatherBloc>([&services](ServiceContainer&) {
        WeatherBloc::Options options;
        ConnectivityService* connectivity = &services.connectivity();
        options.isOffline = [connectivity] { return connectivity->isOffline(); };
        return std::make_unique<WeatherBloc>(std::make_unique<WeatherRepositoryImpl>(services.endpoints().weatherApiHost,
                                                                                     services.authenticatedHttpClient(), services.database(),
                                                                                     services.clock()),
                                             std::move(options), services.clock());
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
