#include "presentation/weather/hazard_sheet_parts.h"

#include "presentation/common/app_theme.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {

QWidget* HazardSheetParts::detailRow(const QString& objectName, const QString& iconName, const QString& label, const QString& value)
{
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    layout->addWidget(icon(iconName, 16, QColor::fromRgba(0xFF64748B)));
    auto* name = new QLabel(label + QStringLiteral(": "));
    name->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px;"));
    layout->addWidget(name);
    auto* text = new QLabel(value);
    text->setObjectName(objectName + QStringLiteral("_value"));
    text->setStyleSheet(QStringLiteral("color: #FFFFFF; font-size: 13px; font-weight: 500;"));
    // A long value (a schedule, an agency's full name) wraps inside the sheet instead of
    // widening it past the window.
    text->setWordWrap(true);
    text->setMinimumWidth(0);
    layout->addWidget(text, 1);
    return row;
}

QLabel* HazardSheetParts::caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px; font-weight: 600; letter-spacing: 1px;"));
    return label;
}

QWidget* HazardSheetParts::tintedBox(const QString& objectName, const QColor& color, double fillAlpha, double borderAlpha)
{
    auto* box = new QWidget;
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                           .arg(objectName, AppTheme::rgba(color, fillAlpha), AppTheme::rgba(color, borderAlpha)));
    return box;
}

QLabel* HazardSheetParts::badge(const QString& objectName, const QString& text, const QColor& color, double backgroundAlpha)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 2px 6px;"
                                        " font-size: 11px; font-weight: bold;")
                             .arg(color.name(), AppTheme::rgba(color, backgroundAlpha)));
    label->setProperty("color", color);
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QLabel* HazardSheetParts::icon(const QString& name, int pixelSize, const QColor& color)
{
    auto* label = new QLabel(MaterialIcons::glyph(name));
    label->setFont(MaterialIcons::font(pixelSize));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    label->setFixedSize(pixelSize + 4, pixelSize + 4);
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("icon", name);
    label->setProperty("color", color);
    return label;
}

QString HazardSheetParts::localDate(const QDateTime& time)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(time.toLocalTime(), QStringLiteral("MMM d, yyyy"));
}

QString HazardSheetParts::localTime(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QWidget* HazardSheetParts::fitToSheet(AdaptiveSheet& sheet, QWidget* content)
{
    content->setAttribute(Qt::WA_StyledBackground);
    if (sheet.form() == AdaptiveSheet::Form::bottomSheet) {
        return content;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(content->objectName() + QStringLiteral("_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

QWidget* HazardSheetParts::periodEnd(const QString& objectName, const QString& caption, const QDateTime& time, Qt::Alignment align)
{
    auto* box = new QWidget;
    box->setObjectName(objectName);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = new QLabel(caption);
    title->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px;"));
    auto* date = new QLabel(localDate(time));
    date->setObjectName(objectName + QStringLiteral("_date"));
    date->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 14px; font-weight: 600;"));
    auto* clock = new QLabel(localTime(time) + QStringLiteral(" Local"));
    clock->setObjectName(objectName + QStringLiteral("_time"));
    clock->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 13px;"));
    for (QLabel* label : {title, date, clock}) {
        label->setAlignment(align);
        column->addWidget(label);
    }
    return box;
}

} // namespace qm
