/*
 * Derives an airport's tower flag and reference point from its rows, and screens coordinates.
 */
#include "source_records.h"

#include <cmath>

namespace qm::datapack {

bool AirportRecord::hasTower() const
{
    for (const FrequencyRecord& f : frequencies) {
        if (f.kind == FrequencyKind::tower) {
            return true;
        }
    }
    return false;
}

std::optional<GeoPoint> AirportRecord::position() const
{
    double lat = 0;
    double lon = 0;
    int n = 0;
    // A plain mean in which a helipad counts once and a runway twice: ends at latitudes 10 and 20
    // and a helipad at 30 give 20.
    for (const RunwayRecord& r : runways) {
        lat += r.base.position.latitude;
        lon += r.base.position.longitude;
        ++n;
        if (r.reciprocal) {
            lat += r.reciprocal->position.latitude;
            lon += r.reciprocal->position.longitude;
            ++n;
        }
    }
    // Avoids dividing by zero; the result is empty when there is no tower position either.
    if (n == 0) {
        return towerPosition;
    }
    return GeoPoint{lat / n, lon / n};
}

bool plausiblePosition(const GeoPoint& p)
{
    return std::isfinite(p.latitude) && std::isfinite(p.longitude) && std::abs(p.latitude) <= 90.0 &&
        std::abs(p.longitude) <= 180.0 && !(p.latitude == 0.0 && p.longitude == 0.0);
}

} // namespace qm::datapack
