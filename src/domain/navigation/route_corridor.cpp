#include "domain/navigation/route_corridor.h"

#include "domain/navigation/navigation_calculations.h"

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

namespace {

// The leg is traced at this spacing at most: the foot of any point abeam the leg then lies within
// half a step of a traced point, whatever the great circle's bow between its ends.
constexpr double kCorridorTraceStepNm = 2.0;

// The point a fraction of the way along the great circle from a to b (angle = their central
// angle, radians, above 0).
LatLng corridorSlerp(LatLng a, LatLng b, double angle, double fraction)
{
    constexpr double toRad = std::numbers::pi / 180.0;
    const double la1 = a.latitude * toRad;
    const double lo1 = a.longitude * toRad;
    const double la2 = b.latitude * toRad;
    const double lo2 = b.longitude * toRad;
    const double wa = std::sin((1.0 - fraction) * angle) / std::sin(angle);
    const double wb = std::sin(fraction * angle) / std::sin(angle);
    const double x = wa * std::cos(la1) * std::cos(lo1) + wb * std::cos(la2) * std::cos(lo2);
    const double y = wa * std::cos(la1) * std::sin(lo1) + wb * std::cos(la2) * std::sin(lo2);
    const double z = wa * std::sin(la1) + wb * std::sin(la2);
    return {std::atan2(z, std::hypot(x, y)) / toRad, std::atan2(y, x) / toRad};
}

} // namespace

std::vector<LatLngBounds> RouteCorridor::legBoxes() const
{
    std::vector<LatLngBounds> boxes;
    if (m_points.size() < 2) {
        return boxes;
    }
    boxes.reserve(m_points.size() - 1);
    constexpr double toRad = std::numbers::pi / 180.0;
    const double width = std::max(m_widthNm, 0.0);
    std::vector<LatLng> trace;
    for (std::size_t i = 0; i + 1 < m_points.size(); ++i) {
        const LatLng a = m_points[i];
        const LatLng b = m_points[i + 1];
        const double lengthNm = NavigationCalculations::calculateDistanceNm(a, b);
        const double angle = lengthNm / NavigationCalculations::earthRadiusNm;
        // Nearly antipodal ends have no single great circle: the box then takes the whole globe.
        const bool traceable = std::isfinite(angle) && angle < std::numbers::pi - 1e-6;
        const int steps = traceable && angle > 1e-12 ? std::max(1, static_cast<int>(std::ceil(lengthNm / kCorridorTraceStepNm))) : 1;
        trace.clear();
        trace.push_back(a);
        for (int k = 1; k < steps; ++k) {
            trace.push_back(corridorSlerp(a, b, angle, static_cast<double>(k) / steps));
        }
        trace.push_back(b);
        LatLngBounds box = LatLngBounds::fromPoints(trace);
        if (!traceable) {
            boxes.push_back({-90.0, -180.0, 90.0, 180.0});
            continue;
        }
        // Every point within the width of the path lies within the width and half a step of a
        // traced point. A degree of latitude is a little over 60 NM, so /60 errs wide.
        const double reachNm = width + (steps > 1 ? lengthNm / steps / 2.0 : 0.0) + 1e-6;
        box.south = std::max(-90.0, box.south - reachNm / 60.0);
        box.north = std::min(90.0, box.north + reachNm / 60.0);
        // The widest longitude reach of a circle of that radius is at the most poleward latitude.
        const double cosPoleward = std::cos(std::max(std::abs(box.south), std::abs(box.north)) * toRad);
        const double sinReach = std::sin(std::min(reachNm / NavigationCalculations::earthRadiusNm, std::numbers::pi / 2.0));
        const double lonMargin = sinReach >= cosPoleward ? 360.0 : std::asin(sinReach / cosPoleward) / toRad;
        if (box.east - box.west + 2.0 * lonMargin >= 360.0) {
            box.west = -180.0;
            box.east = 180.0;
        } else {
            box.west -= lonMargin;
            box.east += lonMargin;
            if (box.west < -180.0) {
                box.west += 360.0;
                box.east += 360.0;
            }
        }
        boxes.push_back(box);
    }
    return boxes;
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
