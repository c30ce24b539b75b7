#pragma once

#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace qm {

// How the suggested path joins the traffic pattern.
enum class PatternEntryKind { straightIn, fortyFive, fortyFiveDogleg, midfieldCrossing };

// A turn of the entry path: centre and radius in pixels, angles in radians (clockwise on screen).
struct PatternEntryArc {
    QPointF centre;
    double radius = 0;
    double startAngle = 0;
    double sweepAngle = 0;
};

// The entry path in the runway frame: origin at the drawing's centre, landing direction up,
// the recommended end's threshold at (0, h).
struct PatternEntryPlan {
    PatternEntryKind kind = PatternEntryKind::midfieldCrossing;
    std::vector<QPointF> points;
    std::optional<PatternEntryArc> arc;
    std::vector<QPointF> afterArc;
    std::optional<QPointF> chevronPoint;
    double chevronAngle = 0;
};

// The way into the pattern for an aircraft arriving on the bearing (degrees true, or none) to
// a runway of the recommended heading, right or left traffic, in a drawing of the size:
// straight in within 20 degrees of the landing direction; a 45-degree entry to the middle of
// the downwind leg when arriving from the pattern side (with a dogleg when the arrival is more
// than 30 degrees off the entry course); otherwise a crossing over the runway's middle with a
// 270-degree turn onto the downwind leg.
PatternEntryPlan planPatternEntry(std::optional<double> approachBearing, bool rightTraffic, QSizeF size, double recommendedHeading);

// Where the ray from the point along (dx, dy) leaves the box of half sizes a (across) and b
// (along) centred on the origin.
QPointF raycastToEdge(QPointF start, QPointF direction, double halfWidth, double halfHeight);

} // namespace qm
