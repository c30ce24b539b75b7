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

private:
    static void ensureEachIndex(Database& db);
    static void ensureObstacleRtree(Database& db);
};

} // namespace qm
