/*
 * Answers the app's weather questions from recent memory or the network, and hands every
 * std::exception back as a Failure value. Each call copies the shared State before it first waits,
 * so it can finish after the repository is gone. METARs and winds that arrive go to the SQLite
 * cache in a write nobody waits for; when their fetch throws, that cache is read instead, and
 * finding nothing there brings back the fetch's error. The fallback stands after the catch block,
 * not in it, because C++ does not allow co_await inside a handler. TAFs, SIGMETs and PIREPs have
 * no such fallback.
 */
#include "data/weather/weather_repository_impl.h"

#include "core/log/app_logger.h"
#include "data/aviation/database_helper.h"
#include "data/weather/weather_cache.h"
#include "data/auth/authenticated_http_client.h"
#include "data/weather/weather_service.h"

#include <QHash>

#include <cmath>
#include <numbers>

namespace qm {

// Everything a call needs after its first wait. The repository and each running call hold it by
// shared_ptr, and it goes when the last of them lets go. The clock is only pointed to, so it must
// outlive the running calls, not merely the repository.
struct WeatherRepositoryImpl::State {
    State(QString apiHost, AuthenticatedHttpClient& tokens, DatabaseHelper& database, Clock& clock)
        : service(std::move(apiHost), tokens, clock), cache(database, clock), clock(&clock)
    {
    }

    WeatherService service;
    WeatherCache cache;
    Clock* clock;
    // Upper-case station identifier to its latest METAR and TAF.
    QHash<QString, Metar> metars;
    // No fetch time is kept for a TAF: its own validity decides in getTafs whether it is served,
    // so an expired one stays here until an answer replaces it.
    QHash<QString, Taf> tafs;
    // Upper-case station identifier to when (ms) a network answer last carried its METAR. Only
    // METARs with a fetch time less than 180 s old are served from memory.
    QHash<QString, qint64> fetchedAtMs;

    // Keeps the newer of the held and the received METAR by observation time; either way the
    // station counts as fetched at `now`.
    void remember(const std::vector<Metar>& received, qint64 nowMs)
    {
        for (const Metar& metar : received) {
            const QString key = metar.stationId.toUpper();
            const auto held = metars.constFind(key);
            // The test for an unknown station must come first, since held cannot be dereferenced
            // then. On equal observation times the held METAR stays; only a strictly later one
            // replaces it.
            if (held == metars.constEnd() || held->observationTime < metar.observationTime) {
                metars.insert(key, metar);
            }
            fetchedAtMs.insert(key, nowMs);
        }
    }

