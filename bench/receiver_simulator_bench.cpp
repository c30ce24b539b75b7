// The receiver simulator's own cost at 1x (goal: at most 2 % of one core), so that it is never
// what loads the machine it shares with the application: its tick loop over half an hour of
// simulated time, sending GDL 90 and FIS-B to a loopback port nobody reads, with the weather of
// 240 generated stations (the region's reporting airports are about that many). The half hour
// holds 6 METAR, 3 TAF and winds, 12 regional and 2 CONUS radar broadcasts.
#include "flight/route_resolver.h"
#include "receiver_simulator.h"
#include "scenario/scenario_stations.h"

#include <benchmark/benchmark.h>

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using namespace qm::receiver;

constexpr double kSimulatedSeconds = 1800;
constexpr double kOwnshipHz = 2;

const qm::services::WeatherScenario& weather()
{
    static const qm::services::WeatherScenario scenario([] {
        qm::services::WeatherScenario::Options o;
        o.start = QDateTime(QDate(2026, 12, 19), QTime(15, 0), Qt::UTC);
        const qm::services::ScenarioRegion region;
        for (int i = 0; i < 240; ++i) {
            const double lat = region.south + 0.2 + (i / 16) * (region.north - region.south - 0.4) / 15;
            const double lon = region.west + 0.2 + (i % 16) * (region.east - region.west - 0.4) / 15;
            o.stations.push_back({QStringLiteral("K%1").arg(i, 3, 36, QLatin1Char('0')).toUpper(), QStringLiteral("Station %1").arg(i), lat, lon,
                                  double(i % 7) * 300, i % 4 == 0});
        }
        return o;
    }());
    return scenario;
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

static void BM_ReceiverSimulatorAtOneTimesSpeed(benchmark::State& state)
{
    const auto route = RouteResolver::resolve(QString::fromLatin1(RouteResolver::kDefaultRoute), {});
    QUdpSocket sink; // a port that is bound, so nothing bounces back as unreachable
    sink.bind(QHostAddress(QHostAddress::LocalHost), 0);
    std::vector<double> tickMs;
    double cpuPerSimulatedSecond = 0;
    for (auto _ : state) {
        ReceiverSimulator::Options options;
        options.port = sink.localPort();
        options.announcementPort = 0;
        options.ownshipHz = kOwnshipHz;
        options.startTime = weather().model().anchor();
        options.weather = &weather();
        ReceiverSimulator simulator(route, {}, options);
        if (!simulator.start()) {
            state.SkipWithError(simulator.error().toStdString().c_str());
            return;
        }
        simulator.stopTicking();
        const double before = cpuSeconds();
        const int ticks = int(kSimulatedSeconds * kOwnshipHz);
        for (int i = 0; i < ticks; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            simulator.tickAfter(1.0 / kOwnshipHz);
            tickMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            // The socket's buffer is emptied as the reader would, so sending never backs up.
            while (sink.hasPendingDatagrams())
                sink.receiveDatagram();
        }
        cpuPerSimulatedSecond = (cpuSeconds() - before) / kSimulatedSeconds;
        benchmark::DoNotOptimize(simulator.datagramsSent());
    }
    std::sort(tickMs.begin(), tickMs.end());
    state.counters["cpu_percent_of_core"] = cpuPerSimulatedSecond * 100;
    state.counters["tick_median_ms"] = tickMs[tickMs.size() / 2];
    state.counters["tick_p99_ms"] = tickMs[tickMs.size() * 99 / 100];
    state.counters["tick_max_ms"] = tickMs.back();
    std::printf("receiver simulator at 1x: %.3f %% of one core (goal: at most 2 %%); tick median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                cpuPerSimulatedSecond * 100, tickMs[tickMs.size() / 2], tickMs[tickMs.size() * 99 / 100], tickMs.back());
}
BENCHMARK(BM_ReceiverSimulatorAtOneTimesSpeed)->Unit(benchmark::kMillisecond)->Iterations(1);
