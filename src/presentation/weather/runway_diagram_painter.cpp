/*
 * Paints the arrival picture in pixels with a QPainter borrowed from the caller. paint() clips to
 * the given size and then runs the draw steps in a fixed order, so the runways lie under the
 * traffic pattern and the wind arrow comes last. Runways and pattern are drawn in a frame moved to
 * the centre and turned by a compass heading, while the end labels are placed through rwyDir() and
 * stay unturned. paint() tests the optional inputs, and the pattern and wind steps dereference
 * them on the strength of that test.
 */
#include "presentation/weather/runway_diagram_painter.h"

#include "presentation/weather/pattern_entry_plan.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qm {
namespace {

// setAlphaF() replaces the alpha carried in the top byte of rgb, so the opacity comes from the
// second argument alone: 0xFF475569 with 0.6 ends up 60 % opaque.
QColor rwyColor(QRgb rgb, double alpha = 1.0)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(alpha);
    return c;
}

// Turns a compass heading into a unit vector on a screen whose y grows downward, hence the minus
// on the cosine: 0 gives (0, -1), up, and 90 gives (1, 0), right.
QPointF rwyDir(double headingDegrees)
{
    const double r = headingDegrees * M_PI / 180.0;
    return {std::sin(r), -std::cos(r)};
}

// Fills a triangle pointing along angle, in radians and clockwise on screen. The tip lies 5 px
// ahead of the given point and the two rear corners 5 px behind it, spread by 0.6 rad each way:
// for angle 0 the tip is at (5, 0) and the corners near (-4.1, ±2.8).
void rwyChevron(QPainter& p, QPointF at, double angle, const QColor& color)
{
    QPainterPath path;
    path.moveTo(at + QPointF(std::cos(angle), std::sin(angle)) * 5);
    path.lineTo(at - QPointF(std::cos(angle - 0.6), std::sin(angle - 0.6)) * 5);
    path.lineTo(at - QPointF(std::cos(angle + 0.6), std::sin(angle + 0.6)) * 5);
    path.closeSubpath();
    p.fillPath(path, color);
}

void rwyChevronBetween(QPainter& p, QPointF a, QPointF b, const QColor& color)
{
    rwyChevron(p, (a + b) / 2, std::atan2(b.y() - a.y(), b.x() - a.x()), color);
}

QFont rwyMono(int px, bool bold)
{
    QFont f(QStringLiteral("monospace"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

} // namespace

std::optional<int> RunwayDiagramPainter::headingFromEndId(const QString& endId)
{
    // Letters are dropped wherever they stand, but other characters stay, so "4-L" becomes "4-"
    // and yields no heading. An id without digits fails in toInt() as well.
    QString digits;
    for (QChar c : endId) {
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))) {
            digits += c;
        }
    }
    bool ok = false;
    const int n = digits.toInt(&ok);
    if (!ok || n < 1 || n > 36) {
        return std::nullopt;
    }
    return n * 10;
}

double RunwayDiagramPainter::runwayHeading(const Runway& runway)
{
    if (runway.baseHeading) {
        return *runway.baseHeading;
    }
    // With neither a stored heading nor a usable identifier the result is 0, which draws the strip
    // upright with the base end at the bottom.
    return headingFromEndId(runway.baseEndId.value_or(QString())).value_or(0);
}

void RunwayDiagramPainter::paint(QPainter& painter, QSizeF size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The entry path's box turns with the runway, so a path may reach past the drawing's edge.
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    drawNorthArrow(painter);
    for (const Runway& runway : m_in.runways) {
        drawRunway(painter, size, runway);
    }
    if (m_in.recommendedEnd && m_in.recommendedHeading) {
        drawTrafficPattern(painter, size);
    }
    // Calm wind, a speed of 0, gets neither arrow nor label.
    if (m_in.windDirection && m_in.windSpeed && *m_in.windSpeed > 0) {
        drawWindArrow(painter, size);
    }
    painter.restore();
}

