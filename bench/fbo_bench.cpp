/*
 * Measures fuel price and FBO lookups against a generated directory database with cached
 * corrections laid over it. A scene builds the database, the cache and the services once, and the
 * benchmarks reach it through a getter that keeps one scene with database indexes and one without.
 * Each benchmark fetches its scene before its timed loop, so building it is not measured. An
 * argument of 1 or 0 picks the scene where both are compared; the bare directory walk uses the
 * indexed one.
 */
#include "core/preferences/preferences_store.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/fbo/fbo_repository.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "platform/network/host_resolver.h"
#include "platform/network/network_interface_monitor.h"
#include "support/fbo_directory_generator.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace qm;

// Reports no network interfaces, so the connectivity service sees the same thing whatever machine
// runs the benchmark.
class FboBenchMonitor : public NetworkInterfaceMonitor {
public:
    QList<NetworkInterfaceKind> currentInterfaces() override { return {}; }
};

class FboBenchResolver : public HostResolver {
public:
    // Completes with an empty address list and sends no DNS query.
    QCoro::Task<QList<QHostAddress>> lookup(const QString&) override { co_return {}; }
};

// The full-size directory and a cache holding 500 corrections (half accepted, half the pilot's
// own), built once for every benchmark of this file.
struct FboBenchScene {
    QTemporaryDir dir;
    // Later than both sets of corrections: the accepted ones start 1,000,000,000 ms (about 11.6
    // days) earlier and the pilot's own 500,000,000 ms (about 5.8 days) earlier.
    ManualClock clock{1'717'000'000'000};
    std::unique_ptr<PreferencesStore> prefs;
    std::unique_ptr<ConnectivityService> connectivity;
    std::unique_ptr<ConvexClientProvider> convex;
    std::unique_ptr<UserDataCache> cache;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<FboRepository> repository;
    QStringList airports;

    explicit FboBenchScene(bool indexes)
    {
        bench::FboDirectorySize size = bench::FboDirectorySize::realistic();
        // The only setting that differs between the two scenes, so a difference in their times
        // comes from the indexes.
        size.indexes = indexes;
        // The data source below is given only the folder, so this path under it has to agree with
        // the file it opens.
        airports = bench::generateFboDirectory(QDir(QDir(dir.path()).filePath(QStringLiteral("fbo"))).filePath(QStringLiteral("fbo.db")), size);
        prefs = std::make_unique<PreferencesStore>(dir.filePath(QStringLiteral("preferences.json")));
        connectivity = std::make_unique<ConnectivityService>(QStringLiteral("probe.invalid"), std::make_unique<FboBenchMonitor>(),
                                                             std::make_unique<FboBenchResolver>(), clock);
        convex = std::make_unique<ConvexClientProvider>(QStringLiteral("http://127.0.0.1:9"), clock);
        cache = std::make_unique<UserDataCache>(dir.path(), clock);
        cache->setCurrentUser(QStringLiteral("pilot"));
        // The order of these steps matters: sync dereferences cache, connectivity and convex, and
        // the repository dereferences cache, sync, convex and prefs, so each must already exist.
        sync = std::make_unique<SyncService>(*cache, *connectivity, *convex, clock);
        repository = std::make_unique<FboRepository>(std::make_unique<FboLocalDataSourceImpl>(dir.path()), *cache, *sync,
                                                     FuelCorrectionsRemoteDataSource(*convex), *prefs, clock);
        std::vector<QJsonObject> accepted;
        for (int i = 0; i < 250; ++i) {
            // The remainder spreads the corrections over the airports in turn and needs at least
            // one airport. Odd numbers are 100LL, the fuel the price benchmarks ask for, which
            // makes 125 of the 250. Prices run from 4.00 to 6.49.
            accepted.push_back(QJsonObject{{"id", QStringLiteral("acc%1").arg(i)}, {"airportId", airports[i % airports.size()]},
                                           {"fboName", QStringLiteral("Aviation Services %1").arg(i * 7 % 6000 + 1)},
                                           {"fuelType", i % 2 ? "100LL" : "JET-A"}, {"serviceType", "self-serve"}, {"price", 4.0 + (i % 300) / 100.0},
                                           {"kind", "price"}, {"status", "accepted"}, {"createdAt", 1'716'000'000'000.0 + i}});
        }
        // Waits for the write to finish, so the rows are in the cache before anything is timed.
        QCoro::waitFor(cache->upsertAcceptedCorrections(std::move(accepted)));
        for (int i = 0; i < 250; ++i) {
            // Steps of 13 airports and 11 names pair the pilot's own reports differently from the
            // accepted ones. Prices run from 5.00 to 6.99 and start again at i = 200; the last
            // flag is true for 28 reports.
            FuelCorrectionReport report{airports[(i * 13) % airports.size()], QStringLiteral("own%1").arg(i), 1'716'500'000'000 + i,
                                        QStringLiteral("Aviation Services %1").arg(i * 11 % 6000 + 1), i % 2 ? QStringLiteral("100LL") : QStringLiteral("JET-A"),
                                        5.0 + (i % 200) / 100.0, QStringLiteral("full-serve"), i % 9 == 0};
            QCoro::waitFor(cache->insertPendingCorrection(report));
        }
    }

