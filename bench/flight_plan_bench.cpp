#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "platform/location/location_service.h"
#include "presentation/flight_plan/active_navigation_bloc.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/location/location_bloc.h"
#include "support/route_generator.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace qm;

constexpr int kRouteWaypoints = 50;

// No network at all: the holders work on the cache alone, as in flight.
class OfflineMonitor : public NetworkInterfaceMonitor {
public:
    QList<NetworkInterfaceKind> currentInterfaces() override { return {}; }
};
class OfflineResolver : public HostResolver {
public:
    QCoro::Task<QList<QHostAddress>> lookup(const QString&) override { co_return QList<QHostAddress>{}; }
};

// The session's flight-plan holder over a real "user_data.db" in a temporary folder, offline,
// editing a 50-waypoint route.
struct FlightPlanScene {
    QTemporaryDir dir;
    ManualClock clock{1'700'000'000'000};
    std::unique_ptr<ConnectivityService> connectivity;
    std::unique_ptr<ConvexClientProvider> convex;
    std::unique_ptr<UserDataCache> cache;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<FlightPlanBloc> flightPlans;

    explicit FlightPlanScene(FlightPlanBloc::CurrentRouteRow row)
    {
        connectivity = std::make_unique<ConnectivityService>(QStringLiteral("probe.invalid"), std::make_unique<OfflineMonitor>(),
                                                             std::make_unique<OfflineResolver>(), clock);
        QCoro::waitFor(connectivity->initialize());
        convex = std::make_unique<ConvexClientProvider>(QStringLiteral("http://127.0.0.1:9"), clock);
        cache = std::make_unique<UserDataCache>(dir.path(), clock);
        cache->setCurrentUser(QStringLiteral("pilot"));
        sync = std::make_unique<SyncService>(*cache, *connectivity, *convex, clock);
        flightPlans = std::make_unique<FlightPlanBloc>(FlightPlanServices{*convex, *cache, *connectivity, *sync}, row, clock);
        settle();
        FlightPlan plan;
        plan.id = QStringLiteral("bench");
        plan.name = QStringLiteral("Cross-country");
        int i = 0;
        for (const LatLng& point : bench::generateRoute(kRouteWaypoints)) {
            Waypoint waypoint;
            waypoint.type = WaypointType::fix;
            waypoint.identifier = QStringLiteral("FIX%1").arg(i++);
            waypoint.location = point;
            waypoint.altitude = 6500;
            plan.waypoints.push_back(waypoint);
        }
        flightPlans->add(SelectFlightPlan{plan});
        settle();
    }
    ~FlightPlanScene()
    {
        flightPlans->close();
        settle();
    }
    void settle()
    {
        while (!flightPlans->isRouteRowIdle()) {
            QCoreApplication::processEvents();
        }
    }
};

// One route edit as the pilot makes it: the holder publishes the new route. The current-route
// row is written after the event (outside the timed part, every iteration).
void BM_FlightPlanEditPublishes_50Waypoints(benchmark::State& state)
{
    FlightPlanScene scene(FlightPlanBloc::CurrentRouteRow::shared);
    int altitude = 0;
    for (auto _ : state) {
        scene.flightPlans->add(UpdateWaypointAltitude{25, 3000 + (altitude++ % 100) * 100});
        state.PauseTiming();
        scene.settle();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlightPlanEditPublishes_50Waypoints)->Unit(benchmark::kMicrosecond);

// The edit and the write of the whole route into "user_data.db" that follows it.
void BM_FlightPlanEditAndRouteRowWrite_50Waypoints(benchmark::State& state)
{
    FlightPlanScene scene(FlightPlanBloc::CurrentRouteRow::shared);
    int altitude = 0;
    for (auto _ : state) {
        scene.flightPlans->add(UpdateWaypointAltitude{25, 3000 + (altitude++ % 100) * 100});
        scene.settle();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlightPlanEditAndRouteRowWrite_50Waypoints)->Unit(benchmark::kMicrosecond);

// One accepted position fix on a 50-waypoint route: leg sequencing and the live figures. The
// aircraft flies along the route at 120 kt, one fix every 500 ms.
void BM_ActiveNavigationFix_50Waypoints(benchmark::State& state)
{
    FlightPlanScene scene(FlightPlanBloc::CurrentRouteRow::ignored);
    LocationService service(scene.clock, [](QObject*) -> QGeoPositionInfoSource* { return nullptr; });
    LocationBloc location(service, scene.clock);
    ActiveNavigationBloc navigation(*scene.flightPlans, location, scene.clock);
    const std::vector<LatLng> route = bench::generateRoute(kRouteWaypoints);
    std::vector<LatLng> track;
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
        for (int step = 0; step < 8; ++step) {
            const double f = step / 8.0;
            track.push_back({route[i].latitude + (route[i + 1].latitude - route[i].latitude) * f,
                             route[i].longitude + (route[i + 1].longitude - route[i].longitude) * f});
        }
    }
    std::size_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.clock.advance(ActiveNavigationBloc::kThrottleMs);
        if (k % track.size() == 0) {
            // Back to the start of the route for the next lap.
            navigation.add(StopNavigation{});
            navigation.add(StartNavigation{scene.flightPlans->state().editingFlightPlan->waypoints});
        }
        const PositionUpdated fix{track[k++ % track.size()], 120.0, 90.0, scene.clock.now()};
        state.ResumeTiming();
        navigation.add(fix);
    }
    benchmark::DoNotOptimize(navigation.state().metrics.distanceRemainingNm);
    state.SetItemsProcessed(state.iterations());
    navigation.close();
    location.close();
}
BENCHMARK(BM_ActiveNavigationFix_50Waypoints)->Unit(benchmark::kMicrosecond);

} // namespace
