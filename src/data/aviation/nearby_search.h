#pragma once

#include "core/database/database.h"
#include "core/utils/lat_lng.h"
#include "core/utils/lat_lng_bounds.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

class AirportModel;

// Whether a nearby query without a tree reads the box's positions first and then only the kept
// rows whole: worth it where a row is wide (an airport's 37 columns); a narrow row is cheaper
// read whole at once than looked up twice.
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

    // The records of `table` within R of the centre, nearest first, at most `limit`, read by
    // Model::fromCursor where the model has one, else by Model::fromMap; distance(position)
    // measures each row's latitude and longitude as Geodesy::distanceNm does between it and the
    // centre (either way round). Equal distances keep the order of latitude, then longitude.
    // Wide rows (kNearbyPositionsFirst) are found by their positions alone and only the kept
    // ones read whole: where the table has a tree, its boxes leave out the rows surely beyond R
    // before any row is read, and the rest are read whole by rowid (or, when a limit leaves out
    // more than it keeps, their positions first). Other rows are read whole from the box, through
    // the table's band index or tree where it has one. All ways give the same records in the
    // same order.
    template <typename Model, bool positionsFirst = kNearbyPositionsFirst<Model>, typename Distance>
    static QList<Model> find(
        Database& db, const QString& table, LatLng centre, double radiusNm, std::optional<int> limit, Distance&& distance)
    {
        // One read lock for all of the query's statements, instead of one taken and let go by each.
        return db.transaction([&] { return findIn<Model, positionsFirst>(db, table, centre, radiusNm, limit, distance); });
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
        const std::size_t count = keptCount(inRange.size(), limit);
        QList<T> result;
        result.reserve(static_cast<qsizetype>(count));
        for (std::size_t i = 0; i < count; ++i) {
            result.append(std::move(records[inRange[i].second]));
        }
        return result;
    }

    // A row of the box by its position: its rowid, exact latitude and longitude, (once measured)
    // its distance, and its record's place in a list.
    struct Place {
        qint64 rowid = 0;
        LatLng position;
        double nm = 0.0;
        std::size_t item = 0;
    };
    // Keeps the places within R, nearest first (equal distances by latitude, then longitude,
    // then their order), at most `limit` (a negative limit keeps none). Rowid order before keeps
    // the answer the table's scan would give, whatever order the tree handed the rows over in.
    static void keepNearest(std::vector<Place>& places, double radiusNm, std::optional<int> limit);
    // How many of `found` records a limit keeps (a negative limit keeps none).
    static std::size_t keptCount(std::size_t found, std::optional<int> limit)
    {
        return limit ? std::min(found, static_cast<std::size_t>(std::max(0, *limit))) : found;
    }
    // The latitude and longitude of a row when both are numbers: a value of another kind is
    // never BETWEEN two numbers, so no box query reads that row. The columns are found by name
    // once per result; a missing one reads as no number.
    class PositionReader {
    public:
        std::optional<LatLng> operator()(const RowCursor& row);

    private:
        const RowColumns* m_resolved = nullptr;
        RowColumn m_latitude;
        RowColumn m_longitude;
    };

