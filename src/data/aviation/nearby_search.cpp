#include "data/aviation/nearby_search.h"

#include "data/aviation/aviation_query_indexes.h"
#include "domain/common/geodesy.h"

#include <QStringList>

#include <algorithm>
#include <numbers>

namespace qm {

namespace {

// The box's bounds for the tree's 32-bit box test, then for the exact test on the positions.
SqlParams treeParams(const LatLngBounds& box)
{
    return {box.north, box.south, box.east, box.west, box.south, box.north, box.west, box.east};
}

} // namespace

// In rowid order, whatever order the statement gave. A position that is not a number fails as
// Row::real fails it.
std::vector<NearbySearch::Place> NearbySearch::readPlaces(Database& db, const QString& sql, const SqlParams& params)
{
    std::vector<Place> places;
    db.forEachRow(sql, params, [&](const RowCursor& row) {
        for (int column = 1; column <= 2; ++column) {
            const StorageClass kind = row.storageClass(column);
            if (kind != StorageClass::integer && kind != StorageClass::real) {
                const Row values({{column == 1 ? QStringLiteral("latitude") : QStringLiteral("longitude"), row.value(column)}});
                values.real(RowColumn{0, column == 1 ? QLatin1StringView("latitude") : QLatin1StringView("longitude")});
            }
        }
        places.push_back({row.integer(0), {row.number(1), row.number(2)}, 0.0, 0});
    });
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.rowid < b.rowid; });
    return places;
}

void NearbySearch::forEachInBounds(Database& db, const QString& table, const LatLngBounds& box,
    const std::function<void(const RowCursor&, qint64, LatLng)>& fn)
{
    RowColumn latitude{-1, QLatin1StringView("latitude")};
    RowColumn longitude{-1, QLatin1StringView("longitude")};
    const RowColumns* resolved = nullptr;
    bool withRowids = true;
    qint64 read = 0;
    const auto each = [&](const RowCursor& row) {
        if (resolved != row.columnTable().get()) {
            resolved = row.columnTable().get();
            latitude = resolved->resolve(latitude.name);
            longitude = resolved->resolve(longitude.name);
        }
        const auto number = [&row](RowColumn column) {
            const StorageClass kind = column.index < 0 ? StorageClass::null : row.storageClass(column.index);
            if (kind != StorageClass::integer && kind != StorageClass::real) {
                row.row().real(column); // fails the row as the whole-row read fails it
            }
            return row.number(column.index);
        };
        const LatLng position{number(latitude), number(longitude)};
        ++read;
        fn(row, withRowids ? row.integer(row.columnCount() - 1) : read, position);
    };
    const QString band = AviationQueryIndexes::spatialBandIndex(table);
    if (!band.isEmpty() && db.queryOne(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?"), {band})) {
        // A run of the index's entries per band, each holding the whole row. The bands are
        // numbered by SQLite's own arithmetic, as the index numbers the rows.
        try {
            const std::optional<Row> bands = db.queryOne(QStringLiteral("SELECT %1 AS first_band, %2 AS last_band")
                                                             .arg(AviationQueryIndexes::bandExpression(QStringLiteral("?1")),
                                                                 AviationQueryIndexes::bandExpression(QStringLiteral("?2"))),
                {box.south, box.north});
            const QString sql = QStringLiteral("SELECT *, rowid AS nearby_rowid FROM %1 INDEXED BY %2 WHERE %3 = ? "
                                               "AND longitude BETWEEN ? AND ? AND latitude BETWEEN ? AND ?")
                                    .arg(table, band, AviationQueryIndexes::bandExpression());
            for (qint64 b = bands->integer(QStringLiteral("first_band")); b <= bands->integer(QStringLiteral("last_band")); ++b) {
                db.forEachRow(sql, {static_cast<long long>(b), box.west, box.east, box.south, box.north}, each);
            }
            return;
        } catch (const DatabaseError&) {
            // Dropped by another connection since: the tree or the plain query answers.
            if (read > 0) {
                throw;
            }
        }
    }
    const QString tree = AviationQueryIndexes::spatialTreeTable(table);
    if (!tree.isEmpty() && db.hasTable(tree)) {
        // In the tree's order: sorting whole rows by rowid in SQL costs more than reading them.
        try {
            db.forEachRow(QStringLiteral("SELECT t.*, r.id AS nearby_rowid FROM %2 AS r CROSS JOIN %1 AS t ON t.rowid = r.id "
                                         "WHERE r.min_lat <= ? AND r.max_lat >= ? AND r.min_lon <= ? AND r.max_lon >= ? "
                                         "AND t.latitude BETWEEN ? AND ? AND t.longitude BETWEEN ? AND ?")
                              .arg(table, tree),
                treeParams(box), each);
            return;
        } catch (const DatabaseError&) {
            // A tree dropped by another connection fails before the first row.
            if (read > 0 || db.hasTable(tree)) {
                throw;
            }
        }
    }
    try {
        db.forEachRow(
            QStringLiteral("SELECT *, rowid AS nearby_rowid FROM %1 WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?").arg(table),
            betweenParams(box), each);
        return;
    } catch (const DatabaseError&) {
        if (read > 0) {
            throw;
        }
    }
    // A table without rowids: numbered in the order read, as its scan gives them.
    withRowids = false;
    db.forEachRow(QStringLiteral("SELECT * FROM %1 WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?").arg(table),
        betweenParams(box), each);
}

std::vector<Row> NearbySearch::rowsInBounds(Database& db, const QString& table, const LatLngBounds& box, const QString& extraCondition)
{
    return selectInBounds(db, table, box, extraCondition);
}

std::vector<Row> NearbySearch::selectInBounds(Database& db, const QString& table, const LatLngBounds& box, const QString& extraCondition)
{
    const QString extra = extraCondition.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(extraCondition);
    const QString tree = AviationQueryIndexes::spatialTreeTable(table);
    if (!tree.isEmpty() && db.hasTable(tree)) {
        // The tree keeps positions as 32-bit floats rounded outward, so it may offer a row just
        // outside the box: the exact test on the row's own columns decides, as without the tree.
        // Rowid order keeps the answer's order independent of the tree's shape. A tree another
        // connection dropped since this one last looked leaves the plain query to answer.
        try {
            return db.query(QStringLiteral("SELECT t.* FROM %2 AS r CROSS JOIN %1 AS t ON t.rowid = r.id "
                                           "WHERE r.min_lat <= ? AND r.max_lat >= ? AND r.min_lon <= ? AND r.max_lon >= ? "
                                           "AND t.latitude BETWEEN ? AND ? AND t.longitude BETWEEN ? AND ?%3 ORDER BY r.id")
                                .arg(table, tree, extra),
                treeParams(box));
        } catch (const DatabaseError&) {
            if (db.hasTable(tree)) {
                throw;
            }
        }
    }
    return db.query(QStringLiteral("SELECT * FROM %1 WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?%2").arg(table, extra),
        betweenParams(box));
}

std::optional<std::vector<NearbySearch::Place>> NearbySearch::positionsInBounds(Database& db, const QString& table, const LatLngBounds& box)
{
    try {
        return readPlaces(db,
            QStringLiteral("SELECT rowid, latitude, longitude FROM %1 WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?")
                .arg(table),
            betweenParams(box));
    } catch (const DatabaseError&) {
        // No rowids: the caller reads the box's rows whole.
        return std::nullopt;
    }
}

void NearbySearch::keepNearest(std::vector<Place>& places, double radiusNm, std::optional<int> limit)
{
    std::erase_if(places, [radiusNm](const Place& place) { return !(place.nm <= radiusNm); });
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        if (a.nm != b.nm) {
            return a.nm < b.nm;
        }
        if (a.position.latitude != b.position.latitude) {
            return a.position.latitude < b.position.latitude;
        }
        return a.position.longitude < b.position.longitude;
    });
    places.resize(keptCount(places.size(), limit));
}

