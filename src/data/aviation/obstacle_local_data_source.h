#pragma once

#include "data/aviation/aviation_database_ref.h"
#include "core/utils/lat_lng_bounds.h"
#include "domain/aviation/obstacle.h"
#include "domain/aviation/obstacle_data_unavailable_exception.h"

#include <qcoro/qcorotask.h>

#include <QList>

#include <optional>
#include <vector>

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
    // The obstacles inside any of the boxes (a route's leg boxes), each once; a box may run east
    // of 180 across the date line. The limit and the order apply to the whole answer. This one
    // asks getObstaclesInBounds once for the box around them all and keeps what lies in a box;
    // sources that can ask box by box do so.
    virtual QCoro::Task<QList<Obstacle>> getObstaclesInBoxes(std::vector<LatLngBounds> boxes, ObstacleFilter filter = {});
};

class ObstacleLocalDataSourceImpl : public ObstacleLocalDataSource {
public:
    explicit ObstacleLocalDataSourceImpl(DatabaseHelper& helper) : m_helper(helper) {}

    QCoro::Task<QList<Obstacle>> getObstaclesInBounds(
        const LatLngBounds& bounds, ObstacleFilter filter = {}) override;
    // One query per box through the obstacles' tree, so a long route with turns reads only its
    // corridor, not every obstacle of the box around it. Without tallestFirst the answer keeps
    // the table's order.
    QCoro::Task<QList<Obstacle>> getObstaclesInBoxes(std::vector<LatLngBounds> boxes, ObstacleFilter filter = {}) override;

private:
    AviationDatabaseRef m_helper;
    // The queries themselves, on whichever connection they are given.
    static QList<Obstacle> query(Database& db, const LatLngBounds& bounds, const ObstacleFilter& filter);
    static QList<Obstacle> queryBoxes(Database& db, const std::vector<LatLngBounds>& boxes, const ObstacleFilter& filter);
};

} // namespace qm
