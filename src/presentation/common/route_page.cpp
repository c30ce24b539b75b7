#include "presentation/common/route_page.h"

#include "presentation/common/holder_scope.h"

#include <QVBoxLayout>

namespace qm {

RoutePage::RoutePage(QString routeName, RouteLocation location, std::any extra, QWidget* parent)
    : QWidget(parent), m_routeName(std::move(routeName)), m_location(std::move(location)), m_extra(std::move(extra)),
      m_scope(new HolderScope(this))
{
    setObjectName(QStringLiteral("page-") + m_routeName);
    // Sheets opened inside this page stay inside it.
    setProperty("qmSheetHost", true);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void RoutePage::setScreen(QWidget* screen)
{
    m_screen = screen;
    if (screen) {
        layout()->addWidget(screen);
    }
}

void RoutePage::setLocation(RouteLocation location)
{
    if (location.text() == m_location.text()) {
        return;
    }
    m_location = std::move(location);
    Q_EMIT locationChanged(m_location);
}

} // namespace qm
