#include "data/aviation/nearby_search.h"

#include <cmath>
#include <numbers>

namespace qm {

SearchBox SearchBox::around(LatLng centre, double radiusNm)
{
    const double halfHeight = radiusNm / 60.0;
    const double halfWidth = radiusNm / (60.0 * std::cos(centre.latitude * std::numbers::pi / 180.0));
    return {centre.latitude - halfHeight, centre.latitude + halfHeight, centre.longitude - halfWidth,
        centre.longitude + halfWidth};
}

std::vector<Row> NearbySearch::rowsInBox(Database& db, const QString& table, LatLng centre, double radiusNm)
{
    return db.query(
        QStringLiteral("SELECT * FROM %1 WHERE latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ?").arg(table),
        SearchBox::around(centre, radiusNm).params());
}

} // namespace qm
