#include "data/aviation/obstacle_local_data_source.h"

#include "data/aviation/database_helper.h"

#include <algorithm>

namespace qm {

QCoro::Task<QList<Obstacle>> ObstacleLocalDataSourceImpl::getObstaclesInBounds(
    const LatLngBounds& bounds, ObstacleFilter filter)
{
    if (filter.offUiThread) {
        auto reading = m_helper.readOnWorker([bounds, filter](Database& db) { return query(db, bounds, filter); });
        co_return co_await std::move(reading);
    }
    Database* db = co_await m_helper.database();
    co_return query(*db, bounds, filter);
}

QList<Obstacle> ObstacleLocalDataSourceImpl::query(Database& database, const LatLngBounds& bounds, const ObstacleFilter& filter)
{
    const double north = bounds.north;
    const double east = bounds.east;
    const double south = bounds.south;
    const double west = bounds.west;
    Database* db = &database;
    if (!db->tableExists(QStringLiteral("obstacles"))) {
        throw ObstacleDataUnavailableException(QStringLiteral("obstacles table not present in the aviation database"));
    }
    const QString columns = QStringLiteral("o.id AS id, o.latitude AS latitude, o.longitude AS longitude, o.obstacle_type AS obstacle_type, "
                                           "o.agl_height AS agl_height, o.amsl_height AS amsl_height, o.lighting AS lighting");
    QString sql;
    SqlParams params;
    if (db->tableExists(DatabaseHelper::obstacleRtreeTable())) {
        // The tree narrows the rows by box (and height); the exact test on each row below then
        // decides, as it would without the tree. CROSS JOIN keeps the tree as the outer loop.
        sql = QStringLiteral("SELECT %1 FROM %2 r CROSS JOIN obstacles o ON o.rowid = r.id "
                             "WHERE r.min_lat <= ? AND r.max_lat >= ? AND r.min_lon <= ? AND r.max_lon >= ?")
                  .arg(columns, DatabaseHelper::obstacleRtreeTable());
        params = {north, south, east, west};
        if (filter.minAglHeightFt) {
            sql += QStringLiteral(" AND r.max_agl >= ?");
            params.emplace_back(*filter.minAglHeightFt);
        }
        sql += QStringLiteral(" AND ");
    } else {
        sql = QStringLiteral("SELECT %1 FROM obstacles o WHERE ").arg(columns);
    }
    sql += QStringLiteral("o.latitude BETWEEN ? AND ? AND o.longitude BETWEEN ? AND ?");
    params.insert(params.end(), {south, north, west, east});
    if (filter.minAglHeightFt) {
        sql += QStringLiteral(" AND o.agl_height >= ?");
        params.emplace_back(*filter.minAglHeightFt);
    }
    if (filter.tallestFirst) {
        sql += QStringLiteral(" ORDER BY o.amsl_height DESC");
    }
    if (filter.limit) {
        // SQLite reads a negative LIMIT as no limit at all.
        sql += QStringLiteral(" LIMIT ?");
        params.emplace_back(std::max(0, *filter.limit));
    }
    QList<Obstacle> obstacles;
    const auto rows = db->query(sql, params);
    obstacles.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows) {
        obstacles.append(Obstacle::fromMap(row));
    }
    return obstacles;
}

} // namespace qm