void RunwayDiagramPainter::drawNorthArrow(QPainter& p) const
{
    const QColor c = rwyColor(0xFF94A3B8);
    p.setPen(QPen(c, 1.5));
    p.drawLine(QPointF(20, 27), QPointF(20, 13));
    QPainterPath head;
    head.moveTo(20, 13);
    head.lineTo(16, 19);
    head.lineTo(24, 19);
    head.closeSubpath();
    p.fillPath(head, c);
    p.setFont(rwyMono(10, true));
    p.drawText(QRectF(10, 29, 20, 14), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("N"));
}

void RunwayDiagramPainter::drawRunway(QPainter& p, QSizeF size, const Runway& runway) const
{
    const double theta = runwayHeading(runway);
    const QPointF o(size.width() / 2, size.height() / 2);
    const double length = 0.55 * size.height();
    const double h = length / 2;
    // The test on recommendedEnd comes first because two empty optionals compare equal: without
    // it, a runway lacking an end id would count as selected when nothing is recommended.
    const bool selected = m_in.recommendedEnd &&
                          (runway.baseEndId == m_in.recommendedEnd || runway.recipEndId == m_in.recommendedEnd);
    p.save();
    p.translate(o);
    // After this turn, up in the local frame is the base end's heading, so a landing on that
    // heading starts at the bottom.
    p.rotate(theta);
    QPainterPath strip;
    strip.addRoundedRect(QRectF(-5, -h, 10, length), 2, 2);
    p.fillPath(strip, selected ? rwyColor(0xFF64748B) : rwyColor(0xFF475569, 0.6));
    // Centre line dashes from the reciprocal threshold (up, -h) toward the base threshold (+h).
    p.setPen(QPen(rwyColor(0xFF94A3B8, 0.5), 1));
    // Dashes of 8 px with 6 px gaps, kept 12 px clear of both ends; min() shortens a last dash
    // that would run over. At a height of 220, h is 60.5 and seven dashes start from -48.5 to
    // 35.5.
    for (double start = -h + 12; start < h - 12; start += 14) {
        p.drawLine(QPointF(0, start), QPointF(0, std::min(start + 8, h - 12)));
    }
    if (selected) {
        const bool baseRecommended = runway.baseEndId == m_in.recommendedEnd;
        const double y = baseRecommended ? h : -h;
        p.setPen(QPen(rwyColor(0xFF4ADE80), 3));
        p.drawLine(QPointF(-7, y), QPointF(7, y));
    }
    p.restore();
    // Labels stay upright, beyond each threshold.
    const QPointF dir = rwyDir(theta);
    const auto label = [&](const std::optional<QString>& id, QPointF at) {
        if (!id || id->isEmpty()) {
            return;
        }
        const bool recommended = m_in.recommendedEnd == id;
        p.setFont(rwyMono(13, recommended));
        p.setPen(recommended ? rwyColor(0xFF4ADE80) : rwyColor(0xFFCBD5E1));
        p.drawText(QRectF(at.x() - 20, at.y() - 9, 40, 18), Qt::AlignCenter, *id);
    };
    // The base label goes against the heading: for 90 it lands left of the strip and the
    // reciprocal one right, each 16 px past its threshold.
    label(runway.baseEndId, o - dir * (h + 16));
    label(runway.recipEndId, o + dir * (h + 16));
}

