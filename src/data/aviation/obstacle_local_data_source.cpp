/*
 * Finds the obstacles lying in one rectangle or in several. Both entry points of
 * ObstacleLocalDataSourceImpl either pass the work to readOnWorker or await the database, then run
 * the same static function, so the choice of thread does not change the SQL. obstacleBoxStatement
 * builds the SELECT for one box: query appends order and limit to it, while queryBoxes runs it per
 * piece, merges by rowid, then orders and limits in memory. The base class's getObstaclesInBoxes
 * filters one larger getObstaclesInBounds answer instead.
 */
#include "data/aviation/obstacle_local_data_source.h"

#include "data/aviation/database_helper.h"

#include <algorithm>

namespace qm {

QCoro::Task<QList<Obstacle>> ObstacleLocalDataSourceImpl::getObstaclesInBounds(
    const LatLngBounds& bounds, ObstacleFilter filter)
{
    // The coroutine holds bounds by reference and reads it again after the await below, so the
    // caller's box must live until the task ends. The worker's lambda takes copies.
    if (filter.offUiThread) {
        auto reading = m_helper.helper().readOnWorker([bounds, filter](Database& db) { return query(db, bounds, filter); });
        co_return co_await std::move(reading);
    }
    Database* db = co_await m_helper.database();
    co_return query(*db, bounds, filter);
}

namespace {

// The boxes with each one across the date line cut in two at 180, so that every piece lies
// within -180…180 as the table's longitudes do.
std::vector<LatLngBounds> obstacleBoxPieces(const std::vector<LatLngBounds>& boxes)
{
    // A box from 170 to 190 becomes 170 to 180 and -180 to -170 (190 - 360); one ending exactly at
    // 180 stays whole.
    std::vector<LatLngBounds> pieces;
    pieces.reserve(boxes.size());
    for (const LatLngBounds& box : boxes) {
        if (box.east > 180.0) {
            pieces.push_back({box.south, box.west, box.north, 180.0});
            pieces.push_back({box.south, -180.0, box.north, box.east - 360.0});
        } else {
            pieces.push_back(box);
        }
    }
    return pieces;
}

bool obstacleInPieces(const std::vector<LatLngBounds>& pieces, LatLng at)
{
    return std::any_of(pieces.begin(), pieces.end(), [at](const LatLngBounds& b) {
        return at.latitude >= b.south && at.latitude <= b.north && at.longitude >= b.west && at.longitude <= b.east;
    });
}

// The statement for one box, without order or limit; with `rowId` it also reads the row's id
// (as row_id), by which answers of overlapping boxes are merged.
std::pair<QString, SqlParams> obstacleBoxStatement(bool tree, const LatLngBounds& bounds, const ObstacleFilter& filter, bool rowId)
{
    const double north = bounds.north;
    const double east = bounds.east;
    const double south = bounds.south;
    const double west = bounds.west;
    QString columns = QStringLiteral("o.id AS id, o.latitude AS latitude, o.longitude AS longitude, o.obstacle_type AS obstacle_type, "
                                     "o.agl_height AS agl_height, o.amsl_height AS amsl_height, o.lighting AS lighting");
    if (rowId) {
        columns += QStringLiteral(", o.rowid AS row_id");
    }
    QString sql;
    SqlParams params;
    if (tree) {
        // The tree narrows the rows by box (and height); the exact test on each row below then
        // decides, as it would without the tree. CROSS JOIN keeps the tree as the outer loop.
        sql = QStringLiteral("SELECT %1 FROM %2 r CROSS JOIN obstacles o ON o.rowid = r.id "
                             "WHERE r.min_lat <= ? AND r.max_lat >= ? AND r.min_lon <= ? AND r.max_lon >= ?")
                  .arg(columns, DatabaseHelper::obstacleRtreeTable());
        // The marks test overlap, not containment, so each minimum is held against the box's far
        // edge: min_lat against north, max_lat against south.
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
    // Appended after the tree's values because these marks come later in the text.
    params.insert(params.end(), {south, north, west, east});
    // A NULL agl_height fails this comparison, so a minimum height also drops obstacles of unknown
    // height.
    if (filter.minAglHeightFt) {
        sql += QStringLiteral(" AND o.agl_height >= ?");
        params.emplace_back(*filter.minAglHeightFt);
    }
    return {sql, params};
}

void requireObstacleTable(Database& db)
{
    if (!db.tableExists(QStringLiteral("obstacles"))) {
        throw ObstacleDataUnavailableException(QStringLiteral("obstacles table not present in the aviation database"));
    }
}

// Sorting comes before the cut, so a limit keeps the tallest. The stable sort leaves equal heights
// in the rowid order queryBoxes built. The min stops resize from growing the list: limit 5 on 3
// obstacles leaves 3.
void orderAndLimitObstacles(QList<Obstacle>& obstacles, const ObstacleFilter& filter)
{
    if (filter.tallestFirst) {
        std::stable_sort(obstacles.begin(), obstacles.end(), [](const Obstacle& a, const Obstacle& b) { return a.amslHeight > b.amslHeight; });
    }
    if (filter.limit) {
        obstacles.resize(std::min(obstacles.size(), static_cast<qsizetype>(std::max(0, *filter.limit))));
    }
}

} // namespace

QCoro::Task<QList<Obstacle>> ObstacleLocalDataSource::getObstaclesInBoxes(std::vector<LatLngBounds> boxes, ObstacleFilter filter)
{
    const std::vector<LatLngBounds> pieces = obstacleBoxPieces(boxes);
    if (pieces.empty()) {
        co_return QList<Obstacle>{};
    }
    // Pieces on both sides of the date line stretch this box right round: 170 to 180 and -180 to
    // -170 give -180 to 180, and the piece test then does the narrowing.
    LatLngBounds around = pieces.front();
    for (const LatLngBounds& piece : pieces) {
        around = {std::min(around.south, piece.south), std::min(around.west, piece.west), std::max(around.north, piece.north),
                  std::max(around.east, piece.east)};
    }
    ObstacleFilter whole = filter;
    // A limit inside the wide query would be used up by obstacles that lie in none of the pieces,
    // so it is applied after removeIf. The ordering can stay in the query, as removeIf keeps the
    // sequence.
    whole.limit.reset();
    // around lives in this coroutine's frame, so the reference passed on stays valid during the
    // await.
    QCoro::Task<QList<Obstacle>> asking = getObstaclesInBounds(around, whole);
    QList<Obstacle> obstacles = co_await std::move(asking);
    obstacles.removeIf([&pieces](const Obstacle& o) { return !obstacleInPieces(pieces, o.location); });
    if (filter.limit) {
        obstacles.resize(std::min(obstacles.size(), static_cast<qsizetype>(std::max(0, *filter.limit))));
    }
    co_return obstacles;
}

QCoro::Task<QList<Obstacle>> ObstacleLocalDataSourceImpl::getObstaclesInBoxes(std::vector<LatLngBounds> boxes, ObstacleFilter filter)
{
    if (filter.offUiThread) {
        auto reading = m_helper.helper().readOnWorker([boxes = std::move(boxes), filter](Database& db) { return queryBoxes(db, boxes, filter); });
        co_return co_await std::move(reading);
    }
    Database* db = co_await m_helper.database();
    co_return queryBoxes(*db, boxes, filter);
}

QList<Obstacle> ObstacleLocalDataSourceImpl::queryBoxes(Database& db, const std::vector<LatLngBounds>& boxes, const ObstacleFilter& filter)
{
    requireObstacleTable(db);
    const bool tree = db.tableExists(DatabaseHelper::obstacleRtreeTable());
    // Boxes of neighbouring legs overlap at the turns: an obstacle read twice is kept once, and
    // the rows go out in the table's order whatever the order of the boxes.
    std::vector<std::pair<qint64, Obstacle>> found;
    // No limit goes into these statements: it counts distinct obstacles of the whole answer, known
    // only after the merge.
    for (const LatLngBounds& piece : obstacleBoxPieces(boxes)) {
        const auto [sql, params] = obstacleBoxStatement(tree, piece, filter, true);
        for (const Row& row : db.query(sql, params)) {
            found.emplace_back(row.integer("row_id"), Obstacle::fromMap(row));
        }
    }
    // std::unique removes only neighbours, so equal rowids must first be brought together: 7, 3
    // from one box and 3, 9 from the next end as 3, 7, 9.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    found.erase(std::unique(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first == b.first; }), found.end());
    QList<Obstacle> obstacles;
    obstacles.reserve(static_cast<qsizetype>(found.size()));
    for (auto& [rowId, obstacle] : found) {
        obstacles.append(std::move(obstacle));
    }
    orderAndLimitObstacles(obstacles, filter);
    return obstacles;
}

QList<Obstacle> ObstacleLocalDataSourceImpl::query(Database& database, const LatLngBounds& bounds, const ObstacleFilter& filter)
{
    requireObstacleTable(database);
    auto [sql, params] = obstacleBoxStatement(database.tableExists(DatabaseHelper::obstacleRtreeTable()), bounds, filter, false);
    // ORDER BY must stand ahead of LIMIT in SQL, and the limit then keeps the tallest rows.
    if (filter.tallestFirst) {
        sql += QStringLiteral(" ORDER BY o.amsl_height DESC");
    }
    if (filter.limit) {
        // SQLite reads a negative LIMIT as no limit at all.
        sql += QStringLiteral(" LIMIT ?");
        params.emplace_back(std::max(0, *filter.limit));
    }
    QList<Obstacle> obstacles;
    const auto rows = database.query(sql, params);
    obstacles.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows) {
        obstacles.append(Obstacle::fromMap(row));
    }
    return obstacles;
}

} // namespace qm