void NearbySearch::readWholeRows(Database& db, const QString& table, const std::vector<Place>& places,
    const std::function<void(std::size_t, const RowCursor&)>& read)
{
    // (rowid, place in the answer), by rowid, to place each row read.
    std::vector<std::pair<qint64, std::size_t>> wanted;
    wanted.reserve(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        wanted.emplace_back(places[i].rowid, i);
    }
    std::sort(wanted.begin(), wanted.end());
    std::vector<qint64> rowids;
    rowids.reserve(wanted.size());
    for (const auto& [rowid, place] : wanted) {
        rowids.push_back(rowid);
    }
    forEachRowById(db, table, QStringLiteral("*"), rowids, [&](std::size_t i, const RowCursor& row) { read(wanted[i].second, row); });
}

void NearbySearch::forEachRowById(Database& db, const QString& table, const QString& columns, const std::vector<qint64>& rowids,
    const std::function<void(std::size_t, const RowCursor&)>& read)
{
    // A few fixed statement sizes, the unused marks null (which matches no rowid), so that the
    // connection keeps five statements prepared whatever the number of rows; SQLite sorts every
    // mark of the list, the unused ones too.
    constexpr std::size_t kBatchSizes[] = {8, 16, 32, 64, 128};
    for (std::size_t from = 0; from < rowids.size();) {
        const std::size_t remaining = rowids.size() - from;
        std::size_t marks = kBatchSizes[std::size(kBatchSizes) - 1];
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
            params.emplace_back(static_cast<long long>(rowids[from + i]));
        }
        params.resize(marks);
        QStringList list;
        list.fill(QStringLiteral("?"), static_cast<qsizetype>(marks));
        const auto begin = rowids.begin() + static_cast<std::ptrdiff_t>(from);
        const auto end = rowids.begin() + static_cast<std::ptrdiff_t>(from + take);
        db.forEachRow(
            QStringLiteral("SELECT %2, rowid AS nearby_rowid FROM %1 WHERE rowid IN (%3)").arg(table, columns, list.join(QLatin1Char(','))),
            params, [&](const RowCursor& row) {
                const qint64 rowid = row.integer(row.columnCount() - 1);
                const auto at = std::lower_bound(begin, end, rowid);
                if (at != end && *at == rowid) {
                    read(static_cast<std::size_t>(at - rowids.begin()), row);
                }
            });
        from += take;
    }
}

