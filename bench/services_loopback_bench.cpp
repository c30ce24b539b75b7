// The backend's round trip as the app sees it: the app's own backend client, with a session token
// of the app's own sign-in client, against the real quillmarsh-services over loopback HTTP.
#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "platform/auth/clerk_client.h"
#include "platform/auth/file_session_storage.h"
#include "support/local_services.h"
#include "support/logbook_entry_json.h"
#include "support/run_task.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QTemporaryDir>

#include <memory>

namespace {

using qm::test::runTask;

// One signed-in pilot with 12 aircraft; tokens last long enough that no refresh is timed.
struct SignedInPilot {
    qm::test::LocalServices services;
    QTemporaryDir dir;
    qm::SystemClock clock;
    std::unique_ptr<qm::ClerkClient> clerk;
    std::unique_ptr<qm::ConvexClientProvider> convex;
    bool ready = false;

    SignedInPilot()
    {
        if (!services.start({QStringLiteral("--token-lifetime"), QStringLiteral("3600")})) {
            return;
        }
        clerk = std::make_unique<qm::ClerkClient>(services.endpoints(),
                                                  std::make_unique<qm::FileSessionStorage>(dir.filePath(QStringLiteral("session.json"))), clock);
        runTask(clerk->initialize());
        runTask(clerk->startEmailCodeSignUp(QStringLiteral("bench@example.com")));
        runTask(clerk->attemptEmailCodeSignUp(services.latestCode(QStringLiteral("bench@example.com"))));
        convex = std::make_unique<qm::ConvexClientProvider>(services.endpoints().backendUrl, clock);
        convex->initialize(clerk.get());
        for (int i = 0; i < 12; ++i) {
            runTask(convex->mutation(QStringLiteral("aircraft:create"),
                                     {{"tailNumber", QStringLiteral("N%1AB").arg(100 + i)}, {"type", "C172"}, {"cruiseSpeedKts", 110.0},
                                      {"fuelBurnGph", 8.5}, {"usableFuelGal", 53.0}, {"emptyWeightLbs", 1650.0},
                                      {"maxGrossWeightLbs", 2450.0}, {"hasGps", true}, {"hasAutopilot", false}, {"hasAdsb", true},
                                      {"equipmentSuffix", "/G"}, {"isDefault", i == 0}}));
        }
        ready = true;
    }
};

SignedInPilot& pilot()
{
    static SignedInPilot instance;
    return instance;
}

// aircraft:list of 12 aircraft (goal: 2 ms median).
void BM_LoopbackQueryAircraftList(benchmark::State& state)
{
    if (!pilot().ready) {
        state.SkipWithError("quillmarsh-services did not start");
        return;
    }
    for (auto _ : state) {
        const QJsonValue answer = runTask(pilot().convex->query(QStringLiteral("aircraft:list")));
        if (answer.toArray().size() != 12) {
            state.SkipWithError("aircraft:list did not answer the 12 aircraft");
        }
    }
}
BENCHMARK(BM_LoopbackQueryAircraftList)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One logbook:create (goal: 2 ms median).
void BM_LoopbackMutationLogbookCreate(benchmark::State& state)
{
    if (!pilot().ready) {
        state.SkipWithError("quillmarsh-services did not start");
        return;
    }
    static int next = 0;
    for (auto _ : state) {
        runTask(pilot().convex->mutation(QStringLiteral("logbook:create"),
                                         qm::bench::logbookEntryJson(QStringLiteral("local_%1").arg(next), next)));
        ++next;
    }
}
BENCHMARK(BM_LoopbackMutationLogbookCreate)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// logbook:importBatch of 1,000 new entries (goal: 200 ms); each round imports new client ids.
void BM_LoopbackImportBatch1000(benchmark::State& state)
{
    if (!pilot().ready) {
        state.SkipWithError("quillmarsh-services did not start");
        return;
    }
    static int first = 1'000'000;
    for (auto _ : state) {
        state.PauseTiming();
        const QJsonObject args = qm::bench::logbookBatchArgs(first, 1000);
        first += 1000;
        state.ResumeTiming();
        runTask(pilot().convex->mutation(QStringLiteral("logbook:importBatch"), args));
    }
}
BENCHMARK(BM_LoopbackImportBatch1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
