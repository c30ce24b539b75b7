#include "presentation/plates/off_screen_indicator.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qm {

OffScreenIndicator::OffScreenIndicator(double angle, QWidget* parent) : QWidget(parent), m_angle(angle)
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("plate_offscreen_indicator"));
}

void OffScreenIndicator::setAngle(double angle)
{
    m_angle = angle;
    update();
}

std::optional<QPointF> OffScreenIndicator::placement(double angle, QSizeF viewSize)
{
    if (!std::isfinite(angle)) {
        return std::nullopt;
    }
    const double cx = viewSize.width() / 2.0;
    const double cy = viewSize.height() / 2.0;
    const double mx = 0.9 * cx;
    const double my = 0.9 * cy;
    const double dx = std::cos(angle);
    const double dy = std::sin(angle);
    // The ray leaves the inset box through the side it reaches first.
    const double tx = std::abs(dx) > 1e-12 ? mx / std::abs(dx) : std::numeric_limits<double>::infinity();
    const double ty = std::abs(dy) > 1e-12 ? my / std::abs(dy) : std::numeric_limits<double>::infinity();
    const double t = std::min(tx, ty);
    const double px = cx + dx * t - kSize / 2.0;
    const double py = cy + dy * t - kSize / 2.0;
    const double maxX = std::max<double>(kEdgeMargin, viewSize.width() - kEdgeMargin - kSize);
    const double maxY = std::max<double>(kEdgeMargin, viewSize.height() - kEdgeMargin - kSize);
    return QPointF(std::clamp<double>(px, kEdgeMargin, maxX), std::clamp<double>(py, kEdgeMargin, maxY));
}

void OffScreenIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(kSize / 2.0, kSize / 2.0);
    painter.rotate(m_angle * 180.0 / M_PI);
    // A forward arrow pointing right before the turn, on a dark disc so it reads over the plate.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x0F, 0x17, 0x2A, 200));
    painter.drawEllipse(QPointF(0, 0), kSize / 2.0, kSize / 2.0);
    QPainterPath arrow;
    arrow.moveTo(9, 0);
    arrow.lineTo(-3, -7);
    arrow.lineTo(-3, -2.5);
    arrow.lineTo(-8, -2.5);
    arrow.lineTo(-8, 2.5);
    arrow.lineTo(-3, 2.5);
    arrow.lineTo(-3, 7);
    arrow.closeSubpath();
    painter.setBrush(QColor::fromRgba(kColor));
    painter.drawPath(arrow);
}

} // namespace qm
