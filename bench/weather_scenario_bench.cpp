// The local services' weather scenario: the whole scenario built at start-up for 300 stations,
// and, over loopback through the real HTTP host with a pilot's token, one METAR request for 100
// stations and one radar tile.
#include "auth/session_tokens.h"
#include "scenario/tile_renderer.h"
#include "scenario/weather_scenario.h"
#include "server/service_host.h"
#include "weather/weather_api_service.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QElapsedTimer>

#include <cstdio>
#include <memory>

namespace {

using namespace qm::services;

// Stations every tenth of a degree or so over the region, named Q000 to Q299.
std::vector<ScenarioStation> benchStations()
{
    std::vector<ScenarioStation> stations;
    for (int i = 0; i < 300; ++i) {
        const double lat = 34.2 + (i % 20) * 0.38 + (i / 20) * 0.011;
        const double lon = -124.8 + (i / 20) * 0.5 + (i % 20) * 0.013;
        stations.push_back(ScenarioStation{QStringLiteral("Q%1").arg(i, 3, 10, QLatin1Char('0')), QString(), lat, lon, (i % 7) * 300.0, i % 5 == 0});
    }
    return stations;
}

// Started 12 hours ago: the front and its storms stand over the Bay Area now, so the radar tile
// is full of rain.
std::unique_ptr<WeatherScenario> buildScenario()
{
    return std::make_unique<WeatherScenario>(
        WeatherScenario::Options{WeatherModel::kDefaultSeed, QDateTime::currentDateTimeUtc().addSecs(-12 * 3600), benchStations()});
}

void BM_ScenarioBuild300Stations(benchmark::State& state)
{
    for (auto _ : state) {
        auto scenario = buildScenario();
        benchmark::DoNotOptimize(scenario.get());
    }
}
BENCHMARK(BM_ScenarioBuild300Stations)->Unit(benchmark::kMillisecond)->Iterations(3);

struct Served {
    std::unique_ptr<WeatherScenario> scenario = buildScenario();
    SessionTokens tokens{QByteArray(32, 'k'), 3600};
    WeatherApiService service{tokens, scenario.get()};
    ServiceHost host{QStringLiteral("weather"), [this](const HttpRequest& r) { return service.handle(r); }, WeatherApiService::envelopeError,
        ServiceHost::Limits{8 * 1024 * 1024, 10, false}};
    std::string bearer;

    Served()
    {
        host.bind(0);
        host.start();
        bearer = "Bearer " + tokens.issue(QStringLiteral("user_bench"), QStringLiteral("sess_bench"), QStringLiteral("bench"), QString(),
                                 QDateTime::currentSecsSinceEpoch()).toStdString();
    }
    ~Served() { host.stop(); }
};

void timeRequest(benchmark::State& state, const std::string& target)
{
    Served served;
    httplib::Client client("127.0.0.1", served.host.port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const httplib::Headers headers{{"Authorization", served.bearer}};
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto reply = client.Get(target, headers);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (!reply || reply->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
        state.counters["body_kb"] = reply->body.size() / 1024.0;
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["max_ms"] = ms.back();
        state.counters["p99_ms"] = ms[static_cast<std::size_t>(0.99 * (ms.size() - 1))];
    }
}

void BM_Metar100StationsOverLoopback(benchmark::State& state)
{
    QStringList ids;
    for (int i = 0; i < 100; ++i) {
        ids.append(QStringLiteral("Q%1").arg(i * 3, 3, 10, QLatin1Char('0')));
    }
    timeRequest(state, "/api/v1/metar?stations=" + ids.join(QLatin1Char(',')).toStdString());
}
BENCHMARK(BM_Metar100StationsOverLoopback)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same tile drawn in process: what the server spends on it.
void BM_RadarTileRender(benchmark::State& state)
{
    const auto scenario = buildScenario();
    const int hour = scenario->hourAt(QDateTime::currentDateTimeUtc());
    for (auto _ : state) {
        const QByteArray png = TileRenderer::render(scenario->model(), hour, ImageryLayer::reflectivity, MercatorBox::ofTile(7, 20, 49), 256, 256);
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_RadarTileRender)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The z=7 tile over the Bay Area and the Sierra: every pixel inside the scenario's region.
void BM_RadarTileOverLoopback(benchmark::State& state) { timeRequest(state, "/api/v1/radar/composite/7/20/49.png"); }
BENCHMARK(BM_RadarTileOverLoopback)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
