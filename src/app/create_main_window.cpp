#include "app/create_main_window.h"

#include "app/app_services.h"
#include "core/di/service_container.h"
#include "data/share/share_service.h"
#include "platform/map/map_view.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/aircraft/aircraft_routes.h"
#include "presentation/charts/chart_layer_source.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/main_window.h"
#include "presentation/common/street_map_layer.h"
#include "presentation/location/location_bloc.h"
#include "presentation/common/app_router.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/settings/settings_screen.h"
#include "presentation/sync/sync_bloc.h"
#include "presentation/sync/sync_status_indicator.h"

#include <QPointer>

namespace qm {
namespace {

QCoro::Task<void> addFirstInstalledChart(QPointer<MainWindow> window, ChartLayerSource charts)
{
    std::shared_ptr<TileLayer> layer = co_await charts.firstInstalledChart();
    if (window && layer) {
        window->addMapLayer(std::move(layer));
    }
}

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
    session.provide<AircraftBloc>(
        [&services] { return std::make_unique<AircraftBloc>(services.convexClient(), services.userDataCache(), services.clock()); },
        [](AircraftBloc& bloc) { bloc.add(LoadAircraft{}); });
}

} // namespace

std::unique_ptr<MainWindow> createMainWindow(AppServices& services)
{
    auto window = std::make_unique<MainWindow>(services.tileNetwork(), services.tileImageCache(), services.preferences(),
                                               services.wakeLock(), services.clock());
    provideSessionHolders(*window->sessionScope(), services);
    window->router()->registerScreen(QStringLiteral("settings"), [](const RouteContext&) -> QWidget* { return new SettingsScreen; });
    AircraftRoutes::registerAll(*window->router(), {&services.convexClient(), &services.userDataCache(), &services.connectivity(),
                                                    &services.preferences(), &services.clock(),
                                                    [&services](Aircraft a, WeightBalanceProfile p, WeightBalanceResult r) {
                                                        return WBCalculatorScreen::sharePdfThrough(&services.container().get<ShareService>(),
                                                                                                   std::move(a), std::move(p), std::move(r));
                                                    }});
    // Until the map screen's status bar holds it, the sync badge sits at the map's bottom right.
    if (SyncBloc* sync = HolderScope::find<SyncBloc>(window->mapView())) {
        window->setMapStatusWidget(new SyncStatusIndicator(*sync));
    }
    window->setMapLayers({streetMapLayer(services.endpoints())});
    addFirstInstalledChart(window.get(), ChartLayerSource(services.charts()));
    return window;
}

} // namespace qm
