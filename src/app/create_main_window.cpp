#include "app/create_main_window.h"

#include "app/app_services.h"
#include "core/di/service_container.h"
#include "data/connectivity/connectivity_service.h"
#include "data/share/share_service.h"
#include "platform/auth/clerk_client.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/aircraft/aircraft_routes.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/main_window.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/location/location_bloc.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/settings/settings_account_header.h"
#include "presentation/settings/settings_screen.h"
#include "presentation/sync/sync_bloc.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {
namespace {

// The settings tab: the account card, which follows the live user, over the entries whose
// screens exist so far.
QWidget* settingsAccountPage(AppServices& services)
{
    auto* page = new QScrollArea;
    page->setObjectName(QStringLiteral("settings_account_page"));
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    auto* header = new SettingsAccountHeader(services.authClient(), services.persistedAuthSession(), services.connectivity(),
                                             services.authenticatedHttpClient(), services.convexClient());
    header->setMaximumWidth(600);
    auto* more = new QLabel(QStringLiteral("The other settings are not available yet."));
    more->setObjectName(QStringLiteral("settings_not_available_yet"));
    more->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::muted).name()));
    column->addWidget(header, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(new SettingsScreen);
    column->addWidget(more, 0, Qt::AlignHCenter);
    column->addStretch();
    page->setWidget(content);

    ClerkClient* clerk = &services.authClient();
    const auto follow = [header, clerk] { header->setUser(clerk->user()); };
    QObject::connect(clerk, &ClerkClient::changed, header, follow);
    QObject::connect(&services.connectivity(), &ConnectivityService::connectivityChanged, header, follow);
    follow();
    return page;
}

void wireMainWindow(MainWindow& window, AppServices& services)
{
    window.router()->registerScreen(QStringLiteral("settings"),
                                    [&services](const RouteContext&) -> QWidget* { return settingsAccountPage(services); });
    AircraftRoutes::registerAll(*window.router(), {&services.convexClient(), &services.userDataCache(), &services.connectivity(),
                                                   &services.preferences(), &services.clock(),
                                                   [&services](Aircraft a, WeightBalanceProfile p, WeightBalanceResult r) {
                                                       return WBCalculatorScreen::sharePdfThrough(&services.container().get<ShareService>(),
                                                                                                  std::move(a), std::move(p), std::move(r));
                                                   }});
}

MapScreenServices mapScreenServices(AppServices& services)
{
    return {services.tileNetwork(), services.tileImageCache(), services.clock(), services.preferences(),
            services.endpoints(), services.dataDirectory(), &services.terrain(), &services.container().get<ShareService>(),
            &services.database()};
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
