#pragma once

#include "domain/aviation/waypoint_role.h"

#include <QColor>
#include <QString>

namespace qm {

// The approach colours shared by the briefing's plan view, profile, legend and leg tiles and the
// map's approach layer.
class ApproachColors {
public:
    static constexpr QRgb iaf = 0xFF4ADE80;
    static constexpr QRgb ifFix = 0xFF60A5FA;
    static constexpr QRgb faf = 0xFFFBBF24;
    static constexpr QRgb map = 0xFFF87171; // also every missed-approach line
    static constexpr QRgb stepDown = 0xFFCBD5E1;
    static constexpr QRgb normal = 0xFF64748B;
    static constexpr QRgb panel = 0xFF0F172A;
    static constexpr QRgb plainLabel = 0xFFCBD5E1;

    static QColor roleColor(WaypointRole role);
    // "IAF", "IF", "FAF", "MAP", "SD", and empty for a plain fix.
    static QString shortLabel(WaypointRole role);
    // A fix that gets a halo and a coloured label: neither plain nor step-down.
    static bool isKeyFix(WaypointRole role) { return role != WaypointRole::normal && role != WaypointRole::stepDown; }
    // The colour along the approach for t in [0, 1] (green, cyan, blue, amber).
    static QColor gradientAt(double t);
    // t of segment i of an approach of n points: i / (n − 2), or 0.5 for a single segment.
    static double segmentT(int index, int pointCount);
};

} // namespace qm