    static FboBenchScene& get(bool indexes)
    {
        // Kept for the process: torn down after QApplication they would outlive their event loop.
        static FboBenchScene* withIndexes = nullptr;
        static FboBenchScene* without = nullptr;
        // A reference to the chosen static pointer, so the assignment below fills that pointer and
        // the next call with the same flag finds the scene built.
        FboBenchScene*& slot = indexes ? withIndexes : without;
        if (!slot) {
            slot = new FboBenchScene(indexes);
        }
        return *slot;
    }
};

// The map overlay's and the search list's index: the directory walked on a worker, then the
// cached corrections laid over it.
void BM_FboCheapestPricesByAirport(benchmark::State& state)
{
    FboBenchScene& scene = FboBenchScene::get(state.range(0) != 0);
    std::size_t airports = 0;
    for (auto _ : state) {
        const auto prices = QCoro::waitFor(scene.repository->getCheapestPricesByAirport(QStringLiteral("100LL")));
        airports = static_cast<std::size_t>(prices.size());
        benchmark::DoNotOptimize(prices);
    }
    state.counters["airports"] = static_cast<double>(airports);
}
// The walk runs on a worker, whose work this thread's CPU time would miss, so wall-clock time is
// used.
BENCHMARK(BM_FboCheapestPricesByAirport)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The directory walk alone, on this thread: the CPU the worker spends, without the thread hop.
void BM_FboCheapestPricesWalk(benchmark::State& state)
{
    FboBenchScene& scene = FboBenchScene::get(true);
    // Taken from the repository so that the walk reads the same file as
    // BM_FboCheapestPricesByAirport with argument 1.
    const QString path = scene.repository->directory().databasePath();
    for (auto _ : state) {
        const auto prices = FboLocalDataSourceImpl::cheapestPricesIn(path, QStringLiteral("100LL"));
        benchmark::DoNotOptimize(prices);
    }
}
BENCHMARK(BM_FboCheapestPricesWalk)->Unit(benchmark::kMillisecond);

// One airport's FBOs with their corrections, on the UI thread.
void BM_FboFbosForAirport(benchmark::State& state)
{
    FboBenchScene& scene = FboBenchScene::get(state.range(0) != 0);
    // The fixed seed gives the same sequence of airports on every run, so runs with and without
    // indexes ask for the same ones.
    std::mt19937 random(3);
    std::size_t fbos = 0;
    for (auto _ : state) {
        const QString airport = scene.airports[static_cast<int>(random() % static_cast<unsigned>(scene.airports.size()))];
        const auto list = QCoro::waitFor(scene.repository->getFbosForAirport(airport));
        fbos += list.size();
        benchmark::DoNotOptimize(list);
    }
    // The sum over the loop is divided by the iteration count: lists of 4, 6 and 5 FBOs would be
    // reported as 5.
    state.counters["fbos_per_airport"] = benchmark::Counter(static_cast<double>(fbos), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FboFbosForAirport)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
