/*
 * Builds the plain widgets and number text that the aircraft screens are put together from. The
 * functions keep no state and hand back widgets without a parent, so a caller has to place each
 * one in a layout or give it an owner. Text goes through one label builder, which the section
 * header also uses; the top bar styles its own title.
 */
#include "presentation/aircraft/aircraft_form_kit.h"

#include "domain/navigation/unit_formatter.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qm {

QString AircraftFormKit::fixed(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double rounded = static_cast<double>(UnitFormatter::roundHalfAway(value * scale)) / scale;
    // No "-0" for a value that rounds to zero.
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', decimals);
}

QToolButton* AircraftFormKit::iconButton(const QString& icon, const QString& tooltip, const QString& objectName, QColor color)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    // The default QColor() is invalid, which selects the icon's own default colour.
    button->setIcon(color.isValid() ? MaterialIcons::icon(icon, color) : MaterialIcons::icon(icon));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget* AircraftFormKit::topBar(QToolButton* leading, const QString& title, const QList<QWidget*>& actions)
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("screen_top_bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background and border on the bar; a bare rule would also reach the
    // title and the buttons inside it.
    bar->setStyleSheet(QStringLiteral("#screen_top_bar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(QColor::fromRgb(AppTheme::surface).name(), QColor::fromRgb(AppTheme::raised).name()));
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(8);
    if (leading) {
        row->addWidget(leading);
    }
    auto* text = new QLabel(title);
    text->setObjectName(QStringLiteral("screen_title"));
    text->setFont(AppTheme::font(AppTheme::TextStyle::titleLarge));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::title).name()));
    // The stretch gives the title all spare width and so pushes the actions to the right edge.
    row->addWidget(text, 1);
    for (QWidget* action : actions) {
        row->addWidget(action);
    }
    return bar;
}

QFrame* AircraftFormKit::card(QVBoxLayout** column)
{
    auto* frame = new QFrame;
    frame->setProperty("qmCard", true);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    // A caller that passes null still gets a frame with a layout, reachable through layout().
    if (column) {
        *column = layout;
    }
    return frame;
}

QLabel* AircraftFormKit::sectionHeader(const QString& title) { return label(title, accent, 14, 700); }

QLabel* AircraftFormKit::label(const QString& text, QRgb color, int pixelSize, int weight)
{
    auto* l = new QLabel(text);
    QFont font = AppTheme::font(AppTheme::TextStyle::bodyMedium);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    l->setFont(font);
    // A later setStyleSheet on the label replaces this one whole, so a caller that adds a
    // background must repeat the colour.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgb(color).name()));
    return l;
}

} // namespace qm
