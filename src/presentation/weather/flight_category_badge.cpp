#include "presentation/weather/flight_category_badge.h"

#include <QPainter>

namespace qm {

QColor FlightCategoryBadge::categoryColor(const QString& category)
{
    const QString c = category.toUpper();
    if (c == QLatin1String("VFR")) {
        return QColor::fromRgba(0xFF22C55E);
    }
    if (c == QLatin1String("MVFR")) {
        return QColor::fromRgba(0xFF3B82F6);
    }
    if (c == QLatin1String("IFR")) {
        return QColor::fromRgba(0xFFEF4444);
    }
    if (c == QLatin1String("LIFR")) {
        return QColor::fromRgba(0xFFD946EF);
    }
    return QColor::fromRgba(0xFF94A3B8);
}

FlightCategoryBadge::FlightCategoryBadge(const QString& category, FlightCategoryBadgeSize size, QWidget* parent)
    : QLabel(category.toUpper(), parent), m_color(categoryColor(category))
{
    setObjectName(QStringLiteral("flight_category_badge"));
    int font = 12;
    if (size == FlightCategoryBadgeSize::small) {
        m_padX = 6;
        m_padY = 2;
        font = 10;
    } else if (size == FlightCategoryBadgeSize::large) {
        m_padX = 12;
        m_padY = 6;
        font = 14;
    }
    setProperty("color", m_color);
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(font);
    f.setBold(true);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FlightCategoryBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * m_padX + 2, metrics.height() + 2 * m_padY + 2};
}

void FlightCategoryBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_color;
    fill.setAlphaF(0.15);
    p.setPen(QPen(m_color, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace qm
