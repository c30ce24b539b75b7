#include "presentation/weather/flight_category_badge.h"

#include "presentation/weather/hazard_sheet_parts.h"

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
    int padX = 8;
    int padY = 4;
    int font = 12;
    if (size == FlightCategoryBadgeSize::small) {
        padX = 6;
        padY = 2;
        font = 10;
    } else if (size == FlightCategoryBadgeSize::large) {
        padX = 12;
        padY = 6;
        font = 14;
    }
    setProperty("color", m_color);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %1; border-radius: 4px; padding: %3px %4px;"
                                 " font-family: monospace; font-weight: bold; font-size: %5px; }")
                      .arg(m_color.name(), HazardSheetParts::rgba(m_color, 0.15))
                      .arg(padY)
                      .arg(padX)
                      .arg(font));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace qm
