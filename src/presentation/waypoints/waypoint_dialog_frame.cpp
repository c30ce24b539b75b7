#include "presentation/waypoints/waypoint_dialog_frame.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

QVBoxLayout* WaypointDialogFrame::begin(QWidget* dialog, const QString& objectName, const QString& title)
{
    dialog->setObjectName(objectName);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    auto* flag = new QLabel;
    flag->setPixmap(MaterialIcons::icon(QStringLiteral("flag"), QColor::fromRgba(AppTheme::secondary)).pixmap(24, 24));
    titleRow->addWidget(flag);
    titleRow->addWidget(AppTheme::label(title, 20, AppTheme::title, true), 1);
    column->addLayout(titleRow);
    return column;
}

QLabel* WaypointDialogFrame::errorLine(const QString& objectName)
{
    QLabel* line = AppTheme::label(QString(), 13, AppTheme::error);
    line->setObjectName(objectName);
    line->hide();
    return line;
}

QPushButton* WaypointDialogFrame::button(const QString& text, const QString& objectName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    return button;
}

QHBoxLayout* WaypointDialogFrame::actions(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* button : buttons) {
        row->addWidget(button);
    }
    return row;
}

AdaptiveSheet::Options WaypointDialogFrame::options(int maxWidth, int maxHeight, double initialChildSize)
{
    AdaptiveSheet::Options options;
    options.dialogMaxWidth = maxWidth;
    options.dialogMaxHeight = maxHeight;
    options.initialChildSize = initialChildSize;
    return options;
}

} // namespace qm
