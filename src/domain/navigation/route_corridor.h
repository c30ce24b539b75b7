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
    // Tests the box only (edges included), not the distance from the route line.
    bool containsPoint(LatLng position) const;
    // The mean of the points; (0, 0) for none.
    LatLng midpoint() const;

private:
    std::vector<LatLng> m_points;
    double m_widthNm;
};

} // namespace qm
