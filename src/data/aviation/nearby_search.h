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

class AirportModel;

// Whether a nearby query reads the box's positions first and then only the kept rows whole: worth
// it where a row is wide (an airport's 37 columns); a narrow row is cheaper read whole at once
// than looked up twice.
template <typename Model>
inline constexpr bool kNearbyPositionsFirst = false;
template <>
inline constexpr bool kNearbyPositionsFirst<AirportModel> = true;

// The box queries of the airport, navaid and fix tables, and the nearby queries made of them: box
// (LatLngBounds::around), then ellipsoidal distance, then limit. The box is found through the
// table's R*Tree (AviationQueryIndexes::spatialTreeTable) when the file has one, else through the
// latitude and longitude columns as before; both read the same rows.
class NearbySearch {
public:
    // The box's bounds in the order of "latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?".
    static SqlParams betweenParams(const LatLngBounds& box) { return {box.south, box.north, box.west, box.east}; }

    // Every row of `table` (all its columns) with latitude and longitude inside the box (bounds
    // included) and meeting `extraCondition` (fixed SQL of the caller on the table's columns, or
    // empty), in no particular order. `table` is one of the data sources' own table names, never
    // outside text.
    static std::vector<Row> rowsInBounds(Database& db, const QString& table, const LatLngBounds& box, const QString& extraCondition = {});

    // Every row of `table` inside the box of radius R around the centre.
    static std::vector<Row> rowsInBox(Database& db, const QString& table, LatLng centre, double radiusNm)
    {
        return rowsInBounds(db, table, LatLngBounds::around(centre, radiusNm));
    }

    // The records of `table` within R of the centre, nearest first, at most `limit`: the box's
    // positions measured by distance(position) from their latitude and longitude, and only the
    // kept rows read whole, by Model::fromMap. Equal distances keep the order of latitude, then
    // longitude.
    template <typename Model, typename Distance>
    static QList<Model> find(
        Database& db, const QString& table, LatLng centre, double radiusNm, std::optional<int> limit, Distance&& distance)
    {
        const LatLngBounds box = LatLngBounds::around(centre, radiusNm);
        // Positions first for wide rows: a circle leaves out a fifth of its box, and a limit most
        // of it. A table without rowids is read whole, as the box query reads it.
        std::vector<Row> rows;
        bool positionsOnly = kNearbyPositionsFirst<Model>;
        if (positionsOnly) {
            try {
                rows = selectInBounds(db, table, box, {}, true);
            } catch (const DatabaseError&) {
                positionsOnly = false;
            }
        }
        if (!positionsOnly) {
            rows = selectInBounds(db, table, box, {}, false);
        }
        std::vector<std::pair<double, std::size_t>> inRange;
        inRange.reserve(rows.size());
        const Position columns = positionColumns(rows);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const double nm = distance(LatLng{rows[i].real(columns.latitude), rows[i].real(columns.longitude)});
            if (nm <= radiusNm) {
                inRange.emplace_back(nm, i);
            }
        }
        sortByDistance(rows, columns, inRange);
        std::size_t count = inRange.size();
        if (limit) {
            count = std::min(count, static_cast<std::size_t>(std::max(0, *limit)));
        }
        inRange.resize(count);
        if (positionsOnly) {
            rows = wholeRows(db, table, rows, inRange);
        }
        QList<Model> result;
        result.reserve(static_cast<qsizetype>(count));
        if (positionsOnly) {
            for (const Row& row : rows) {
                result.append(Model::fromMap(row));
            }
        } else {
            for (const auto& kept : inRange) {
                result.append(Model::fromMap(rows[kept.second]));
            }
        }
        return result;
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

private:
    // The box query: whole rows, or only the rowid (as "nearby_rowid"), latitude and longitude.
    static std::vector<Row> selectInBounds(
        Database& db, const QString& table, const LatLngBounds& box, const QString& extraCondition, bool positionsOnly);
    // The whole rows of the kept positions (positions[kept.second]), in the order kept; a row gone
    // since its position was read is left out.
    static std::vector<Row> wholeRows(
        Database& db, const QString& table, const std::vector<Row>& positions, const std::vector<std::pair<double, std::size_t>>& kept);
    struct Position {
        RowColumn latitude;
        RowColumn longitude;
    };
    static Position positionColumns(const std::vector<Row>& rows);
    // Nearest first; equal distances by latitude, then longitude, then the rows' order.
    static void sortByDistance(const std::vector<Row>& rows, Position columns, std::vector<std::pair<double, std::size_t>>& inRange);
};

} // namespace qm
