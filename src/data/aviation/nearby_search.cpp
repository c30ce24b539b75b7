#include "data/aviation/nearby_search.h"

namespace qm {

std::vector<Row> NearbySearch::rowsInBox(Database& db, const QString& table, LatLng centre, double radiusNm)
{
    return db.query(
        QStringLiteral("SELECT * FROM %1 WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?").arg(table),
        betweenParams(LatLngBounds::around(centre, radiusNm)));
}

} // namespace qm
