#include "data/weather/weather_cache.h"

#include "core/database/database.h"
#include "core/database/insert_or_replace.h"
#include "core/log/app_logger.h"
#include "core/utils/iso_date_time.h"
#include "domain/common/record_list.h"

namespace qm {

namespace {

const QString kMetarsTable = QStringLiteral("metars_cache");
const QString kWindsTable = QStringLiteral("winds_aloft_cache_v2");

// The winds table and its indexes; the table of the earlier layout goes first.
const QStringList kWindsSchema = {
    QStringLiteral("DROP TABLE IF EXISTS winds_aloft_cache"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS winds_aloft_cache_v2 ("
                   "station_id TEXT NOT NULL, "
                   "forecast_period TEXT NOT NULL DEFAULT '', "
                   "latitude REAL NOT NULL, "
                   "longitude REAL NOT NULL, "
                   "valid_time TEXT NOT NULL, "
                   "based_on TEXT NOT NULL, "
                   "valid_from TEXT, "
                   "valid_to TEXT, "
                   "levels_json TEXT NOT NULL, "
                   "cached_at TEXT NOT NULL, "
                   "PRIMARY KEY (station_id, forecast_period))"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_winds_aloft_cache_v2_location ON winds_aloft_cache_v2(latitude, longitude)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_winds_aloft_cache_v2_time ON winds_aloft_cache_v2(cached_at)"),
};

const QString kInBox = QStringLiteral("latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?");


// The rows that could be read; the others are logged and left out, so one damaged row never
// hides the rest of the cache.
template <typename T, typename Read>
std::vector<T> readRows(const std::vector<Row>& rows, Read&& read, const QString& table)
{
    RecordList<T> list = readEachRecord<T>(rows, std::forward<Read>(read));
    for (const RecordError& error : list.errors) {
        AppLogger::debug(QStringLiteral("WeatherCache"), QStringLiteral("skipped an unreadable row of ") + table + QStringLiteral(": ") + error.message);
    }
    return std::move(list.records);
}

} // namespace

WeatherCache::WeatherCache(DatabaseHelper& database, Clock& clock) : m_database(database), m_clock(&clock) {}

QCoro::Task<> WeatherCache::saveMetars(std::vector<Metar> metars)
{
    if (metars.empty()) {
        co_return;
    }
    const QDateTime cachedAt = m_clock->now().toLocalTime();
    auto opening = m_database.database();
    Database* db = co_await std::move(opening);
    db->transaction([&] {
        for (const Metar& metar : metars) {
            insertOrReplace(*db, kMetarsTable, metar.toMap(cachedAt));
        }
    });
}

QCoro::Task<std::optional<Metar>> WeatherCache::getMetar(QString stationId)
{
    const QString since = IsoDateTime::format(m_clock->now().addMSecs(-kMetarMaxAgeMs));
    auto opening = m_database.database();
    Database* db = co_await std::move(opening);
    const std::optional<Row> row = db->queryOne(
        QStringLiteral("SELECT * FROM metars_cache WHERE station_id = ? AND observation_time > ? LIMIT 1"), {stationId.toUpper(), since});
    if (!row) {
        co_return std::nullopt;
    }
    co_return Metar::fromMap(*row);
}

QCoro::Task<std::vector<Metar>> WeatherCache::getMetarsInBounds(LatLngBounds bounds)
{
    const QString since = IsoDateTime::format(m_clock->now().addMSecs(-kMetarMaxAgeMs));
    auto opening = m_database.database();
    Database* db = co_await std::move(opening);
    const std::vector<Row> rows = db->query(
        QStringLiteral("SELECT * FROM metars_cache WHERE ") + kInBox + QStringLiteral(" AND observation_time > ?"),
        {bounds.south, bounds.north, bounds.west, bounds.east, since});
    co_return readRows<Metar>(rows, Metar::fromMap, kMetarsTable);
}

QCoro::Task<std::vector<Metar>> WeatherCache::getAllCachedMetars()
{
    const QString since = IsoDateTime::format(m_clock->now().addMSecs(-kAllMetarsMaxAgeMs));
    auto opening = m_database.database();
    Database* db = co_await std::move(opening);
    const std::vector<Row> rows = db->query(QStringLiteral("SELECT * FROM metars_cache WHERE observation_time > ?"), {since});
    co_return readRows<Metar>(rows, Metar::fromMap, kMetarsTable);
}

QCoro::Task<> WeatherCache::saveWindsAloft(std::vector<WindsAloftForecast> forecasts)
{
    if (forecasts.empty()) {
        co_return;
    }
    auto opening = m_database.database();
    Database* db = co_await std::move(opening);
    for (const QString& statement : kWindsSchema) {
        db->execute(statement);
    }
    const QDateTime cachedAt = m_clock->now().toLocalTime();
    db->transaction([&] {
        for (const WindsAloftForecast& forecast : forecasts) {
            insertOrReplace(*db, kWindsTable, forecast.toMap(cachedAt));
        }
    });
}

QCoro::Task<std::vector<WindsAloftForecast>> WeatherCache::getWindsAloftInBounds(LatLngBounds bounds)
{
    const QString since = IsoDateTime::format(m_clock->now().toLocalTime().addMSecs(-kWindsMaxAgeMs));
    auto opening = m_database.database();
    Database* db = co_await std::move(opening);
    std::vector<Row> rows;
    try {
        rows = db->query(QStringLiteral("SELECT * FROM winds_aloft_cache_v2 WHERE ") + kInBox + QStringLiteral(" AND cached_at > ?"),
            {bounds.south, bounds.north, bounds.west, bounds.east, since});
    } catch (const DatabaseError& e) {
        AppLogger::debug(QStringLiteral("WeatherCache"), QStringLiteral("winds aloft query failed: ") + e.message());
        co_return std::vector<WindsAloftForecast>();
    }
    co_return readRows<WindsAloftForecast>(rows, WindsAloftForecast::fromMap, kWindsTable);
}

} // namespace qm
