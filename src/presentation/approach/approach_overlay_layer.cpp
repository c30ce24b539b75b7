#include "presentation/approach/approach_overlay_layer.h"

#include "presentation/approach/approach_colors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qm {
namespace {

QFont overlayMono(int size, bool bold)
{
    QFont font;
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

// Draws a line through the points: each step between two points the short way round.
std::vector<QPointF> overlayScreenPoints(const MapCamera& camera, const std::vector<LatLng>& points)
{
    std::vector<QPointF> screen;
    screen.reserve(points.size());
    for (const LatLng& point : points) {
        QPointF local = camera.latLngToLocal(point);
        if (!screen.empty()) {
            const double world = camera.worldSize();
            local.setX(local.x() - std::round((local.x() - screen.back().x()) / world) * world);
        }
        screen.push_back(local);
    }
    return screen;
}

} // namespace

ApproachOverlayLayer::ApproachOverlayLayer(const ApproachBriefing& briefing, std::function<void()> onTap)
    : MarkerLayer(QStringLiteral("approach_") + briefing.airportId + QLatin1Char('_') + briefing.procedureId,
                  buildRoleMarkers(briefing, onTap)),
      m_approach(pointsFromLegs(briefing.approachLegs)), m_missed(pointsFromLegs(briefing.missedLegs))
{
}

std::vector<LatLng> ApproachOverlayLayer::pointsFromLegs(const std::vector<BriefingLeg>& legs)
{
    std::vector<LatLng> points;
    for (const BriefingLeg& leg : legs) {
        if (leg.position) {
            points.push_back(*leg.position);
        }
    }
    return points;
}

std::vector<MapMarker> ApproachOverlayLayer::buildRoleMarkers(const ApproachBriefing& briefing, const std::function<void()>& onTap)
{
    std::vector<MapMarker> markers;
    int index = 0;
    for (const auto* legs : {&briefing.approachLegs, &briefing.missedLegs}) {
        for (const BriefingLeg& leg : *legs) {
            ++index;
            if (!leg.position || !ApproachColors::isKeyFix(leg.role)) {
                continue;
            }
            const std::optional<QString> altitude = leg.compactAltitudeLabel();
            MapMarker marker;
            marker.id = QStringLiteral("approach_fix_%1_%2").arg(index).arg(leg.fixId.value_or(QString()));
            marker.position = *leg.position;
            marker.size = QSizeF(60, altitude ? 56 : 42);
            const WaypointRole role = leg.role;
            const std::optional<QString> fixId = leg.fixId;
            marker.paint = [role, fixId, altitude](QPainter& painter, const QSizeF& box) {
                paintRoleMarker(painter, box, role, fixId, altitude);
            };
            marker.onTap = onTap;
            markers.push_back(std::move(marker));
        }
    }
    return markers;
}

void ApproachOverlayLayer::paintRoleMarker(QPainter& painter, const QSizeF& box, WaypointRole role, const std::optional<QString>& fixId,
                                           const std::optional<QString>& altitude)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = ApproachColors::roleColor(role);
    const QFont idFont = overlayMono(9, true);
    const QFont altFont = overlayMono(8, false);
    const double idHeight = fixId ? QFontMetricsF(idFont).height() + 2 : 0;
    const double altHeight = altitude ? QFontMetricsF(altFont).height() + 2 : 0;
    const double total = idHeight + (fixId ? 1 : 0) + 24 + (altitude ? 1 : 0) + altHeight;
    double y = (box.height() - total) / 2;
    const double cx = box.width() / 2;
    const auto pill = [&](const QString& text, const QFont& font, QColor textColour, double alpha, double height) {
        const QFontMetricsF metrics(font);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width() - 8);
        const double w = std::min(box.width(), metrics.horizontalAdvance(shown) + 8);
        const QRectF rect(cx - w / 2, y, w, height);
        QColor back = QColor::fromRgba(0xFF0F172A);
        back.setAlphaF(float(alpha));
        painter.setPen(Qt::NoPen);
        painter.setBrush(back);
        painter.drawRoundedRect(rect, 4, 4);
        painter.setFont(font);
        painter.setPen(textColour);
        painter.drawText(rect, Qt::AlignCenter, shown);
        y += height + 1;
    };
    if (fixId) {
        pill(*fixId, idFont, Qt::white, 0.8, idHeight);
    }
    const QPointF centre(cx, y + 12);
    QColor glow = colour;
    glow.setAlphaF(0.4f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, 14, 14);
    painter.setBrush(colour);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawEllipse(centre, 11.25, 11.25);
    painter.setFont(overlayMono(7, true));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(centre.x() - 12, centre.y() - 12, 24, 24), Qt::AlignCenter, ApproachColors::shortLabel(role));
    y += 25;
    if (altitude) {
        pill(*altitude, altFont, QColor::fromRgba(0xFFCBD5E1), 0.7, altHeight);
    }
    painter.restore();
}

void ApproachOverlayLayer::paint(QPainter& painter, const MapPaintContext& context) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * opacity());
    if (m_approach.size() >= 2) {
        const std::vector<QPointF> line = overlayScreenPoints(context.camera, m_approach);
        QPainterPath path;
        path.moveTo(line.front());
        for (size_t i = 1; i < line.size(); ++i) {
            path.lineTo(line[i]);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(kApproachBorder), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
        painter.setPen(QPen(QColor::fromRgba(kApproachLine), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    if (m_missed.size() >= 2) {
        const std::vector<QPointF> line = overlayScreenPoints(context.camera, m_missed);
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            // 8 on, 4 off, stretched so the segment ends on a whole pattern.
            const double length = std::hypot(line[i + 1].x() - line[i].x(), line[i + 1].y() - line[i].y());
            if (length <= 0) {
                continue;
            }
            const double patterns = std::max(1.0, std::round(length / 12.0));
            const double stretch = length / (patterns * 12.0);
            QPen pen(QColor::fromRgba(kMissedLine), 2, Qt::CustomDashLine, Qt::FlatCap);
            pen.setDashPattern({4.0 * stretch, 2.0 * stretch});
            painter.setPen(pen);
            painter.drawLine(line[i], line[i + 1]);
        }
    }
    painter.restore();
    MarkerLayer::paint(painter, context);
}

} // namespace qm
