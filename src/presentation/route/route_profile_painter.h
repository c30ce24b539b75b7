#pragma once

#include "domain/terrain/route_profile.h"

#include <QColor>
#include <QSizeF>

class QPainter;

namespace qm {

// Draws a route's vertical profile into a rectangle: the terrain under the route (slate, its
// stretches within the clearance in red), the clearance floor 1000 ft below the planned line
// (amber), the planned climb-cruise-descent line (magenta) and each obstacle as a stem from the
// bottom edge to its top (red when in conflict). Distance runs left to right over the whole width.
class RouteProfilePainter {
public:
    static constexpr QRgb terrainSlate = 0xFF334155;
    static constexpr QRgb conflictRed = 0xFFEF4444;
    static constexpr QRgb floorAmber = 0xFFF59E0B;
    static constexpr QRgb plannedMagenta = 0xFFD946EF;
    static constexpr QRgb obstacleGrey = 0xFF94A3B8;
    static constexpr QRgb obstacleDot = 0xFFCBD5E1;

    // The altitudes at the top and bottom edges, feet: the top is the highest of the cruise
    // altitude, obstacle tops and terrain, raised by 12 % of the span plus 100 ft; the bottom the
    // lowest of 0, the terrain and both field elevations.
    struct Range {
        double top = 0;
        double bottom = 0;
    };
    static Range verticalRange(const RouteProfile& profile);

    // Nothing for a profile without length.
    static void paint(QPainter& painter, const QSizeF& size, const RouteProfile& profile);
};

} // namespace qm
