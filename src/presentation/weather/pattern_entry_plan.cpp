/*
 * Turns an arrival bearing and a runway heading into a polyline, with an optional arc, that joins
 * the traffic pattern in a drawing of the given size. planPatternEntry first expresses the bearing
 * relative to the runway, then tests the straight-in, pattern-side and crossing cases in that
 * order. Outer ends of the path come from raycastToEdge, so they lie on the border of the drawing.
 * Screen axes apply, with y growing downwards; left traffic mirrors right traffic through the sign
 * s.
 */
#include "presentation/weather/pattern_entry_plan.h"

#include <cmath>
#include <limits>

namespace qm {

QPointF raycastToEdge(QPointF p, QPointF d, double a, double b)
{
    double best = std::numeric_limits<double>::infinity();
    // A component this small would make the quotient below explode, so sides nearly parallel to
    // the ray are skipped.
    if (std::abs(d.x()) > 0.001) {
        for (double side : {-a, a}) {
            const double k = (side - p.x()) / d.x();
            // Only hits ahead of p count, and the nearest wins; the extra pixel keeps a hit on a
            // corner from being lost to rounding.
            if (k > 0 && std::abs(p.y() + k * d.y()) <= b + 1 && k < best) {
                best = k;
            }
        }
    }
    if (std::abs(d.y()) > 0.001) {
        for (double side : {-b, b}) {
            const double k = (side - p.y()) / d.y();
            if (k > 0 && std::abs(p.x() + k * d.x()) <= a + 1 && k < best) {
                best = k;
            }
        }
    }
    // No side was hit, for instance with a zero direction, so a finite point is still returned.
    if (!std::isfinite(best)) {
        return p + d * b;
    }
    return p + d * best;
}

PatternEntryPlan planPatternEntry(std::optional<double> approachBearing, bool rightTraffic, QSizeF size, double recommendedHeading)
{
    const double w = size.width();
    const double hh = size.height();
    const double h = 0.55 * hh / 2;
    const double s = rightTraffic ? 1.0 : -1.0;
    const double dd = 0.25 * w;
    const double a = w / 2;
    const double b = hh / 2;
    const QPointF threshold(0, h);
    const QPointF baseTurn(s * dd, 0.8 * h);
    const QPointF mid(s * dd, 0.1 * h);
    const QPointF runwayMid(0, 0.1 * h);

    PatternEntryPlan plan;
    std::optional<double> rho;
    QPointF u;
    if (approachBearing) {
        // The second fmod brings negative differences into 0 to 360: bearing 10 with heading 360
        // gives -350, then 10.
        rho = std::fmod(std::fmod(*approachBearing - recommendedHeading, 360.0) + 360.0, 360.0);
        const double r = *rho * M_PI / 180.0;
        // u points back to where the aircraft comes from: relative bearing 0 gives (0, 1), the
        // bottom of the drawing.
        u = QPointF(-std::sin(r), std::cos(r));
    }
    if (rho && (*rho < 20 || *rho > 340)) {
        plan.kind = PatternEntryKind::straightIn;
        plan.points = {raycastToEdge(threshold, u, a, b), threshold};
        return plan;
    }
    // The sine is negative for right traffic when the aircraft comes from the right, the side of
    // its downwind leg. Arrivals within 20 degrees of the reverse course go to the crossing
    // instead.
    if (rho && std::abs(*rho - 180) > 20 && s * std::sin(*rho * M_PI / 180.0) < 0) {
        const QPointF e(s * 0.7071067811865476, -0.7071067811865476);
        const QPointF q = raycastToEdge(mid, e, a, b);
        // The entry course is 225 degrees for right traffic and 135 for left; the next line takes
        // the shorter way round the circle.
        double delta = std::abs(*rho - (180 + 45 * s));
        delta = std::min(delta, 360 - delta);
        if (delta <= 30) {
            plan.kind = PatternEntryKind::fortyFive;
            plan.points = {q, mid};
            return plan;
        }
        plan.kind = PatternEntryKind::fortyFiveDogleg;
        const QPointF qm = q - mid;
        // Capping at 80 percent of the distance to the edge keeps the dogleg's start inside the
        // drawing.
        const double o = std::min(0.25 * w * 1.0606601717798214, 0.8 * std::hypot(qm.x(), qm.y()));
        const QPointF start = mid + e * o;
        const QPointF arrival = raycastToEdge(mid, u, a, b);
        plan.points.push_back(arrival);
        // When the arrival lies further out than the start, the path leaves the arrival line at
        // the start's x. The sine cannot be zero here, as courses near 0 and 180 were excluded
        // above.
        if (s * arrival.x() > s * start.x() + 0.001) {
            const double r = *rho * M_PI / 180.0;
            plan.points.emplace_back(start.x(), arrival.y() - std::cos(r) * (start.x() - arrival.x()) / std::sin(r));
        }
        plan.points.push_back(start);
        plan.points.push_back(mid);
        return plan;
    }
    plan.kind = PatternEntryKind::midfieldCrossing;
    const double radius = 0.35 * 0.25 * w;
    const QPointF t0 = rho ? raycastToEdge(runwayMid, u, a, b) : QPointF(-s * w / 2, 0.1 * h);
    const QPointF g(1.35 * s * dd, 0.1 * h);
    const QPointF k(1.35 * s * dd, 0.1 * h - radius);
    plan.points = {t0, runwayMid, g};
    // The arc starts at g, directly below its centre, and sweeps 270 degrees to the side facing
    // the runway. With w = 400 the centre is at x = 140 - 5 = 135 and the radius is 35, so it ends
    // at x = 100, the downwind leg.
    plan.arc = PatternEntryArc{k, radius, M_PI / 2, -s * 3 * M_PI / 2};
    plan.afterArc = {QPointF(s * dd, 0.1 * h - radius), baseTurn};
    // Half the sweep from the start angle puts the chevron in the middle of the arc; its angle
    // follows the tangent in the direction of travel.
    const double tau = -s * 3 * M_PI / 4 + M_PI / 2;
    plan.chevronPoint = k + QPointF(std::cos(tau), std::sin(tau)) * radius;
    plan.chevronAngle = rightTraffic ? std::atan2(-std::cos(tau), std::sin(tau)) : std::atan2(std::cos(tau), -std::sin(tau));
    return plan;
}

} // namespace qm