std::optional<LatLng> NearbySearch::PositionReader::operator()(const RowCursor& row)
{
    if (m_resolved != row.columnTable().get()) {
        m_resolved = row.columnTable().get();
        m_latitude = m_resolved->resolve(QLatin1StringView("latitude"));
        m_longitude = m_resolved->resolve(QLatin1StringView("longitude"));
    }
    const auto isNumber = [&row](RowColumn column) {
        const StorageClass kind = column.index < 0 ? StorageClass::null : row.storageClass(column.index);
        return kind == StorageClass::integer || kind == StorageClass::real;
    };
    if (!isNumber(m_latitude) || !isNumber(m_longitude)) {
        return std::nullopt;
    }
    return LatLng{row.number(m_latitude.index), row.number(m_longitude.index)};
}

std::optional<LatLng> NearbySearch::BoxTest::operator()(const RowCursor& row)
{
    const std::optional<LatLng> position = m_position(row);
    if (!position || !(position->latitude >= m_box.south && position->latitude <= m_box.north) ||
        !(position->longitude >= m_box.west && position->longitude <= m_box.east)) {
        return std::nullopt;
    }
    return position;
}

std::optional<std::vector<qint64>> NearbySearch::treeCandidates(
    Database& db, const QString& table, const LatLngBounds& box, LatLng centre, double radiusNm)
{
    const QString tree = AviationQueryIndexes::spatialTreeTable(table);
    if (tree.isEmpty() || !db.hasTable(tree)) {
        return std::nullopt;
    }
    // The tree keeps each position as a 32-bit box rounded outward, so the exact position lies
    // inside it. Any point of the box is within its half height and half width (in radians,
    // times the most metres a radian spans) of the box's middle; the chord is never longer
    // than the geodesic, which the whole metre rounds down by at most half a metre. A row is
    // left out only when even that shortest reading is beyond R by a metre's slack more.
    constexpr double kDegToRad = std::numbers::pi / 180.0;
    const double beyondMeters = radiusNm * 1852.0 + 1.0;
    const Geodesy::SurfacePoint from = Geodesy::surfacePoint(centre);
    std::vector<qint64> rowids;
    try {
        db.forEachRow(QStringLiteral("SELECT id, min_lat, max_lat, min_lon, max_lon FROM %1 "
                                     "WHERE min_lat <= ? AND max_lat >= ? AND min_lon <= ? AND max_lon >= ?")
                          .arg(tree),
            {box.north, box.south, box.east, box.west}, [&](const RowCursor& entry) {
                const double minLat = entry.number(1);
                const double maxLat = entry.number(2);
                const double minLon = entry.number(3);
                const double maxLon = entry.number(4);
                const LatLng middle{(minLat + maxLat) / 2.0, (minLon + maxLon) / 2.0};
                const double spread = ((maxLat - minLat) + (maxLon - minLon)) / 2.0 * kDegToRad * Geodesy::kMostMetersPerRadian;
                const double shortest = Geodesy::surfacePoint(middle).chordMeters(from) - spread - 0.5;
                if (!(shortest > beyondMeters)) {
                    rowids.push_back(entry.integer(0));
                }
            });
    } catch (const DatabaseError&) {
        // Dropped by another connection since this one last looked: the plain query answers.
        if (db.hasTable(tree)) {
            throw;
        }
        return std::nullopt;
    }
    std::sort(rowids.begin(), rowids.end());
    return rowids;
}

std::vector<NearbySearch::Place> NearbySearch::positionsOf(
    Database& db, const QString& table, const std::vector<qint64>& rowids, const LatLngBounds& box)
{
    std::vector<Place> places;
    places.reserve(rowids.size());
    BoxTest inBox{box};
    forEachRowById(db, table, QStringLiteral("latitude, longitude"), rowids, [&](std::size_t i, const RowCursor& row) {
        if (const std::optional<LatLng> position = inBox(row)) {
            places.push_back({rowids[i], *position, 0.0, 0});
        }
    });
    return places;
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
