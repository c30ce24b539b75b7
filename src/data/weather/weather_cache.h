#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng_bounds.h"
#include "data/aviation/aviation_database_ref.h"
#include "domain/weather/metar.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace qm {

class DatabaseHelper;

// The last METARs and winds-aloft forecasts the weather API delivered, kept in the tables
// "metars_cache" and "winds_aloft_cache_v2" of the aviation database so that the weather
// repository can still answer when a fetch fails. Rows are replaced by station (and forecast
// period), never deleted; reads leave out rows older than their limit: METARs by the time of the
// observation (2 hours, 75 minutes for all of them), winds by the time the row was written (6
// hours).
//
// Times are stored as ISO-8601 texts and the limits compared as texts, so each column holds one
// form: observation times in UTC with "Z", written-at times on the local clock without a zone.
class WeatherCache {
public:
    static constexpr qint64 kMetarMaxAgeMs = 7'200'000;
    static constexpr qint64 kAllMetarsMaxAgeMs = 4'500'000;
    static constexpr qint64 kWindsMaxAgeMs = 21'600'000;

    explicit WeatherCache(DatabaseHelper& database, Clock& clock);

    // One transaction of INSERT OR REPLACE, all rows with the same cached_at. An empty list does
    // not touch the database. Failures reach the caller; a failed save changes nothing.
    QCoro::Task<> saveMetars(std::vector<Metar> metars);
    // The station's row (any case) observed less than 2 hours ago. A row that cannot be read
    // throws RowTypeError.
    QCoro::Task<std::optional<Metar>> getMetar(QString stationId);
    // Rows within the box (edges included) observed less than 2 hours ago. Rows that cannot be
    // read are left out and logged.
    QCoro::Task<std::vector<Metar>> getMetarsInBounds(LatLngBounds bounds);
    // Every row observed less than 75 minutes ago; unreadable rows are left out and logged.
    QCoro::Task<std::vector<Metar>> getAllCachedMetars();

    // Makes sure the winds table exists (dropping the table of the earlier layout), then one
    // transaction of INSERT OR REPLACE keyed by station and forecast period.
    QCoro::Task<> saveWindsAloft(std::vector<WindsAloftForecast> forecasts);
    // Rows within the box written less than 6 hours ago. A failing query (no table yet) answers
    // empty and unreadable rows are left out; only a failure to open the database is thrown.
    QCoro::Task<std::vector<WindsAloftForecast>> getWindsAloftInBounds(LatLngBounds bounds);

private:
    // Fails with "the aviation database is closed" once the helper is gone: the repository's
    // state, this among it, outlives the helper when a call that was waiting for the network ends
    // after the app was torn down.
    AviationDatabaseRef m_database;
    Clock* m_clock;
};

} // namespace qm
