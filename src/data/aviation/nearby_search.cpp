#include "data/aviation/nearby_search.h"

#include "data/aviation/aviation_query_indexes.h"

#include <QStringList>

#include <algorithm>

namespace qm {

std::vector<Row> NearbySearch::rowsInBounds(Database& db, const QString& table, const LatLngBounds& box, const QString& extraCondition)
{
    return selectInBounds(db, table, box, extraCondition, false);
}

std::vector<Row> NearbySearch::selectInBounds(
    Database& db, const QString& table, const LatLngBounds& box, const QString& extraCondition, bool positionsOnly)
{
    const QString extra = extraCondition.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(extraCondition);
    const QString tree = AviationQueryIndexes::spatialTreeTable(table);
    if (!tree.isEmpty() && db.tableExists(tree)) {
        if (positionsOnly && extraCondition.isEmpty()) {
            // The tree's exact positions answer without a look-up of each row; a tree made before
            // it kept them (a read-only file) has no such columns and takes the join below.
            try {
                return db.query(QStringLiteral("SELECT id AS nearby_rowid, latitude, longitude FROM %1 "
                                               "WHERE min_lat <= ? AND max_lat >= ? AND min_lon <= ? AND max_lon >= ? "
                                               "AND latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ? ORDER BY id")
                                    .arg(tree),
                    {box.north, box.south, box.east, box.west, box.south, box.north, box.west, box.east});
            } catch (const DatabaseError&) {
            }
        }
        // The tree keeps positions as 32-bit floats rounded outward, so it may offer a row just
        // outside the box: the exact test on the row's own columns decides, as without the tree.
        // Rowid order keeps the answer's order independent of the tree's shape.
        const QString columns = positionsOnly ? QStringLiteral("t.rowid AS nearby_rowid, t.latitude, t.longitude") : QStringLiteral("t.*");
        return db.query(QStringLiteral("SELECT %4 FROM %2 AS r CROSS JOIN %1 AS t ON t.rowid = r.id "
                                       "WHERE r.min_lat <= ? AND r.max_lat >= ? AND r.min_lon <= ? AND r.max_lon >= ? "
                                       "AND t.latitude BETWEEN ? AND ? AND t.longitude BETWEEN ? AND ?%3 ORDER BY r.id")
                            .arg(table, tree, extra, columns),
            {box.north, box.south, box.east, box.west, box.south, box.north, box.west, box.east});
    }
    const QString columns = positionsOnly ? QStringLiteral("rowid AS nearby_rowid, latitude, longitude") : QStringLiteral("*");
    return db.query(
        QStringLiteral("SELECT %3 FROM %1 WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?%2").arg(table, extra, columns),
        betweenParams(box));
}

std::vector<Row> NearbySearch::wholeRows(
    Database& db, const QString& table, const std::vector<Row>& positions, const std::vector<std::pair<double, std::size_t>>& kept)
{
    // (rowid, place in the answer), by rowid, to place each row read.
    std::vector<std::pair<qint64, std::size_t>> wanted;
    wanted.reserve(kept.size());
    const RowColumn rowidColumn{0, QLatin1StringView("nearby_rowid")};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        wanted.emplace_back(positions[kept[i].second].integer(rowidColumn), i);
    }
    std::sort(wanted.begin(), wanted.end());
    std::vector<Row> placed(kept.size());
    std::vector<bool> found(kept.size(), false);
    // A few fixed statement sizes, the unused marks null (which matches no rowid), so that the
    // connection keeps three statements prepared whatever the number of rows.
    constexpr std::size_t kBatchSizes[] = {8, 32, 128};
    for (std::size_t from = 0; from < wanted.size();) {
        const std::size_t remaining = wanted.size() - from;
        std::size_t marks = kBatchSizes[2];
        for (const std::size_t size : kBatchSizes) {
            if (size >= remaining) {
                marks = size;
                break;
            }
        }
        const std::size_t take = std::min(remaining, marks);
        SqlParams params;
        params.reserve(marks);
        for (std::size_t i = 0; i < take; ++i) {
            params.emplace_back(static_cast<long long>(wanted[from + i].first));
        }
        params.resize(marks);
        QStringList list;
        list.fill(QStringLiteral("?"), static_cast<qsizetype>(marks));
        std::vector<Row> rows = db.query(
            QStringLiteral("SELECT *, rowid AS nearby_rowid FROM %1 WHERE rowid IN (%2)").arg(table, list.join(QLatin1Char(','))), params);
        for (Row& row : rows) {
            const qint64 rowid = row.integer(RowColumn{row.columnCount() - 1, QLatin1StringView("nearby_rowid")});
            const auto at = std::lower_bound(wanted.begin() + static_cast<std::ptrdiff_t>(from),
                wanted.begin() + static_cast<std::ptrdiff_t>(from + take), std::pair<qint64, std::size_t>(rowid, 0));
            if (at != wanted.begin() + static_cast<std::ptrdiff_t>(from + take) && at->first == rowid) {
                placed[at->second] = std::move(row);
                found[at->second] = true;
            }
        }
        from += take;
    }
    std::vector<Row> result;
    result.reserve(placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (found[i]) {
            result.push_back(std::move(placed[i]));
        }
    }
    return result;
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
