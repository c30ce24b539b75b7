#include "domain/navigation/route_corridor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {

LatLngBounds RouteCorridor::boundingBox() const
{
    if (m_points.empty()) {
        return {};
    }
    double south = m_points.front().latitude;
    double north = south;
    double west = m_points.front().longitude;
    double east = west;
    for (const LatLng& p : m_points) {
        south = std::min(south, p.latitude);
        north = std::max(north, p.latitude);
        west = std::min(west, p.longitude);
        east = std::max(east, p.longitude);
    }
    const double latMargin = m_widthNm / 60.0;
    const double cosMid = std::cos((south + north) / 2.0 * std::numbers::pi / 180.0);
    // At the poles a degree of longitude has no length: take the whole circle.
    const double lonMargin = std::abs(cosMid) < 1e-10 ? 360.0 : m_widthNm / (cosMid * 60.0);
    return {south - latMargin, west - lonMargin, north + latMargin, east + lonMargin};
}

bool RouteCorridor::containsPoint(LatLng position) const
{
    const LatLngBounds box = boundingBox();
    return position.latitude >= box.south && position.latitude <= box.north && position.longitude >= box.west &&
           position.longitude <= box.east;
}

LatLng RouteCorridor::midpoint() const
{
    if (m_points.empty()) {
        return {};
    }
    double lat = 0;
    double lon = 0;
    for (const LatLng& p : m_points) {
        lat += p.latitude;
        lon += p.longitude;
    }
    const double n = static_cast<double>(m_points.size());
    return {lat / n, lon / n};
}

} // namespace qm
