#pragma once

#include "core/error/result.h"
#include "core/utils/lat_lng.h"
#include "core/utils/lat_lng_bounds.h"
#include "domain/weather/metar.h"
#include "domain/weather/pirep.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/taf.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <vector>

namespace qm {

// Where the weather state holders get METARs, TAFs, winds aloft, SIGMETs, PIREPs and the radar
// tile URL. Every asynchronous answer is a Result: a ServerFailure with a message, or the value.
class WeatherRepository {
public:
    virtual ~WeatherRepository() = default;

    virtual QCoro::Task<Result<std::vector<Metar>>> getMetars(QStringList stationIds) = 0;
    virtual QCoro::Task<Result<std::vector<Metar>>> getMetarsNearby(LatLng position, double radiusNm) = 0;
    virtual QCoro::Task<Result<std::vector<Taf>>> getTafs(QStringList stationIds) = 0;
    // Stations within 100 nm, the next 6 forecast hours.
    virtual QCoro::Task<Result<std::vector<WindsAloftForecast>>> getWindsAloft(LatLng position) = 0;
    virtual QCoro::Task<Result<std::vector<Sigmet>>> getSigmets() = 0;
    // Reports of the last 2 hours within the box.
    virtual QCoro::Task<Result<std::vector<Pirep>>> getPireps(LatLngBounds bounds) = 0;
    virtual QString getRadarTileUrl() const = 0;
    // The cached METARs observed less than 75 minutes ago; a CacheFailure when the cache cannot
    // be read.
    virtual QCoro::Task<Result<std::vector<Metar>>> loadCachedMetars() = 0;
};

} // namespace qm
