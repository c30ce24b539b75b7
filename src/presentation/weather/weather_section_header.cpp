#include "presentation/weather/weather_section_header.h"

#include "presentation/weather/hazard_sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>

namespace qm {

QWidget* WeatherSectionHeader::make(const QString& icon, const QString& title, const QString& objectName)
{
    auto* row = new QWidget;
    row->setObjectName(objectName.isEmpty() ? QStringLiteral("weather_section_header") : objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 2);
    layout->setSpacing(6);
    layout->addWidget(HazardSheetParts::icon(icon, 14, QColor::fromRgba(0xFF64748B)));
    auto* text = new QLabel(title);
    text->setObjectName(QStringLiteral("weather_section_title"));
    QFont font = text->font();
    font.setPixelSize(11);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    text->setFont(font);
    text->setStyleSheet(QStringLiteral("color: #94A3B8;"));
    layout->addWidget(text);
    layout->addStretch();
    return row;
}

} // namespace qm
