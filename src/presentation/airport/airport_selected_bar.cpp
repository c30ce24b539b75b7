#include "presentation/airport/airport_selected_bar.h"

#include "presentation/common/app_router.h"
#include "presentation/common/elided_label.h"
#include "presentation/common/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace qm {

namespace {

QToolButton* selectedBarIconButton(const QString& name, const QString& icon, const QString& tooltip, const QString& color)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setIcon(MaterialIcons::icon(icon, QColor(color)));
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { background: #1E293B; border: none; border-radius: 8px; padding: 6px; }"
                                         "QToolButton:hover { background: #334155; }"));
    return button;
}

} // namespace

QString AirportSelectedBar::addToRouteLocation(const Airport& airport, const QString& id)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("addAirport"), id);
    query.addQueryItem(QStringLiteral("lat"), QString::number(airport.location.latitude, 'g', QLocale::FloatingPointShortest));
    query.addQueryItem(QStringLiteral("lng"), QString::number(airport.location.longitude, 'g', QLocale::FloatingPointShortest));
    QUrl url(QStringLiteral("/map"));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

AirportSelectedBar::AirportSelectedBar(const Airport& airport, const QString& id, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("plates_selected_bar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QToolButton* back = selectedBarIconButton(QStringLiteral("plates_back"), QStringLiteral("arrow_back"), QStringLiteral("Back to search"),
                                   QStringLiteral("#E2E8F0"));
    connect(back, &QToolButton::clicked, this, [onBack] { onBack(); });
    row->addWidget(back);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* ident = new QLabel(id);
    ident->setObjectName(QStringLiteral("plates_selected_id"));
    ident->setStyleSheet(QStringLiteral("color: #F8FAFC; font-family: monospace; font-size: 20px; font-weight: 700;"));
    top->addWidget(ident);
    if (airport.hasControlTower) {
        auto* badge = new QLabel(QStringLiteral("TWR"));
        badge->setObjectName(QStringLiteral("plates_selected_twr"));
        badge->setStyleSheet(QStringLiteral("color: #60A5FA; background: rgba(59,130,246,0.2); border-radius: 4px; font-size: 10px; "
                                            "font-weight: 700; padding: 1px 5px;"));
        top->addWidget(badge);
    }
    top->addStretch(1);
    texts->addLayout(top);
    auto* name = new ElidedLabel(airport.name);
    name->setObjectName(QStringLiteral("plates_selected_name"));
    name->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
    texts->addWidget(name);
    row->addLayout(texts, 1);
    QToolButton* route = selectedBarIconButton(QStringLiteral("plates_add_to_route"), QStringLiteral("alt_route"), QStringLiteral("Add to route on the map"),
                                    QStringLiteral("#60A5FA"));
    const QString location = addToRouteLocation(airport, id);
    connect(route, &QToolButton::clicked, this, [this, location] {
        if (AppRouter* router = AppRouter::of(this)) {
            router->go(location);
        }
    });
    row->addWidget(route);
}

} // namespace qm
