#pragma once

#include <QString>

namespace qm {

class Database;

// Indexes the queries of the data sources rely on to stay fast on a downloaded file, whose schema
// is set by the data host and may lack them. Each is made only when its table and columns exist,
// under a name of its own and IF NOT EXISTS; a file that cannot take them (read-only, full disk)
// is still used, only slower.
class AviationQueryIndexes {
public:
    // Makes the missing indexes and the obstacle tree in one transaction; failures are logged.
    static void ensure(Database& db);

    // The R*Tree kept beside a downloaded `obstacles` table (columns id = the obstacle's rowid,
    // min_lat, max_lat, min_lon, max_lon, min_agl, max_agl); absent when the file has no
    // obstacles or could not take it.
    static const QString& obstacleRtreeTable();

    // The R*Trees over the positions of airports, navaids and fixes (columns id = the row's
    // rowid, min_lat, max_lat, min_lon, max_lon, and the exact latitude and longitude beside
    // them), kept up to date by triggers on their table; a tree without the exact positions is
    // made again.
    // The name of `table`'s tree, or empty for a table that has none.
    static QString spatialTreeTable(const QString& table);
    // Makes the missing trees of tables that hold rows, each in a transaction of its own, filled
    // from its table, and remakes one that no longer holds every row; then the table's band
    // index where it has one. Failures are logged and leave the table to the plain queries.
    // Long on a large file: run it on a worker.
    static void ensureSpatialTrees(Database& db);

    // The index over `table`'s rows by latitude band (bandExpression()), then longitude, holding
    // every column a box query reads, or empty for a table that has none: a box is read as a few
    // runs of neighbouring entries, without looking the rows up. Made beside the table's tree.
    static QString spatialBandIndex(const QString& table);
    // The latitude band a row is indexed under: a quarter degree each, numbered from 1000 at the
    // equator; SQL on the row's latitude, or on a bound parameter in its place.
    static QString bandExpression(const QString& latitude = QStringLiteral("latitude"));

private:
    static void ensureBandIndex(Database& db, const QString& table);
    static void ensureEachIndex(Database& db);
    static void ensureObstacleRtree(Database& db);
    static bool spatialTreeUsable(Database& db, const QString& table);
    static bool spatialTreeComplete(Database& db, const QString& table);
    static void makeSpatialTree(Database& db, const QString& table);
};

} // namespace qm
