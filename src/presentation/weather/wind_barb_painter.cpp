/*
 * Works out where the feathers of a wind barb sit, then strokes them onto a staff that starts at
 * the centre of a box. The layout step is static and does no drawing. The paint step runs it first
 * and reads the optional direction only after the calm case has returned, so a missing direction
 * is not dereferenced.
 */
#include "presentation/weather/wind_barb_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qm {

WindBarbPainter::Feathers WindBarbPainter::feathers(std::optional<int> directionDegrees, int speedKt)
{
    Feathers out;
    if (!directionDegrees || speedKt == 0) {
        out.calm = true;
        return out;
    }
    // Positions in hundredths of the staff, so 0.2 compares as 0.2 after the steps.
    int f = 85;
    // 65 kt gives a pennant at 0.85, a barb at 0.70 and the half barb at 0.60. The lower limits on
    // f keep feathers away from the centre, so at most four pennants fit.
    int remaining = speedKt;
    while (remaining >= 50 && f > 30) {
        out.pennants.push_back(f / 100.0);
        remaining -= 50;
        f -= 15;
    }
    while (remaining >= 10 && f > 20) {
        out.barbs.push_back(f / 100.0);
        remaining -= 10;
        f -= 10;
    }
    if (remaining >= 5 && f > 20) {
        out.halfBarb = f / 100.0;
    }
    return out;
}

void WindBarbPainter::paint(QPainter& painter, const QRectF& box) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = box.width();
    const QPointF c = box.center();
    QPen pen(m_color, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const Feathers plan = feathers(m_direction, m_speed);
    if (plan.calm) {
        painter.drawEllipse(c, w / 4, w / 4);
        painter.restore();
        return;
    }
    // Screen y grows downward, so taking off 90 degrees makes 0 point up and 90 point right.
    const double a = (*m_direction - 90) * M_PI / 180.0;
    const double length = w / 2 - 2;
    const QPointF tip = c + QPointF(std::cos(a), std::sin(a)) * length;
    painter.drawLine(c, tip);
    const auto at = [&](double f) { return c + (tip - c) * f; };
    const double lean = a + 60 * M_PI / 180.0;
    const QPointF feather = QPointF(std::cos(lean), std::sin(lean)) * (0.4 * length);
    for (double f : plan.pennants) {
        QPainterPath flag;
        flag.moveTo(at(f));
        flag.lineTo(at(f) + feather);
        // The flag's base spans 0.12 of the staff while pennants step by 0.15, which leaves a gap
        // between neighbours.
        flag.lineTo(at(f - 0.12));
        flag.closeSubpath();
        painter.fillPath(flag, m_color);
    }
    for (double f : plan.barbs) {
        painter.drawLine(at(f), at(f) + feather);
    }
    if (plan.halfBarb) {
        painter.drawLine(at(*plan.halfBarb), at(*plan.halfBarb) + feather / 2);
    }
    painter.restore();
}

} // namespace qm
