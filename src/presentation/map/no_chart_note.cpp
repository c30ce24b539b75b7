#include "presentation/map/no_chart_note.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

NoChartNote::NoChartNote(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("key_map_no_chart"));
    setProperty("qmCard", true);
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(MaterialIcons::icon(QStringLiteral("layers_clear"), QColor::fromRgba(AppTheme::bodyWeak)).pixmap(18, 18));
    head->addWidget(icon);
    head->addWidget(AppTheme::label(QStringLiteral("No chart installed"), 15, AppTheme::title, true), 1);
    column->addLayout(head);
    column->addWidget(AppTheme::label(QStringLiteral("Download VFR or IFR charts to see them under the map."), 13, AppTheme::body));
    auto* button = new QPushButton(QStringLiteral("Open Data Management"));
    button->setObjectName(QStringLiteral("key_map_no_chart_button"));
    button->setProperty("qmPrimary", true);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, &NoChartNote::openDataManagement);
    column->addWidget(button, 0, Qt::AlignLeft);
    hide();
}

bool NoChartNote::wanted(bool chartsLoading, bool anyChartInstalled, bool getStartedShown)
{
    return !chartsLoading && !anyChartInstalled && !getStartedShown;
}

} // namespace qm
