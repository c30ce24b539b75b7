#include "app/create_main_window.h"

#include "app/app_services.h"
#include "core/config/app_info.h"
#include "core/di/service_container.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/waypoints/user_waypoints_repository.h"
#include "data/connectivity/connectivity_service.h"
#include "data/share/share_service.h"
#include "platform/auth/clerk_client.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/aircraft/aircraft_routes.h"
#include "presentation/checklists/checklist_routes.h"
#include "presentation/auth/login_route.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/main_window.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/location/location_bloc.h"
#include "presentation/logbook/logbook_routes.h"
#include "presentation/pads/pad_routes.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/settings/info_box_settings_screen.h"
#include "presentation/settings/quick_access_settings_screen.h"
#include "presentation/settings/settings_account_header.h"
#include "presentation/settings/settings_screen.h"
#include "presentation/settings/units_settings_screen.h"
#include "presentation/map/map_screen.h"
#include "presentation/waypoints/map_user_waypoints.h"
#include "presentation/waypoints/shared_link_accept_screen.h"
#include "presentation/waypoints/user_waypoints_screen.h"
#include "presentation/sync/sync_bloc.h"

namespace qm {
namespace {

// The settings tab: the account card (following the live user) at the top of the settings screen.
QWidget* settingsPage(AppServices& services)
{
    auto* header = new SettingsAccountHeader(services.authClient(), services.persistedAuthSession(), services.connectivity(),
                                             services.authenticatedHttpClient(), services.convexClient());
    auto* screen = new SettingsScreen(header, AppInfo::builtIn());
    ClerkClient* clerk = &services.authClient();
    const auto follow = [header, clerk] { header->setUser(clerk->user()); };
    QObject::connect(clerk, &ClerkClient::changed, header, follow);
    QObject::connect(&services.connectivity(), &ConnectivityService::connectivityChanged, header, follow);
    follow();
    return screen;
}

UserWaypointsRepository userWaypoints(AppServices& services)
{
    return UserWaypointsRepository({services.convexClient(), services.userDataCache(), services.sync()}, services.clock());
}

// The settings screens and the user-waypoint routes.
void registerSettingsScreens(AppRouter& router, AppServices& services)
{
    router.registerScreen(QStringLiteral("settings"), [&services](const RouteContext&) -> QWidget* { return settingsPage(services); });
    router.registerScreen(QStringLiteral("units-settings"), [](const RouteContext&) -> QWidget* { return new UnitsSettingsScreen; });
    router.registerScreen(QStringLiteral("info-box-settings"),
                          [&services](const RouteContext&) -> QWidget* { return new InfoBoxSettingsScreen(services.preferences()); });
    router.registerScreen(QStringLiteral("quick-access-settings"),
                          [&services](const RouteContext&) -> QWidget* { return new QuickAccessSettingsScreen(services.preferences()); });
    router.registerScreen(QStringLiteral("user-waypoints"), [&services](const RouteContext&) -> QWidget* {
        return new UserWaypointsScreen(userWaypoints(services), &services.container().get<ShareService>());
    });
    router.registerScreen(QStringLiteral("shared-waypoint-link"), [&services](const RouteContext& c) -> QWidget* {
        return new SharedLinkAcceptScreen(c.location.text(), userWaypoints(services));
    });
}

void wireMainWindow(MainWindow& window, AppServices& services)
{
    registerSettingsScreens(*window.router(), services);
    window.whenMapScreen([&services](MapScreen& map) {
        new MapUserWaypoints(map, userWaypoints(services), &services.container().get<ShareService>());
    });
    AircraftRoutes::registerAll(*window.router(), {&services.convexClient(), &services.userDataCache(), &services.connectivity(),
                                                   &services.preferences(), &services.clock(),
                                                   [&services](Aircraft a, WeightBalanceProfile p, WeightBalanceResult r) {
                                                       return WBCalculatorScreen::sharePdfThrough(&services.container().get<ShareService>(),
                                                                                                  std::move(a), std::move(p), std::move(r));
                                                   }});
    LogbookRoutes::registerAll(*window.router(),
                               {{services.convexClient(), services.userDataCache(), services.connectivity(), services.sync()},
                                services.clock(),
                                &services.container().get<ShareService>()});
    registerChecklistRoutes(*window.router(), services.convexClient(), services.clock());
    registerPadRoutes(*window.router(), PadRouteServices{services.convexClient(), services.userDataCache(), services.sync(),
                                                         services.preferences(), services.clock()});
    LoginRoute::registerOn(*window.router(), {services.authClient(), services.persistedAuthSession(), services.connectivity(), services.clock()});
}

MapScreenServices mapScreenServices(AppServices& services)
{
    return {services.tileNetwork(), services.tileImageCache(), services.clock(), services.preferences(),
            services.endpoints(), services.dataDirectory(), &services.terrain(), &services.authenticatedHttpClient()};
}

} // namespace

// The holders every screen of the session shares, each made when a screen first asks for it.
// The location holder is the container's, so it outlives the window and keeps its position.
void provideSessionHolders(HolderScope& session, AppServices& services)
{
    session.provide<SyncBloc>(
        [&services] {
            return std::make_unique<SyncBloc>(services.sync(), services.connectivity(), services.userDataCache());
        },
        [](SyncBloc& bloc) { bloc.add(InitializeSync{}); });
    session.provide<PreferencesBloc>(
        [&services] { return std::make_unique<PreferencesBloc>(services.convexClient(), services.clock()); },
        [](PreferencesBloc& bloc) { bloc.add(LoadPreferences{}); });
    session.adopt(services.container().get<LocationBloc>());
    session.provide<FlightPlanBloc>(
        [&services] {
            return std::make_unique<FlightPlanBloc>(
                FlightPlanServices{services.convexClient(), services.userDataCache(), services.connectivity(), services.sync()},
                FlightPlanBloc::CurrentRouteRow::shared, services.clock());
        },
        [](FlightPlanBloc& bloc) { bloc.add(LoadFlightPlans{}); });
    session.provide<AircraftBloc>(
        [&services] { return std::make_unique<AircraftBloc>(services.convexClient(), services.userDataCache(), services.clock()); },
        [](AircraftBloc& bloc) { bloc.add(LoadAircraft{}); });
    // Flight detection runs for the whole session, whether or not a screen looks at it: made now
    // and started at once.
    session.provide<FlightDetectorBloc>(
        [&services] {
            return std::make_unique<FlightDetectorBloc>(
                FlightDetectorServices{std::make_shared<AirportLocalDataSourceImpl>(services.database()), services.pendingFlights(),
                                       services.convexClient(), services.userDataCache(), services.sync(), services.preferences(),
                                       services.errorReporter(), services.dataDirectory()},
                services.container().get<LocationBloc>(), services.clock());
        },
        [](FlightDetectorBloc& bloc) { bloc.add(StartDetection{}); });
    session.local<FlightDetectorBloc>();
}

std::unique_ptr<MainWindow> createMainWindow(AppServices& services)
{
    auto window = std::make_unique<MainWindow>(mapScreenServices(services), services.wakeLock());
    provideSessionHolders(*window->sessionScope(), services);
    wireMainWindow(*window, services);
    return window;
}

MainWindow* createApplicationView(AppServices& services, QWidget* sessionView)
{
    auto* window = new MainWindow(mapScreenServices(services), services.wakeLock(), sessionView);
    // Embedded in the root view's window rather than a window of its own.
    window->setWindowFlags(Qt::Widget);
    wireMainWindow(*window, services);
    return window;
}

} // namespace qm