private:
    template <typename Model, bool positionsFirst, typename Distance>
    static QList<Model> findIn(
        Database& db, const QString& table, LatLng centre, double radiusNm, std::optional<int> limit, Distance& distance)
    {
        const LatLngBounds box = LatLngBounds::around(centre, radiusNm);
        if constexpr (positionsFirst) {
            if (std::optional<std::vector<qint64>> rowids = treeCandidates(db, table, box, centre, radiusNm)) {
                if (keptCount(rowids->size(), limit) < rowids->size()) {
                    // Most of the rows fall to the limit: only the kept ones are read whole.
                    std::vector<Place> places = positionsOf(db, table, *rowids, box);
                    for (Place& place : places) {
                        place.nm = distance(place.position);
                    }
                    keepNearest(places, radiusNm, limit);
                    return wholeRowModels<Model>(db, table, places);
                }
                // The exact position read with the row decides, as the box query's would.
                std::vector<Place> kept;
                std::vector<Model> models;
                kept.reserve(rowids->size());
                models.reserve(rowids->size());
                BoxTest inBox{box};
                forEachRowById(db, table, QStringLiteral("*"), *rowids, [&](std::size_t, const RowCursor& row) {
                    const std::optional<LatLng> position = inBox(row);
                    if (!position) {
                        return;
                    }
                    const double nm = distance(*position);
                    if (nm <= radiusNm) {
                        kept.push_back({row.integer(row.columnCount() - 1), *position, nm, models.size()});
                        models.push_back(Model::fromCursor(row));
                    }
                });
                return placedModels(kept, models, radiusNm, limit);
            }
        }
        if constexpr (positionsFirst) {
            // A circle leaves out a fifth of its box, and a limit most of it. A table without
            // rowids is read whole, as the box query reads it.
            if (std::optional<std::vector<Place>> places = positionsInBounds(db, table, box)) {
                for (Place& place : *places) {
                    place.nm = distance(place.position);
                }
                keepNearest(*places, radiusNm, limit);
                return wholeRowModels<Model>(db, table, *places);
            }
        }
        if constexpr (requires(const RowCursor& row) { Model::fromCursor(row); }) {
            // Read in place: only the rows within R become records.
            std::vector<Place> kept;
            std::vector<Model> models;
            forEachInBounds(db, table, box, [&](const RowCursor& row, qint64 rowid, LatLng position) {
                const double nm = distance(position);
                if (nm <= radiusNm) {
                    kept.push_back({rowid, position, nm, models.size()});
                    models.push_back(Model::fromCursor(row));
                }
            });
            return placedModels(kept, models, radiusNm, limit);
        }
        const std::vector<Row> rows = selectInBounds(db, table, box, {});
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
        const std::size_t count = keptCount(inRange.size(), limit);
        QList<Model> result;
        result.reserve(static_cast<qsizetype>(count));
        for (std::size_t i = 0; i < count; ++i) {
            result.append(Model::fromMap(rows[inRange[i].second]));
        }
        return result;
    }

    // The latitude and longitude of a row when both are numbers inside the box (bounds
    // included), as "latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?" tests them.
    class BoxTest {
    public:
        explicit BoxTest(const LatLngBounds& box) : m_box(box) {}
        std::optional<LatLng> operator()(const RowCursor& row);

    private:
        LatLngBounds m_box;
        PositionReader m_position;
    };
    // The rowids, ascending, of the table's tree entries whose 32-bit boxes meet the box and may
    // lie within R of the centre as Geodesy::distanceNm measures it (the callers' distance);
    // nullopt when the table has no tree. Read from the tree alone: the table's rows are looked
    // up only for the rows that may be kept.
    static std::optional<std::vector<qint64>> treeCandidates(
        Database& db, const QString& table, const LatLngBounds& box, LatLng centre, double radiusNm);
    // The positions of the rows by rowid (ascending) that lie inside the box, in rowid order.
    static std::vector<Place> positionsOf(Database& db, const QString& table, const std::vector<qint64>& rowids, const LatLngBounds& box);
    // Hands each row of `rowids` (ascending, distinct) to read with its index in rowids, in
    // rowid order: the columns `columns` (fixed SQL) then its rowid; a row gone is not handed over.
    static void forEachRowById(Database& db, const QString& table, const QString& columns, const std::vector<qint64>& rowids,
        const std::function<void(std::size_t, const RowCursor&)>& read);
    // The places' records in the places' order, each read from its whole row.
    template <typename Model>
    static QList<Model> wholeRowModels(Database& db, const QString& table, const std::vector<Place>& places)
    {
        std::vector<std::optional<Model>> placed(places.size());
        readWholeRows(db, table, places, [&](std::size_t place, const RowCursor& row) { placed[place].emplace(Model::fromCursor(row)); });
        QList<Model> result;
        result.reserve(static_cast<qsizetype>(placed.size()));
        for (std::optional<Model>& model : placed) {
            if (model) {
                result.append(std::move(*model));
            }
        }
        return result;
    }
    // The records of the kept places (each naming its record in `models`) as keepNearest orders
    // and limits them, equal places in rowid order.
    template <typename Model>
    static QList<Model> placedModels(std::vector<Place>& kept, std::vector<Model>& models, double radiusNm, std::optional<int> limit)
    {
        std::sort(kept.begin(), kept.end(), [](const Place& a, const Place& b) { return a.rowid < b.rowid; });
        keepNearest(kept, radiusNm, limit);
        QList<Model> result;
        result.reserve(static_cast<qsizetype>(kept.size()));
        for (const Place& place : kept) {
            result.append(std::move(models[place.item]));
        }
        return result;
    }
    // The positions of the box's rows, in rowid order; nullopt for a table without rowids.
    static std::optional<std::vector<Place>> positionsInBounds(Database& db, const QString& table, const LatLngBounds& box);
    // "rowid, latitude, longitude" of each row the statement answers.
    static std::vector<Place> readPlaces(Database& db, const QString& sql, const SqlParams& params);
    // Hands each place's whole row (every column, then its rowid) to read with the place's index,
    // in no particular order; a row gone since its position was read is not handed over.
    static void readWholeRows(Database& db, const QString& table, const std::vector<Place>& places,
        const std::function<void(std::size_t, const RowCursor&)>& read);
    // Hands each row of the box query (every column, then its rowid) to fn in place with its
    // rowid and position, in no particular order, read through the table's band index where it
    // has one, else its tree, else the plain query; a table without rowids hands its rows over in
    // its scan's order, numbered in that order in place of rowids.
    static void forEachInBounds(Database& db, const QString& table, const LatLngBounds& box,
        const std::function<void(const RowCursor&, qint64, LatLng)>& fn);
    // The box query, whole rows.
    static std::vector<Row> selectInBounds(Database& db, const QString& table, const LatLngBounds& box, const QString& extraCondition);
    struct Position {
        RowColumn latitude;
        RowColumn longitude;
    };
    static Position positionColumns(const std::vector<Row>& rows);
    // Nearest first; equal distances by latitude, then longitude, then the rows' order.
    static void sortByDistance(const std::vector<Row>& rows, Position columns, std::vector<std::pair<double, std::size_t>>& inRange);
};

} // namespace qm
