#include "presentation/route/route_sheet_frame.h"

#include "presentation/common/material_icons.h"
#include "presentation/route/route_panel_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

namespace qm {

void RouteSheetFrame::addHeader(QBoxLayout* column, const Header& h)
{
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 4, 8, 0);
    auto* mark = new QLabel(MaterialIcons::glyph(h.icon));
    mark->setFont(MaterialIcons::font(h.iconSize));
    mark->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(h.iconColour).name()));
    header->addWidget(mark);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = RoutePanelKit::label(h.title, 0xFFFFFFFF, 17, QFont::Bold);
    title->setObjectName(h.titleName);
    titles->addWidget(title);
    auto* subtitle = RoutePanelKit::label(h.subtitle, 0xFF94A3B8, 12);
    subtitle->setObjectName(h.subtitleName);
    if (h.monoSubtitle) {
        subtitle->setFont(RoutePanelKit::mono(12, QFont::Normal));
    }
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);
}

QTabBar* RouteSheetFrame::tabBar(const QString& objectName, const QStringList& titles)
{
    auto* bar = new QTabBar;
    bar->setObjectName(objectName);
    bar->setExpanding(true);
    bar->setDrawBase(false);
    bar->setProperty("qmTabs", QStringLiteral("procedure"));
    for (const QString& title : titles) {
        bar->addTab(title);
    }
    return bar;
}

QScrollArea* RouteSheetFrame::scrollList(const QString& objectName, QVBoxLayout** list, int bottomMargin)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 8, 12, bottomMargin);
    column->setSpacing(8);
    scroll->setWidget(body);
    *list = column;
    return scroll;
}

QWidget* RouteSheetFrame::message(const QString& objectName, const QString& icon, QRgb iconColour, const QString& text,
                                  const QString& detail, const QString& textName)
{
    auto* box = new QWidget;
    box->setObjectName(objectName);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 32, 16, 32);
    if (!icon.isEmpty()) {
        auto* mark = new QLabel(MaterialIcons::glyph(icon));
        mark->setFont(MaterialIcons::font(32));
        mark->setAlignment(Qt::AlignCenter);
        mark->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(iconColour).name()));
        column->addWidget(mark);
    }
    auto* first = RoutePanelKit::label(text, 0xFFCBD5E1, 14, QFont::DemiBold);
    first->setObjectName(textName);
    first->setWordWrap(true);
    first->setAlignment(Qt::AlignCenter);
    column->addWidget(first);
    if (!detail.isEmpty()) {
        auto* more = RoutePanelKit::label(detail, 0xFF94A3B8, 12);
        more->setAlignment(Qt::AlignCenter);
        more->setWordWrap(true);
        column->addWidget(more);
    }
    column->addStretch();
    return box;
}

QLabel* RouteSheetFrame::progress(const QString& objectName, const QString& text)
{
    auto* label = RoutePanelKit::label(text, 0xFF94A3B8, 13);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(80);
    return label;
}

void RouteSheetFrame::clear(QBoxLayout* list)
{
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace qm
