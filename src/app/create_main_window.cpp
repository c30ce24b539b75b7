#include "app/create_main_window.h"

#include "app/app_services.h"
#include "core/config/app_info.h"
#include "core/di/service_container.h"
#include "data/share/share_service.h"
#include "data/waypoints/user_waypoints_repository.h"
#include "data/connectivity/connectivity_service.h"
#include "platform/auth/clerk_client.h"
#include "platform/map/map_view.h"
#include "presentation/charts/chart_layer_source.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/main_window.h"
#include "presentation/common/street_map_layer.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/location/location_bloc.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/settings/info_box_settings_screen.h"
#include "presentation/settings/quick_access_settings_screen.h"
#include "presentation/settings/settings_account_header.h"
#include "presentation/settings/settings_screen.h"
#include "presentation/settings/units_settings_screen.h"
#include "presentation/waypoints/shared_link_accept_screen.h"
#include "presentation/waypoints/user_waypoints_screen.h"
#include "presentation/sync/sync_bloc.h"
#include "presentation/sync/sync_status_indicator.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {
namespace {

QCoro::Task<void> addFirstInstalledChart(QPointer<MainWindow> window, ChartLayerSource charts)
{
    std::shared_ptr<TileLayer> layer = co_await charts.firstInstalledChart();
    if (window && layer) {
        window->addMapLayer(std::move(layer));
    }
}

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
    // Until the map screen's status bar holds it, the sync badge sits at the map's bottom right.
    if (SyncBloc* sync = HolderScope::find<SyncBloc>(window.mapView())) {
        window.setMapStatusWidget(new SyncStatusIndicator(*sync));
    }
    registerSettingsScreens(*window.router(), services);
    window.setMapLayers({streetMapLayer(services.endpoints())});
    addFirstInstalledChart(&window, ChartLayerSource(services.charts()));
}

} // namespace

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
}

std::unique_ptr<MainWindow> createMainWindow(AppServices& services)
{
    auto window = std::make_unique<MainWindow>(services.tileNetwork(), services.tileImageCache(), services.preferences(),
                                               services.wakeLock(), services.clock());
    provideSessionHolders(*window->sessionScope(), services);
    wireMainWindow(*window, services);
    return window;
}

MainWindow* createApplicationView(AppServices& services, QWidget* sessionView)
{
    auto* window = new MainWindow(services.tileNetwork(), services.tileImageCache(), services.preferences(), services.wakeLock(),
                                  services.clock(), sessionView);
    // Embedded in the root view's window rather than a window of its own.
    window->setWindowFlags(Qt::Widget);
    wireMainWindow(*window, services);
    return window;
}

} // namespace qm
