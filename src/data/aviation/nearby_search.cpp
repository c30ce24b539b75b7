#include "data/aviation/nearby_search.h"

#include "data/aviation/aviation_query_indexes.h"

namespace qm {

std::vector<Row> NearbySearch::rowsInBounds(Database& db, const QString& table, const LatLngBounds& box, const QString& extraCondition)
{
    const QString extra = extraCondition.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(extraCondition);
    const QString tree = AviationQueryIndexes::spatialTreeTable(table);
    if (!tree.isEmpty() && db.tableExists(tree)) {
        // The tree keeps positions as 32-bit floats rounded outward, so it may offer a row just
        // outside the box: the exact test on the row's own columns decides, as without the tree.
        // Rowid order keeps the answer's order independent of the tree's shape.
        return db.query(QStringLiteral("SELECT t.* FROM %2 AS r CROSS JOIN %1 AS t ON t.rowid = r.id "
                                       "WHERE r.min_lat <= ? AND r.max_lat >= ? AND r.min_lon <= ? AND r.max_lon >= ? "
                                       "AND t.latitude BETWEEN ? AND ? AND t.longitude BETWEEN ? AND ?%3 ORDER BY r.id")
                            .arg(table, tree, extra),
            {box.north, box.south, box.east, box.west, box.south, box.north, box.west, box.east});
    }
    return db.query(
        QStringLiteral("SELECT * FROM %1 WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?%2").arg(table, extra),
        betweenParams(box));
}

NearbySearch::Position NearbySearch::positionColumns(const std::vector<Row>& rows)
{
    if (rows.empty() || !rows.front().columnTable()) {
        return {{-1, QLatin1StringView("latitude")}, {-1, QLatin1StringView("longitude")}};
    }
    const RowColumns& columns = *rows.front().columnTable();
    return {columns.resolve(QLatin1StringView("latitude")), columns.resolve(QLatin1StringView("longitude"))};
}

void NearbySearch::sortByDistance(const std::vector<Row>& rows, Position columns, std::vector<std::pair<double, std::size_t>>& inRange)
{
    std::stable_sort(inRange.begin(), inRange.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first < b.first;
        }
        const double latA = rows[a.second].real(columns.latitude);
        const double latB = rows[b.second].real(columns.latitude);
        if (latA != latB) {
            return latA < latB;
        }
        return rows[a.second].real(columns.longitude) < rows[b.second].real(columns.longitude);
    });
}

} // namespace qm
