#include "core/utils/clock.h"
#include "data/aviation/database_helper.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/flight_plan/route_string_resolver.h"
#include "data/flight_plan/waypoint_search_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "data/waypoints/user_waypoints_repository.h"
#include "support/aviation_database_generator.h"

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <QHostAddress>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace qm {
namespace {

class SearchBenchNoMonitor : public NetworkInterfaceMonitor {
public:
    QList<NetworkInterfaceKind> currentInterfaces() override { return {}; }
};
class SearchBenchNoResolver : public HostResolver {
public:
    QCoro::Task<QList<QHostAddress>> lookup(const QString&) override { co_return QList<QHostAddress>{}; }
};

template <typename T>
QCoro::Task<void> searchBenchStore(QCoro::Task<T> task, std::optional<T>* out)
{
    T value = co_await std::move(task);
    out->emplace(std::move(value));
}

// Runs a task to its end; its result need not be default-constructible.
template <typename T>
T searchBenchFinish(QCoro::Task<T> task)
{
    std::optional<T> out;
    QCoro::Task<void> runner = searchBenchStore(std::move(task), &out);
    QCoro::waitFor(std::move(runner));
    return std::move(*out);
}

// The full-size generated aviation database, imported as a download is, and 300 user waypoints
// of a keen pilot in a real user-data cache: what each search reads.
struct SearchBenchWorld {
    QTemporaryDir dir;
    ManualClock clock{1'700'000'000'000};
    ConnectivityService connectivity{QStringLiteral("probe.invalid"), std::make_unique<SearchBenchNoMonitor>(),
                                     std::make_unique<SearchBenchNoResolver>(), clock};
    ConvexClientProvider convex{QStringLiteral("http://127.0.0.1:9"), clock};
    UserDataCache cache{dir.filePath(QStringLiteral("user")), clock};
    SyncService sync{cache, connectivity, convex, clock};
    std::unique_ptr<DatabaseHelper> helper;
    std::vector<LatLng> points;
    QStringList identifiers;
    QStringList oneLetter;
    QStringList twoLetters;
    QStringList routes;

    SearchBenchWorld()
    {
        const QString download = dir.filePath(QStringLiteral("aviation.db"));
        bench::generateAviationDatabase(download, bench::AviationDataSize::realistic());
        helper = std::make_unique<DatabaseHelper>(dir.filePath(QStringLiteral("app")));
        QCoro::waitFor(helper->importDatabase(download));
        // The search indexes and trees are built on a worker after the import; the figures are
        // for the searches a pilot makes once they are ready.
        QCoro::waitFor(helper->indexesReady());
        points = bench::generateQueryPoints(256);
        cache.setCurrentUser(QStringLiteral("pilot"));
        UserWaypointsRepository repository = userWaypoints();
        for (int i = 0; i < 300; ++i) {
            searchBenchFinish(repository.create(QStringLiteral("UW%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Strip %1").arg(i),
                                                30 + (i % 20) * 0.8, -120 + (i / 20) * 3.0));
        }
        Database* db = QCoro::waitFor(helper->database());
        // Real identifiers of each kind, and a miss, as the route box resolves them.
        for (const QString& table : {QStringLiteral("airports"), QStringLiteral("navaids"), QStringLiteral("fixes")}) {
            for (const Row& row : db->query(QStringLiteral("SELECT id FROM %1 ORDER BY random() LIMIT 40").arg(table))) {
                identifiers.append(row.text(QStringLiteral("id")));
            }
        }
        identifiers.append(QStringLiteral("XYZZY"));
        for (const QString& id : identifiers) {
            oneLetter.append(id.left(1));
            twoLetters.append(id.left(2));
        }
        // Twelve-token routes: the two ends, DCT, two airways and seven navaids and fixes.
        QStringList navaids;
        for (const Row& row : db->query(QStringLiteral("SELECT id FROM navaids ORDER BY random() LIMIT 128"))) {
            navaids.append(row.text(QStringLiteral("id")));
        }
        QStringList fixes;
        for (const Row& row : db->query(QStringLiteral("SELECT id FROM fixes ORDER BY random() LIMIT 256"))) {
            fixes.append(row.text(QStringLiteral("id")));
        }
        for (int r = 0; r < 32; ++r) {
            routes.append(QStringList{QStringLiteral("KSFO"), QStringLiteral("DCT"), navaids[r * 4], QStringLiteral("V25"), fixes[r * 8],
                                      fixes[r * 8 + 1], navaids[r * 4 + 1], QStringLiteral("J80"), fixes[r * 8 + 2], navaids[r * 4 + 2],
                                      fixes[r * 8 + 3], QStringLiteral("KSAC")}
                              .join(QLatin1Char(' ')));
        }
        auto warm = service();
        QCoro::waitFor(warm->searchWaypoints(QStringLiteral("K")));
    }

    UserWaypointsRepository userWaypoints() { return UserWaypointsRepository({convex, cache, sync}, clock); }
    std::shared_ptr<WaypointSearchService> service() { return WaypointSearchService::over(*helper, userWaypoints()); }
};

SearchBenchWorld& searchWorld()
{
    static SearchBenchWorld world;
    return world;
}

void searchTexts(benchmark::State& state, const QStringList& texts, bool withReference)
{
    SearchBenchWorld& w = searchWorld();
    auto service = w.service();
    std::size_t i = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        const QString& text = texts[static_cast<qsizetype>(i % static_cast<std::size_t>(texts.size()))];
        std::optional<LatLng> near;
        if (withReference) {
            near = w.points[i % w.points.size()];
        }
        ++i;
        found += QCoro::waitFor(service->searchWaypoints(text, near)).size();
    }
    state.counters["hits"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

// Goal: 25 ms or less.
void BM_SearchWaypointsOneLetter(benchmark::State& state) { searchTexts(state, searchWorld().oneLetter, true); }
void BM_SearchWaypointsTwoLetters(benchmark::State& state) { searchTexts(state, searchWorld().twoLetters, true); }

// Goal: 2 ms or less.
void BM_ResolveIdentifier(benchmark::State& state)
{
    SearchBenchWorld& w = searchWorld();
    auto service = w.service();
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const QString& id = w.identifiers[static_cast<qsizetype>(i++ % static_cast<std::size_t>(w.identifiers.size()))];
        hits += QCoro::waitFor(service->resolveIdentifier(id)).has_value() ? 1 : 0;
    }
    state.counters["hit_ratio"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}

// Goal: 5 ms or less.
void BM_WaypointsNearbyLimit30(benchmark::State& state)
{
    SearchBenchWorld& w = searchWorld();
    auto service = w.service();
    std::size_t i = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        found += QCoro::waitFor(service->getWaypointsNearby(w.points[i++ % w.points.size()], 30)).size();
    }
    state.counters["hits"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

// Goal: 20 ms or less for a 12-token route.
void BM_ResolveRoute12Tokens(benchmark::State& state)
{
    SearchBenchWorld& w = searchWorld();
    RouteStringResolver resolver(w.service());
    std::size_t i = 0;
    std::int64_t resolved = 0;
    for (auto _ : state) {
        const QString& route = w.routes[static_cast<qsizetype>(i++ % static_cast<std::size_t>(w.routes.size()))];
        resolved += QCoro::waitFor(resolver.resolve(route, QStringLiteral("KSFO"), QStringLiteral("KSAC"))).waypoints.size();
    }
    state.counters["waypoints"] = benchmark::Counter(static_cast<double>(resolved), benchmark::Counter::kAvgIterations);
}

#define QM_SEARCH_BENCHMARK(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)
QM_SEARCH_BENCHMARK(BM_SearchWaypointsOneLetter);
QM_SEARCH_BENCHMARK(BM_SearchWaypointsTwoLetters);
QM_SEARCH_BENCHMARK(BM_ResolveIdentifier);
QM_SEARCH_BENCHMARK(BM_WaypointsNearbyLimit30);
QM_SEARCH_BENCHMARK(BM_ResolveRoute12Tokens);

} // namespace
} // namespace qm
