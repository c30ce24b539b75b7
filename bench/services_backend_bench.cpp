// The local backend's work per call, through the same entry the HTTP server calls: a list query
// of a realistic logbook, one small mutation, and the 1,000-entry logbook batch import.
#include "backend/backend_service.h"
#include "core/utils/clock.h"
#include "support/logbook_entry_json.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace {

using qm::services::BackendService;
using qm::services::Caller;

const Caller kPilot{QStringLiteral("user_bench"), Caller::TokenProblem::none};

QByteArray body(const QString& path, const QJsonObject& args)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("args"), args}}).toJson(QJsonDocument::Compact);
}

QByteArray batchBody(int first, int count) { return body(QStringLiteral("logbook:importBatch"), qm::bench::logbookBatchArgs(first, count)); }

struct Backend {
    QTemporaryDir dir;
    std::unique_ptr<BackendService> service = std::make_unique<BackendService>(dir.filePath(QStringLiteral("backend.sqlite")));
};

void check(benchmark::State& state, const qm::services::ServiceReply& reply)
{
    if (reply.status != 200 || !reply.body.startsWith("{\"status\":\"success\"")) {
        state.SkipWithError(reply.body.left(200).constData());
    }
}

// aircraft:list of a pilot with 12 aircraft: the shape of most polled live queries.
void BM_QueryAircraftList(benchmark::State& state)
{
    Backend backend;
    for (int i = 0; i < 12; ++i) {
        backend.service->handle(true, kPilot,
                                body(QStringLiteral("aircraft:create"),
                                     {{"tailNumber", QStringLiteral("N%1AB").arg(100 + i)}, {"type", "C172"}, {"cruiseSpeedKts", 110.0},
                                      {"fuelBurnGph", 8.5}, {"usableFuelGal", 53.0}, {"emptyWeightLbs", 1650.0},
                                      {"maxGrossWeightLbs", 2450.0}, {"hasGps", true}, {"hasAutopilot", false}, {"hasAdsb", true},
                                      {"equipmentSuffix", "/G"}, {"isDefault", i == 0}}));
    }
    const QByteArray request = body(QStringLiteral("aircraft:list"), {});
    for (auto _ : state) {
        const auto reply = backend.service->handle(false, kPilot, request);
        check(state, reply);
        benchmark::DoNotOptimize(reply.body.data());
    }
}
BENCHMARK(BM_QueryAircraftList)->Unit(benchmark::kMicrosecond);

// logbook:list of a 2,000-entry logbook, the largest answer the app polls.
void BM_QueryLogbookList2k(benchmark::State& state)
{
    Backend backend;
    backend.service->handle(true, kPilot, batchBody(0, 2000));
    const QByteArray request = body(QStringLiteral("logbook:list"), {});
    for (auto _ : state) {
        const auto reply = backend.service->handle(false, kPilot, request);
        check(state, reply);
        benchmark::DoNotOptimize(reply.body.data());
    }
}
BENCHMARK(BM_QueryLogbookList2k)->Unit(benchmark::kMillisecond);

// One logbook:create in its own transaction, into a logbook that grows as it runs.
void BM_MutationLogbookCreate(benchmark::State& state)
{
    Backend backend;
    backend.service->handle(true, kPilot, batchBody(0, 1000));
    int next = 0;
    for (auto _ : state) {
        const auto reply =
            backend.service->handle(true, kPilot, body(QStringLiteral("logbook:create"), qm::bench::logbookEntryJson(QStringLiteral("local_%1").arg(next), next)));
        ++next;
        check(state, reply);
    }
}
BENCHMARK(BM_MutationLogbookCreate)->Unit(benchmark::kMicrosecond);

// logbook:importBatch of 1,000 new entries (goal: 200 ms), into a fresh logbook each time.
void BM_ImportBatch1000(benchmark::State& state)
{
    const QByteArray request = batchBody(0, 1000);
    for (auto _ : state) {
        state.PauseTiming();
        auto backend = std::make_unique<Backend>();
        state.ResumeTiming();
        const auto reply = backend->service->handle(true, kPilot, request);
        check(state, reply);
        state.PauseTiming();
        backend.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportBatch1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
