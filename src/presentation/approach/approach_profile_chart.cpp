#include "presentation/approach/approach_profile_chart.h"

#include "presentation/approach/approach_profile_painter.h"

#include <QPainter>
#include <QPainterPath>

namespace qm {

ApproachProfileChart::ApproachProfileChart(ApproachBriefing briefing, QWidget* parent)
    : QWidget(parent), m_briefing(std::move(briefing))
{
    setObjectName(QStringLiteral("approach_profile_chart"));
    if (m_briefing.approachLegs.empty()) {
        setFixedHeight(0);
        hide();
        return;
    }
    setFixedHeight(kHeight);
    m_hasProfile = !ApproachProfilePainter::buildPoints(m_briefing).empty();
}

void ApproachProfileChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(frame, 10, 10);
    painter.fillPath(clip, QColor(30, 41, 59, 90));
    painter.setPen(QPen(QColor(51, 65, 85, 140), 1));
    painter.drawPath(clip);
    if (!m_hasProfile) {
        painter.setPen(QColor::fromRgba(0xFF94A3B8));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No profile data"));
        return;
    }
    painter.setClipPath(clip);
    // Built on every paint: one entry per leg.
    ApproachProfilePainter profile(ApproachProfilePainter::buildPoints(m_briefing), m_briefing.airportElevationFt,
                                   QColor::fromRgba(0xFFBDBDBD));
    profile.paint(painter, size());
}

} // namespace qm
