#pragma once

#include "core/utils/lat_lng_bounds.h"
#include "domain/aviation/obstacle.h"
#include "domain/aviation/obstacle_data_unavailable_exception.h"

#include <qcoro/qcorotask.h>

#include <QList>

#include <optional>

namespace qm {

class Database;
class DatabaseHelper;

// What getObstaclesInBounds keeps of the rectangle.
struct ObstacleFilter {
    // At most this many (none when negative).
    std::optional<int> limit;
    // Only obstacles at least this tall above ground, in feet.
    std::optional<int> minAglHeightFt;
    // Ordered by height above mean sea level, tallest first; otherwise in no order.
    bool tallestFirst = false;
    // Run the query on a worker thread with a read-only connection of its own, for large areas
    // (a whole route's corridor) that would hold up the UI thread. Sources without a worker
    // ignore it.
    bool offUiThread = false;
};

// Charted obstacles of the aviation database.
class ObstacleLocalDataSource {
public:
    virtual ~ObstacleLocalDataSource() = default;
    // The obstacles inside the rectangle (bounds included, degrees). Throws
    // ObstacleDataUnavailableException when the database has no `obstacles` table; other
    // database errors reach the caller.
    virtual QCoro::Task<QList<Obstacle>> getObstaclesInBounds(
        const LatLngBounds& bounds, ObstacleFilter filter = {}) = 0;
};

class ObstacleLocalDataSourceImpl : public ObstacleLocalDataSource {
public:
    explicit ObstacleLocalDataSourceImpl(DatabaseHelper& helper) : m_helper(helper) {}

    QCoro::Task<QList<Obstacle>> getObstaclesInBounds(
        const LatLngBounds& bounds, ObstacleFilter filter = {}) override;

private:
    DatabaseHelper& m_helper;
    // The query itself, on whichever connection it is given.
    static QList<Obstacle> query(Database& db, const LatLngBounds& bounds, const ObstacleFilter& filter);
};

} // namespace qm