void RunwayDiagramPainter::drawTrafficPattern(QPainter& p, QSizeF size) const
{
    const double w = size.width();
    const double h = 0.55 * size.height() / 2;
    const double s = m_in.rightTraffic ? 1 : -1;
    const double d = 0.25 * w;
    p.save();
    p.translate(w / 2, size.height() / 2);
    p.rotate(*m_in.recommendedHeading);
    // Corners in the turned frame, where up is the landing direction: along the runway, across to
    // the pattern side, back down that side and slantwise to the threshold. At 220 by 220 with
    // right traffic they are (0, 60.5), (0, -36.3), (55, -36.3), (55, 48.4) and the start again;
    // left traffic mirrors x.
    const QPointF legs[5] = {{0, h}, {0, -0.6 * h}, {s * d, -0.6 * h}, {s * d, 0.8 * h}, {0, h}};
    p.setPen(QPen(rwyColor(0xFF60A5FA, 0.4), 1.5));
    for (int i = 0; i < 4; ++i) {
        p.drawLine(legs[i], legs[i + 1]);
        rwyChevronBetween(p, legs[i], legs[i + 1], rwyColor(0xFF60A5FA, 0.6));
    }
    const PatternEntryPlan plan = planPatternEntry(m_in.approachBearing, m_in.rightTraffic, size, *m_in.recommendedHeading);
    QPainterPath path;
    // The plan's points are used as they come in this turned frame, and front() requires at least
    // one of them.
    path.moveTo(plan.points.front());
    for (std::size_t i = 1; i < plan.points.size(); ++i) {
        path.lineTo(plan.points[i]);
    }
    if (plan.arc) {
        const PatternEntryArc& arc = *plan.arc;
        // arcTo() takes the square around the arc's circle and joins the path's last point to the
        // arc's start with a straight line. A start angle of π/2, straight below the centre here,
        // becomes Qt's -90, the same spot.
        const QRectF box(arc.centre.x() - arc.radius, arc.centre.y() - arc.radius, 2 * arc.radius, 2 * arc.radius);
        // Qt's arcs run counter-clockwise in degrees with y up; ours are clockwise with y down.
        path.arcTo(box, -arc.startAngle * 180 / M_PI, -arc.sweepAngle * 180 / M_PI);
        for (const QPointF& pt : plan.afterArc) {
            path.lineTo(pt);
        }
    }
    const QColor amber = rwyColor(0xFFFBBF24, 0.7);
    p.setPen(QPen(amber, 2));
    // drawPath() fills as well as strokes, so a brush left set by the caller would colour the area
    // inside the entry path.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    for (std::size_t i = 1; i < plan.points.size(); ++i) {
        rwyChevronBetween(p, plan.points[i - 1], plan.points[i], amber);
    }
    if (plan.chevronPoint) {
        rwyChevron(p, *plan.chevronPoint, plan.chevronAngle, amber);
    }
    for (std::size_t i = 1; i < plan.afterArc.size(); ++i) {
        rwyChevronBetween(p, plan.afterArc[i - 1], plan.afterArc[i], amber);
    }
    p.setFont(rwyMono(11, true));
    p.setPen(rwyColor(0xFF60A5FA, 0.5));
    const QPointF at(s * d / 2, 0.1 * h);
    p.drawText(QRectF(at.x() - 8, at.y() - 8, 16, 16), Qt::AlignCenter, m_in.rightTraffic ? QStringLiteral("R") : QStringLiteral("L"));
    p.restore();
}

void RunwayDiagramPainter::drawWindArrow(QPainter& p, QSizeF size) const
{
    const QPointF z(size.width() - 35, 30);
    // The arrow runs from the side the wind blows from to the opposite one, with its head at the
    // downwind end: 270 gives a 35 px arrow pointing right.
    const QPointF dir = rwyDir(*m_in.windDirection);
    const QPointF upwind = z + dir * 17.5;
    const QPointF downwind = z - dir * 17.5;
    const QColor c = rwyColor(0xFFE2E8F0);
    p.setPen(QPen(c, 2));
    p.drawLine(upwind, downwind);
    const double g = std::atan2(downwind.y() - upwind.y(), downwind.x() - upwind.x());
    QPainterPath head;
    head.moveTo(downwind);
    head.lineTo(downwind - QPointF(std::cos(g - 0.5), std::sin(g - 0.5)) * 7);
    head.lineTo(downwind - QPointF(std::cos(g + 0.5), std::sin(g + 0.5)) * 7);
    head.closeSubpath();
    p.fillPath(head, c);
    p.setFont(rwyMono(10, false));
    p.setPen(rwyColor(0xFF94A3B8));
    // The arrow's line ends no lower than 30 + 17.5 = 47.5, so a label starting at 51.5 stays
    // clear of it. A speed of 12.5 reads "13kt".
    p.drawText(QRectF(size.width() - 35 - 30, 51.5, 60, 14), Qt::AlignHCenter | Qt::AlignTop,
               QString::number(std::llround(*m_in.windSpeed)) + QStringLiteral("kt"));
}

} // namespace qm