    // METARs read back from the SQLite cache: held, but never fresh by themselves.
    void rememberCached(const std::vector<Metar>& cached)
    {
        for (const Metar& metar : cached) {
            const QString key = metar.stationId.toUpper();
            // Replaces what is held without comparing observation times, unlike remember.
            metars.insert(key, metar);
            // Without a fetch time getMetars asks the network for this station again. The held row
            // then only serves remember, as the observation a received METAR has to beat.
            fetchedAtMs.remove(key);
        }
    }
};

namespace {

QString weatherRepositoryImplErrorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A cache write the caller does not wait for (it may have to wait for an import of the database)
// and whose failure is logged, never thrown at anyone. keepAlive holds what the work uses until it
// is done.
QCoro::Task<> completeQuietly(std::shared_ptr<void> keepAlive, QCoro::Task<> work, QString failure)
{
    // Callers drop the returned task at once; a QCoro task starts on the call and runs on without
    // it. The exception has to end here, as no caller is left to see it.
    try {
        co_await std::move(work);
    } catch (const std::exception& e) {
        AppLogger::debug(QStringLiteral("WeatherRepo"), failure + weatherRepositoryImplErrorText(e));
    }
}

// A fallback read of the cache; its failure is logged and reads as nothing found, so that the
// caller gets the fetch's own failure.
template <typename T>
QCoro::Task<std::vector<T>> readOrEmpty(QCoro::Task<std::vector<T>> reading, QString operation)
{
    try {
        co_return co_await std::move(reading);
    } catch (const std::exception& e) {
        AppLogger::debug(operation, QStringLiteral("cache read failed: ") + weatherRepositoryImplErrorText(e));
    }
    co_return std::vector<T>();
}

// Ends a failed fetch. Any cached rows make it a success, and nothing in the value tells that they
// came from the cache; with no rows the result is a ServerFailure made of the prefix and the
// fetch's own text.
template <typename T>
Result<std::vector<T>> cachedOrFailure(std::vector<T> cached, const QString& failurePrefix, const QString& fetchError)
{
    if (cached.empty()) {
        return ServerFailure(failurePrefix + fetchError);
    }
    return cached;
}

} // namespace

WeatherRepositoryImpl::WeatherRepositoryImpl(QString apiHost, AuthenticatedHttpClient& tokens, DatabaseHelper& database, Clock& clock)
    : m_state(std::make_shared<State>(std::move(apiHost), tokens, database, clock))
{
}

WeatherRepositoryImpl::~WeatherRepositoryImpl() = default;

QString WeatherRepositoryImpl::getRadarTileUrl() const { return m_state->service.getRadarTileUrl(); }

// Memory hits come first in the answer and received METARs after them, so the order need not
// follow stationIds and callers have to match by station. For A, B and C with only B fresh, the
// request names A and C, and the answer is B followed by whatever came back. An empty list is
// answered empty without a request.
QCoro::Task<Result<std::vector<Metar>>> WeatherRepositoryImpl::getMetars(QStringList stationIds)
{
    // Copied before the first co_await: after it the repository may be destroyed, and m_state
    // would be read through a dead object. The other methods that wait do the same.
    std::shared_ptr<State> state = m_state;
    AppLogger::debug(QStringLiteral("WeatherRepo.getMetars"), QStringLiteral("Called with %1 stations: %2").arg(stationIds.size()).arg(stationIds.join(QStringLiteral(", "))));
    QString fetchError;
    try {
        std::vector<Metar> answer;
        QStringList toFetch;
        // Read once, so that all stations are judged at the same moment. A METAR fetched 179'999
        // ms ago is served from memory, one fetched 180'000 ms ago is asked for again.
        const qint64 nowMs = state->clock->nowMs();
        for (const QString& id : stationIds) {
            const QString key = id.toUpper();
            const auto metar = state->metars.constFind(key);
            const auto fetchedAt = state->fetchedAtMs.constFind(key);
            if (metar != state->metars.constEnd() && fetchedAt != state->fetchedAtMs.constEnd() && nowMs - *fetchedAt < kMetarFreshMs) {
                answer.push_back(*metar);
                AppLogger::debug(QStringLiteral("WeatherRepo.getMetars"), QStringLiteral("Found %1 in memory cache (fetched %2s ago)").arg(key).arg((nowMs - *fetchedAt) / 1000));
            } else {
                // Sent as asked; only the memory lookup is by upper case.
                toFetch.append(id);
            }
        }
        if (toFetch.isEmpty()) {
            AppLogger::debug(QStringLiteral("WeatherRepo.getMetars"), QStringLiteral("All %1 from memory cache").arg(answer.size()));
            co_return answer;
        }
        AppLogger::debug(QStringLiteral("WeatherRepo.getMetars"), QStringLiteral("Fetching %1 from network").arg(toFetch.size()));
        auto fetching = state->service.getMetars(toFetch);
        std::vector<Metar> received = co_await std::move(fetching);
        AppLogger::debug(QStringLiteral("WeatherRepo.getMetars"), QStringLiteral("Got %1 from service").arg(received.size()));
        // The clock is read anew because the 180 s count from the arrival of the answer, not from
        // the start of the call. An empty answer, as from an unreachable API, makes no station
        // fresh.
        state->remember(received, state->clock->nowMs());
        // saveMetars takes its own copy of the list, so received is still whole for the answer
        // below. The state goes along as keepAlive because the cache doing the write is a part of
        // it.
        completeQuietly(state, state->cache.saveMetars(received), QStringLiteral("METAR cache write failed: "));
        answer.insert(answer.end(), received.begin(), received.end());
        co_return answer;
    } catch (const std::exception& e) {
        fetchError = weatherRepositoryImplErrorText(e);
    }

    // The fetch failed: METARs observed in the last 2 hours stand in, station by station.
    std::vector<Metar> cached;
    // Covers all stations asked for, also those found in memory earlier, because that answer ended
    // with the try block. An unreadable row costs only its own station, and one readable row out
    // of three is enough for a success.
    for (const QString& id : stationIds) {
        try {
            auto reading = state->cache.getMetar(id);
            std::optional<Metar> metar = co_await std::move(reading);
            if (metar) {
                cached.push_back(std::move(*metar));
            }
        } catch (const std::exception& e) {
            AppLogger::debug(QStringLiteral("WeatherRepo.getMetars"), QStringLiteral("cached METAR of %1 unreadable: %2").arg(id, weatherRepositoryImplErrorText(e)));
        }
    }
    // Has to come before the next line, which moves the rows out of cached.
    state->rememberCached(cached);
    co_return cachedOrFailure(std::move(cached), QStringLiteral("Failed to fetch METARs: "), fetchError);
}

// Does not look in memory first, though what arrives is put there for getMetars. An empty list
// received is returned as the value; only an exception leads to the cache.
QCoro::Task<Result<std::vector<Metar>>> WeatherRepositoryImpl::getMetarsNearby(LatLng position, double radiusNm)
{
    std::shared_ptr<State> state = m_state;
    QString fetchError;
    try {
        auto fetching = state->service.getMetarsNearby(position.latitude, position.longitude, radiusNm);
        std::vector<Metar> received = co_await std::move(fetching);
        state->remember(received, state->clock->nowMs());
        completeQuietly(state, state->cache.saveMetars(received), QStringLiteral("METAR cache write failed: "));
        co_return received;
    } catch (const std::exception& e) {
        fetchError = weatherRepositoryImplErrorText(e);
    }

    auto reading = readOrEmpty(state->cache.getMetarsInBounds(LatLngBounds::around(position, radiusNm)),
        QStringLiteral("WeatherRepo.getMetarsNearby"));
    std::vector<Metar> cached = co_await std::move(reading);
    state->rememberCached(cached);
    co_return cachedOrFailure(std::move(cached), QStringLiteral("Failed to fetch nearby METARs: "), fetchError);
}

// Serves from memory by validity instead of fetch age and asks for the rest in one request. When
// that request fails the whole call fails, and TAFs already found in memory are not returned.
QCoro::Task<Result<std::vector<Taf>>> WeatherRepositoryImpl::getTafs(QStringList stationIds)
{
    std::shared_ptr<State> state = m_state;
    try {
        std::vector<Taf> answer;
        QStringList toFetch;
        const QDateTime now = state->clock->now();
        for (const QString& id : stationIds) {
            const auto taf = state->tafs.constFind(id.toUpper());
            // Both ends are excluded: a TAF valid from 12:00 to 18:00 is served at 12:01, but is
            // asked for again at exactly 12:00 or 18:00.
            if (taf != state->tafs.constEnd() && now > taf->validFrom && now < taf->validTo) {
                answer.push_back(*taf);
            } else {
                toFetch.append(id);
            }
        }
        if (toFetch.isEmpty()) {
            co_return answer;
        }
        auto fetching = state->service.getTafs(toFetch);
        const std::vector<Taf> received = co_await std::move(fetching);
        for (const Taf& taf : received) {
            // A station that comes twice keeps its last TAF here, while the answer carries both.
            state->tafs.insert(taf.stationId.toUpper(), taf);
        }
        answer.insert(answer.end(), received.begin(), received.end());
        co_return answer;
    } catch (const std::exception& e) {
        co_return ServerFailure(QStringLiteral("Failed to fetch TAFs: ") + weatherRepositoryImplErrorText(e));
    }
}

// Winds are not held in memory: each call asks the API, and the SQLite rows written here are read
// only when that fails.
QCoro::Task<Result<std::vector<WindsAloftForecast>>> WeatherRepositoryImpl::getWindsAloft(LatLng position)
{
    std::shared_ptr<State> state = m_state;
    QString fetchError;
    try {
        auto fetching = state->service.getWindsAloft(position.latitude, position.longitude);
        std::vector<WindsAloftForecast> received = co_await std::move(fetching);
        completeQuietly(state, state->cache.saveWindsAloft(received), QStringLiteral("winds aloft cache write failed: "));
        co_return received;
    } catch (const std::exception& e) {
        fetchError = weatherRepositoryImplErrorText(e);
    }

    // kWindsRadiusNm equals the radius_nm of 100 that the service sends, so the fallback looks
    // around the position as far as the fetch did. Change the two together.
    auto reading = readOrEmpty(state->cache.getWindsAloftInBounds(LatLngBounds::around(position, kWindsRadiusNm)),
        QStringLiteral("WeatherRepo.getWindsAloft"));
    std::vector<WindsAloftForecast> cached = co_await std::move(reading);
    co_return cachedOrFailure(std::move(cached), QStringLiteral("Failed to fetch winds aloft: "), fetchError);
}

// Nothing of the answer is kept, so a failed fetch has no older SIGMETs to fall back on.
QCoro::Task<Result<std::vector<Sigmet>>> WeatherRepositoryImpl::getSigmets()
{
    std::shared_ptr<State> state = m_state;
    try {
        auto fetching = state->service.getSigmets();
        co_return co_await std::move(fetching);
    } catch (const std::exception& e) {
        co_return ServerFailure(QStringLiteral("Failed to fetch SIGMETs: ") + weatherRepositoryImplErrorText(e));
    }
}

QCoro::Task<Result<std::vector<Pirep>>> WeatherRepositoryImpl::getPireps(LatLngBounds bounds)
{
    std::shared_ptr<State> state = m_state;
    try {
        // South, west, north and east land on minLat, minLon, maxLat and maxLon. All four are
        // doubles, so a swapped pair would compile unnoticed.
        auto fetching = state->service.getPireps(bounds.south, bounds.west, bounds.north, bounds.east);
        co_return co_await std::move(fetching);
    } catch (const std::exception& e) {
        co_return ServerFailure(QStringLiteral("Failed to fetch PIREPs: ") + weatherRepositoryImplErrorText(e));
    }
}

// Needs no network. An empty cache is a success with an empty list; only a failed read gives a
// CacheFailure. The rows enter memory without a fetch time, so the next getMetars still goes to
// the network for these stations.
QCoro::Task<Result<std::vector<Metar>>> WeatherRepositoryImpl::loadCachedMetars()
{
    std::shared_ptr<State> state = m_state;
    try {
        auto reading = state->cache.getAllCachedMetars();
        std::vector<Metar> cached = co_await std::move(reading);
        state->rememberCached(cached);
        co_return cached;
    } catch (const std::exception& e) {
        co_return CacheFailure(QStringLiteral("Failed to load cached METARs: ") + weatherRepositoryImplErrorText(e));
    }
}

} // namespace qm
