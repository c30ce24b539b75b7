/*
 * Turns a route profile into painter calls, back to front: the filled terrain, its red stretches,
 * the clearance floor, the planned line and then the obstacles. The drawing rests on one altitude
 * range, computed first from the cruise altitude, elevations, terrain and obstacles, and on two
 * small mappings from distance and altitude to widget coordinates. The chart widget asks for the
 * same range again to place its altitude label, so label and line agree only while both use it.
 */
#include "presentation/route/route_profile_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>

namespace qm {
namespace {

QColor profileWithAlpha(QRgb colour, double alpha)
{
    QColor c = QColor::fromRgba(colour);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

} // namespace

// With a cruise altitude of 5000 ft, nothing higher and nothing below 0, the limits start as 5000
// and 0, and the top becomes 5000 + 600 + 100 = 5700.
RouteProfilePainter::Range RouteProfilePainter::verticalRange(const RouteProfile& profile)
{
    double top = profile.cruiseAltitudeFt;
    double bottom = std::min({0.0, static_cast<double>(profile.departureElevationFt), static_cast<double>(profile.arrivalElevationFt)});
    for (const ProfileObstacle& obstacle : profile.obstacles) {
        top = std::max(top, static_cast<double>(obstacle.amslHeightFt));
    }
    for (const TerrainProfileSample& sample : profile.samples) {
        top = std::max(top, static_cast<double>(sample.elevationFt));
        bottom = std::min(bottom, static_cast<double>(sample.elevationFt));
    }
    // The right side is computed from the top before it is raised. The fixed 100 ft keeps the span
    // above zero on a flat profile, where the share of the span adds nothing, and paint divides by
    // that span.
    top += (top - bottom) * 0.12 + 100.0;
    return {top, bottom};
}

void RouteProfilePainter::paint(QPainter& painter, const QSizeF& size, const RouteProfile& profile)
{
    const double total = profile.totalDistanceNm;
    // The negated test also turns away a NaN length, which a plain "<= 0" would let through to the
    // division in x.
    if (!(total > 0)) {
        return;
    }
    const Range range = verticalRange(profile);
    const double w = size.width();
    const double h = size.height();
    const double span = range.top - range.bottom;
    const auto x = [&](double distance) { return w * distance / total; };
    // Screen y grows downwards, hence the subtraction from h. In a range of 0 to 5700 ft on a
    // height of 170, 5000 ft lands at 170 - 149.1 = 20.9.
    const auto y = [&](double altitude) { return h - (altitude - range.bottom) / span * h; };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // The terrain: a filled shape down to the bottom edge, then its conflicting stretches in red.
    const std::vector<TerrainProfileSample>& samples = profile.samples;
    if (samples.size() >= 2) {
        QPolygonF ground;
        ground.reserve(static_cast<qsizetype>(samples.size()) + 2);
        // The shape starts and ends on the bottom edge under the outer samples, which gives it
        // upright sides; these two corners are the + 2 in the reserve.
        ground << QPointF(x(samples.front().distanceNm), h);
        for (const TerrainProfileSample& s : samples) {
            ground << QPointF(x(s.distanceNm), y(s.elevationFt));
        }
        ground << QPointF(x(samples.back().distanceNm), h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(profileWithAlpha(terrainSlate, 0.55));
        painter.drawPolygon(ground);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(conflictRed), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
            // A segment is red only when both its ends conflict, so a stretch begins and ends at
            // conflicting samples.
            if (samples[i].conflict && samples[i + 1].conflict) {
                painter.drawLine(QPointF(x(samples[i].distanceNm), y(samples[i].elevationFt)),
                                 QPointF(x(samples[i + 1].distanceNm), y(samples[i + 1].elevationFt)));
            }
        }
    }

    // The clearance floor and the planned line, each through 61 evenly spaced points.
    const auto sampledLine = [&](double offsetFt, const QPen& pen) {
        QPolygonF line;
        line.reserve(61);
        // Sixty steps need 61 points to include both ends; on a 120 NM route they lie 2 NM apart.
        for (int i = 0; i <= 60; ++i) {
            const double distance = total * i / 60.0;
            line << QPointF(x(distance), y(profile.plannedAltitudeAt(distance) - offsetFt));
        }
        painter.setPen(pen);
        painter.drawPolyline(line);
    };
    // The floor is the planned line lowered by the clearance. It goes first so that the planned
    // line covers it where the two meet.
    sampledLine(profile.clearanceFt, QPen(profileWithAlpha(floorAmber, 0.8), 1.2));
    sampledLine(0, QPen(QColor::fromRgba(plannedMagenta), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // The obstacles, in list order: a stem and a dot at the top.
    for (const ProfileObstacle& obstacle : profile.obstacles) {
        const QPointF topPoint(x(obstacle.alongTrackNm), y(obstacle.amslHeightFt));
        if (obstacle.conflict) {
            painter.setPen(QPen(QColor::fromRgba(conflictRed), 2.4));
            painter.drawLine(QPointF(topPoint.x(), h), topPoint);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(conflictRed));
            painter.drawEllipse(topPoint, 3.2, 3.2);
        } else {
            painter.setPen(QPen(QColor::fromRgba(obstacleGrey), 1.4));
            painter.drawLine(QPointF(topPoint.x(), h), topPoint);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(obstacleDot));
            painter.drawEllipse(topPoint, 2.2, 2.2);
        }
        painter.setBrush(Qt::NoBrush);
    }
    painter.restore();
}

} // namespace qm
