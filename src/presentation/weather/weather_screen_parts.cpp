#include "presentation/weather/weather_screen_parts.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/weather/hazard_sheet_parts.h"
#include "presentation/weather/weather_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {

QToolButton* WeatherScreenParts::iconButton(const QString& name, const QString& icon, const QString& tip)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(MaterialIcons::glyph(icon));
    button->setFont(MaterialIcons::font(22));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { color: #CBD5E1; background: transparent; border: none; padding: 6px;"
                                         " border-radius: 8px; } QToolButton:hover { background: #1E293B; }"
                                         " QToolButton:disabled { color: #475569; }"));
    return button;
}

QPushButton* WeatherScreenParts::actionButton(const QString& name, const QString& icon, const QString& text)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setIcon(MaterialIcons::icon(icon, QColor::fromRgba(0xFF0F172A)));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #0F172A; background: #60A5FA; border: none; border-radius: 8px;"
                                         " padding: 8px 16px; font-weight: bold; } QPushButton:hover { background: #93C5FD; }"));
    return button;
}

QWidget* WeatherScreenParts::statePage(const QString& name, const QString& icon, QColor iconColor, const QString& title, QLabel* text,
                          QWidget* extra, bool tintIcon)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    column->addStretch();
    QLabel* glyph = HazardSheetParts::icon(icon, 48, iconColor);
    if (tintIcon) {
        glyph->setFixedSize(80, 80);
        glyph->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 40px;")
                                 .arg(iconColor.name(), AppTheme::rgba(iconColor, 0.1)));
    }
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(title);
    heading->setObjectName(name + QStringLiteral("_title"));
    heading->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 18px; font-weight: bold;"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    if (text) {
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px;"));
        // Full width of a narrow centre column: a wrapped label given an alignment in its layout
        // is not given the height its lines need.
        auto* middle = new QHBoxLayout;
        middle->addStretch(1);
        text->setMinimumWidth(200);
        text->setMaximumWidth(440);
        middle->addWidget(text, 4);
        middle->addStretch(1);
        column->addLayout(middle);
    }
    if (extra) {
        column->addWidget(extra, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    return page;
}

QWidget* WeatherScreenParts::emptySection(const QString& name, const QString& text, const QString& hint, QWidget* extra)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: #1E293B; border-radius: 12px; }").arg(name));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(8);
    auto* label = new QLabel(text);
    label->setObjectName(name + QStringLiteral("_text"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 14px;"));
    column->addWidget(label);
    if (!hint.isEmpty()) {
        auto* sub = new QLabel(hint);
        sub->setAlignment(Qt::AlignCenter);
        sub->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px;"));
        column->addWidget(sub);
    }
    if (extra) {
        column->addWidget(extra, 0, Qt::AlignHCenter);
    }
    return box;
}

QLabel* WeatherScreenParts::attribution()
{
    auto* label = new QLabel(QStringLiteral("Data source: ") + WeatherScreen::kDataSourceName);
    label->setObjectName(QStringLiteral("weather_attribution"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #64748B; font-size: 11px; padding: 8px;"));
    return label;
}

} // namespace qm
