#pragma once

#include "core/utils/lat_lng.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace qm {

// A latitude and longitude box in degrees. When it crosses the date line, east is greater than
// 180 (west stays in -180..180), so east - west is always the span.
struct LatLngBounds {
    double south = 0.0;
    double west = 0.0;
    double north = 0.0;
    double east = 0.0;

    // The smallest box around the points, taking each step between neighbours the short way
    // round, so a route across the date line gives a narrow box.
    static LatLngBounds fromPoints(const std::vector<LatLng>& points)
    {
        LatLngBounds b;
        if (points.empty()) {
            return b;
        }
        b.south = b.north = points.front().latitude;
        double lon = points.front().longitude;
        b.west = b.east = lon;
        for (std::size_t i = 1; i < points.size(); ++i) {
            double next = points[i].longitude;
            while (next - lon > 180.0) next -= 360.0;
            while (next - lon < -180.0) next += 360.0;
            lon = next;
            b.south = std::min(b.south, points[i].latitude);
            b.north = std::max(b.north, points[i].latitude);
            b.west = std::min(b.west, lon);
            b.east = std::max(b.east, lon);
        }
        while (b.west < -180.0) {
            b.west += 360.0;
            b.east += 360.0;
        }
        while (b.west >= 180.0) {
            b.west -= 360.0;
            b.east -= 360.0;
        }
        return b;
    }

    // The box radiusNm either way of a centre: a degree of latitude is 60 nm, a degree of longitude
    // 60 nm times the cosine of the latitude. Not clamped at the poles nor wrapped at the
    // antimeridian, so west may lie below -180 and east above 180.
    static LatLngBounds around(LatLng centre, double radiusNm)
    {
        const double halfHeight = radiusNm / 60.0;
        const double halfWidth = radiusNm / (60.0 * std::cos(centre.latitude * std::numbers::pi / 180.0));
        return {centre.latitude - halfHeight, centre.longitude - halfWidth, centre.latitude + halfHeight,
            centre.longitude + halfWidth};
    }

    LatLng center() const { return {(south + north) / 2.0, (west + east) / 2.0}; }
    bool operator==(const LatLngBounds&) const = default;
};

} // namespace qm
