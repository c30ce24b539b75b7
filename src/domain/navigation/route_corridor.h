#pragma once

#include "core/utils/lat_lng.h"
#include "core/utils/lat_lng_bounds.h"

#include <vector>

namespace qm {

// A route's points widened by widthNm on every side: the box used to query obstacles along a
// route profile and hazards for a route briefing.
class RouteCorridor {
public:
    RouteCorridor(std::vector<LatLng> points, double widthNm) : m_points(std::move(points)), m_widthNm(widthNm) {}

    const std::vector<LatLng>& points() const { return m_points; }
    double widthNm() const { return m_widthNm; }

    LatLngBounds boundingBox() const;
    // One box per leg that holds every point within widthNm of the leg's great-circle path, so
    // a query along a route with turns reads none of the whole-route box's empty corners. A leg
    // across the date line gives east above 180 (as LatLngBounds says); a box reaching a pole
    // spans every longitude. Fewer than two points give none.
    std::vector<LatLngBounds> legBoxes() const;
    // Tests the box only (edges included), not the distance from the route line.
    bool containsPoint(LatLng position) const;
    // The mean of the points; (0, 0) for none.
    LatLng midpoint() const;

private:
    std::vector<LatLng> m_points;
    double m_widthNm;
};

} // namespace qm
