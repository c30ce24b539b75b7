#include "app/create_main_window.h"

#include "app/app_services.h"
#include "core/di/service_container.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/main_window.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/location/location_bloc.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/sync/sync_bloc.h"

namespace qm {
namespace {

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
}

} // namespace

std::unique_ptr<MainWindow> createMainWindow(AppServices& services)
{
    MapScreenServices map{services.tileNetwork(), services.tileImageCache(), services.clock(), services.preferences(),
        services.endpoints(), services.dataDirectory(), &services.terrain()};
    auto window = std::make_unique<MainWindow>(map, services.wakeLock());
    provideSessionHolders(*window->sessionScope(), services);
    return window;
}

} // namespace qm
