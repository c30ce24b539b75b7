#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "data/waypoints/user_waypoints_repository.h"
#include "presentation/settings/us_state_picker_map.h"

#include <QApplication>
#include <QHostAddress>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <optional>

#include <benchmark/benchmark.h>

namespace {

using namespace qm;

class NoNetworkMonitor : public NetworkInterfaceMonitor {
public:
    QList<NetworkInterfaceKind> currentInterfaces() override { return {}; }
};
class NoNetworkResolver : public HostResolver {
public:
    QCoro::Task<QList<QHostAddress>> lookup(const QString&) override { co_return QList<QHostAddress>{}; }
};

// QCoro::waitFor wants a default-constructible result, which Result is not.
template <typename T>
QCoro::Task<void> settingsBenchStore(QCoro::Task<T> task, std::optional<T>* out)
{
    T value = co_await std::move(task);
    out->emplace(std::move(value));
}

template <typename T>
T settingsBenchFinish(QCoro::Task<T> task)
{
    std::optional<T> out;
    QCoro::Task<void> runner = settingsBenchStore(std::move(task), &out);
    QCoro::waitFor(std::move(runner));
    return std::move(*out);
}

// One frame of the state picker at 1920x1080 while the pilot zooms in and out around Colorado.
void BM_StatePickerZoomFrame_1920x1080(benchmark::State& state)
{
    UsStatePickerMap map([](const QString& code) { return code.startsWith(u'C') ? QColor(0x16, 0xA3, 0x4A) : QColor(0x33, 0x41, 0x55); },
                         [](const QString&) {}, [](bool) {});
    map.resize(1920, 1080);
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        map.zoomAt({700, 400}, (step++ / 20) % 2 == 0 ? 1.1 : 1 / 1.1);
        map.render(&frame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatePickerZoomFrame_1920x1080)->Unit(benchmark::kMillisecond);

// 2,000 user waypoints in a real "user_data.db": the list the map draws and a look-up by name.
struct WaypointScene {
    QTemporaryDir dir;
    ManualClock clock{1'700'000'000'000};
    ConnectivityService connectivity{QStringLiteral("probe.invalid"), std::make_unique<NoNetworkMonitor>(),
                                     std::make_unique<NoNetworkResolver>(), clock};
    ConvexClientProvider convex{QStringLiteral("http://127.0.0.1:9"), clock};
    UserDataCache cache{dir.path(), clock};
    SyncService sync{cache, connectivity, convex, clock};

    WaypointScene()
    {
        cache.setCurrentUser(QStringLiteral("pilot"));
        UserWaypointsRepository repository({convex, cache, sync}, clock);
        for (int i = 0; i < 2000; ++i) {
            settingsBenchFinish(repository.create(QStringLiteral("W%1").arg(i, 4, 10, QLatin1Char('0')), std::nullopt, 30 + i * 0.01, -120 + i * 0.01));
        }
    }
    UserWaypointsRepository repository() { return UserWaypointsRepository({convex, cache, sync}, clock); }
};

void BM_UserWaypointsList_2000(benchmark::State& state)
{
    WaypointScene scene;
    UserWaypointsRepository repository = scene.repository();
    for (auto _ : state) {
        auto result = settingsBenchFinish(repository.list());
        benchmark::DoNotOptimize(result.value().size());
    }
}
BENCHMARK(BM_UserWaypointsList_2000)->Unit(benchmark::kMillisecond);

void BM_UserWaypointsFindByName_2000(benchmark::State& state)
{
    WaypointScene scene;
    UserWaypointsRepository repository = scene.repository();
    for (auto _ : state) {
        auto found = QCoro::waitFor(repository.findByName(QStringLiteral("w1999")));
        benchmark::DoNotOptimize(found.has_value());
    }
}
BENCHMARK(BM_UserWaypointsFindByName_2000)->Unit(benchmark::kMillisecond);

} // namespace
