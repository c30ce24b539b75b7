/*
 * Five queries follow one path: take a handle on the shared Script, record the arguments, wait at
 * the gate if `hold` is set, then call the function the test put in the script and return its
 * result. PIREPs, cached METARs and the radar URL are fixed answers that touch no script. The test
 * and the repository share one Script, so answers can be changed and calls read at any time.
 */
#pragma once

#include "domain/weather/weather_repository.h"
#include "support/coroutine_gate.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace qm::test {

// A weather repository whose answers the test sets. Answers come at once, or, while `hold` is
// set, when the test opens the gate. Every call is recorded. Shared state, so a test keeps a
// handle after the holder took the repository.
class FakeWeatherRepository : public WeatherRepository {
public:
    // Each default answer is a success with an empty list, so a test replaces only the answers it
    // cares about. A replacement must hold a callable, since calling an empty std::function
    // throws.
    struct Script {
        std::function<Result<std::vector<Metar>>(const QStringList&)> metars = [](const QStringList&) {
            return Result<std::vector<Metar>>(std::vector<Metar>{});
        };
        std::function<Result<std::vector<Metar>>(LatLng, double)> nearby = [](LatLng, double) {
            return Result<std::vector<Metar>>(std::vector<Metar>{});
        };
        std::function<Result<std::vector<Taf>>(const QStringList&)> tafs = [](const QStringList&) {
            return Result<std::vector<Taf>>(std::vector<Taf>{});
        };
        std::function<Result<std::vector<WindsAloftForecast>>(LatLng)> winds = [](LatLng) {
            return Result<std::vector<WindsAloftForecast>>(std::vector<WindsAloftForecast>{});
        };
        std::function<Result<std::vector<Sigmet>>()> sigmets = [] { return Result<std::vector<Sigmet>>(std::vector<Sigmet>{}); };
        std::vector<QStringList> metarCalls;
        std::vector<std::pair<LatLng, double>> nearbyCalls;
        std::vector<QStringList> tafCalls;
        std::vector<LatLng> windCalls;
        int sigmetCalls = 0;
        bool hold = false;
        // One gate serves all five scripted queries.
        CoroutineGate gate;
    };

    explicit FakeWeatherRepository(std::shared_ptr<Script> script) : m_script(std::move(script)) {}

    QCoro::Task<Result<std::vector<Metar>>> getMetars(QStringList stationIds) override
    {
        // The coroutine keeps its own share of the script. After the wait it uses only this and
        // its by-value arguments, so a held call can finish even when the repository is already
        // gone.
        auto s = m_script;
        s->metarCalls.push_back(stationIds);
        co_await holdIfAsked(s);
        // The answer function is looked up after the wait, so a test may set it while the call is
        // held.
        co_return s->metars(stationIds);
    }
    QCoro::Task<Result<std::vector<Metar>>> getMetarsNearby(LatLng position, double radiusNm) override
    {
        auto s = m_script;
        s->nearbyCalls.emplace_back(position, radiusNm);
        co_await holdIfAsked(s);
        co_return s->nearby(position, radiusNm);
    }
    QCoro::Task<Result<std::vector<Taf>>> getTafs(QStringList stationIds) override
    {
        auto s = m_script;
        s->tafCalls.push_back(stationIds);
        co_await holdIfAsked(s);
        co_return s->tafs(stationIds);
    }
    QCoro::Task<Result<std::vector<WindsAloftForecast>>> getWindsAloft(LatLng position) override
    {
        auto s = m_script;
        s->windCalls.push_back(position);
        co_await holdIfAsked(s);
        co_return s->winds(position);
    }
    QCoro::Task<Result<std::vector<Sigmet>>> getSigmets() override
    {
        auto s = m_script;
        // Counted before the wait, so a held call already shows.
        ++s->sigmetCalls;
        co_await holdIfAsked(s);
        co_return s->sigmets();
    }
    QCoro::Task<Result<std::vector<Pirep>>> getPireps(LatLngBounds) override { co_return std::vector<Pirep>{}; }
    QString getRadarTileUrl() const override { return QStringLiteral("http://127.0.0.1/api/v1/radar/composite/{z}/{x}/{y}.png"); }
    QCoro::Task<Result<std::vector<Metar>>> loadCachedMetars() override { co_return std::vector<Metar>{}; }

private:
    // Static and given the script by value, so that it never touches the repository while
    // suspended. `hold` is checked once: turning it off affects later calls, not those already
    // waiting.
    static QCoro::Task<void> holdIfAsked(std::shared_ptr<Script> s)
    {
        if (s->hold) {
            auto waiting = s->gate.wait();
            co_await waiting;
        }
    }

    std::shared_ptr<Script> m_script;
};

} // namespace qm::test
