#pragma once

#include "core/database/database.h"
#include "core/utils/lat_lng.h"
#include "core/utils/lat_lng_bounds.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

// The nearby queries of the airport, navaid and fix tables: box (LatLngBounds::around), then
// ellipsoidal distance, then limit.
class NearbySearch {
public:
    // The box's bounds in the order of "latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?".
    static SqlParams betweenParams(const LatLngBounds& box) { return {box.south, box.north, box.west, box.east}; }

    // Every row of `table` inside the box of radius R around the centre. `table` is one of the
    // data sources' own table names, never outside text.
    static std::vector<Row> rowsInBox(Database& db, const QString& table, LatLng centre, double radiusNm);

    // The records of `table` within R of the centre, nearest first, at most `limit`: the box's
    // rows read by Model::fromMap, then nearest() with distance(record).
    template <typename Model, typename Distance>
    static QList<Model> find(
        Database& db, const QString& table, LatLng centre, double radiusNm, std::optional<int> limit, Distance&& distance)
    {
        const std::vector<Row> rows = rowsInBox(db, table, centre, radiusNm);
        std::vector<Model> records;
        records.reserve(rows.size());
        for (const Row& row : rows) {
            records.push_back(Model::fromMap(row));
        }
        return nearest(std::move(records), radiusNm, limit, distance);
    }

    // Keeps the records whose distance(record) is at most R, nearest first, then the first
    // `limit` of them when a limit is given (a negative limit keeps none).
    template <typename T, typename Distance>
    static QList<T> nearest(std::vector<T> records, double radiusNm, std::optional<int> limit, Distance&& distance)
    {
        // Sorts (distance, position) pairs, then moves each kept record once: records are large.
        std::vector<std::pair<double, std::size_t>> inRange;
        inRange.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const double nm = distance(records[i]);
            if (nm <= radiusNm) {
                inRange.emplace_back(nm, i);
            }
        }
        std::sort(inRange.begin(), inRange.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::size_t count = inRange.size();
        if (limit) {
            count = std::min(count, static_cast<std::size_t>(std::max(0, *limit)));
        }
        QList<T> result;
        result.reserve(static_cast<qsizetype>(count));
        for (std::size_t i = 0; i < count; ++i) {
            result.append(std::move(records[inRange[i].second]));
        }
        return result;
    }
};

} // namespace qm
