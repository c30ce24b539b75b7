/*
 * Finds the segment nearest the pointer by measuring to the closest point of each one, and holds
 * only the smallest distance against the hit radius.
 */
#include "domain/flight_plan/route_drag_hit_tester.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qm {

std::optional<SegmentHitResult> findNearestSegment(QPointF pointer, const std::vector<QPointF>& points)
{
    constexpr double kHitRadiusPx = 20.0;
    if (points.size() < 2) {
        return std::nullopt;
    }
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const QPointF a = points[i];
        const QPointF d = points[i + 1] - a;
        const double lengthSquared = QPointF::dotProduct(d, d);
        QPointF closest = a;
        // A segment whose ends all but coincide is measured from its first point, which avoids
        // dividing by a length near zero.
        if (lengthSquared >= 1e-10) {
            // The clamp keeps the closest point on the segment. From (0,0) to (100,0), a pointer
            // at (120,5) gives 1.2, cut to 1; the distance to that end is about 20.6, a miss.
            const double t = std::clamp(QPointF::dotProduct(pointer - a, d) / lengthSquared, 0.0, 1.0);
            closest = a + t * d;
        }
        const QPointF offset = pointer - closest;
        const double distance = std::hypot(offset.x(), offset.y());
        // The strict comparison keeps the earlier segment on a tie, and a NaN distance is never
        // taken.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    if (best < 0 || bestDistance > kHitRadiusPx) {
        return std::nullopt;
    }
    return SegmentHitResult{best};
}

} // namespace qm
