#pragma once

#include "core/utils/clock.h"
#include "domain/weather/weather_repository.h"

#include <memory>

namespace qm {

class AuthenticatedHttpClient;
class DatabaseHelper;

// The weather repository over its own WeatherService and WeatherCache.
//
// METARs fetched less than 180 s ago are answered from memory; the other stations of a call go to
// the API in one request, and every answer is written to the SQLite cache, whose failure never
// reaches the caller. When
// a fetch fails (a rejected token, an unusable answer), METARs observed less than 2 hours ago are
// read back from the cache instead, and winds aloft written less than 6 hours ago. TAFs are kept
// in memory while valid. An unreachable API is not a failure: the client answers it with an
// empty list, which is passed on as the value.
//
// The memory maps live as long as the repository and only grow. A call still running when the
// repository is destroyed finishes against state it keeps alive itself.
class WeatherRepositoryImpl : public WeatherRepository {
public:
    static constexpr qint64 kMetarFreshMs = 180'000;
    static constexpr double kWindsRadiusNm = 100.0;

    // apiHost as for WeatherService.
    WeatherRepositoryImpl(QString apiHost, AuthenticatedHttpClient& tokens, DatabaseHelper& database, Clock& clock);
    ~WeatherRepositoryImpl() override;

    QCoro::Task<Result<std::vector<Metar>>> getMetars(QStringList stationIds) override;
    QCoro::Task<Result<std::vector<Metar>>> getMetarsNearby(LatLng position, double radiusNm) override;
    QCoro::Task<Result<std::vector<Taf>>> getTafs(QStringList stationIds) override;
    QCoro::Task<Result<std::vector<WindsAloftForecast>>> getWindsAloft(LatLng position) override;
    QCoro::Task<Result<std::vector<Sigmet>>> getSigmets() override;
    QCoro::Task<Result<std::vector<Pirep>>> getPireps(LatLngBounds bounds) override;
    QString getRadarTileUrl() const override;
    QCoro::Task<Result<std::vector<Metar>>> loadCachedMetars() override;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace qm
