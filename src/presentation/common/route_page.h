#pragma once

#include "presentation/common/route_location.h"

#include <QWidget>

#include <any>

namespace qm {

class HolderScope;

// One page of a page stack: the screen a location built, with the page's own holder scope (its
// holders close when the page goes). Sheets opened from the screen are placed over this page.
class RoutePage : public QWidget {
    Q_OBJECT
public:
    RoutePage(QString routeName, RouteLocation location, std::any extra, QWidget* parent = nullptr);

    const QString& routeName() const { return m_routeName; }
    const RouteLocation& location() const { return m_location; }
    const std::any& extra() const { return m_extra; }
    HolderScope& scope() const { return *m_scope; }
    QWidget* screen() const { return m_screen; }
    void setScreen(QWidget* screen);

    // A branch root reached again with another query keeps its screen; the screen hears of it.
    void setLocation(RouteLocation location);

Q_SIGNALS:
    void locationChanged(const qm::RouteLocation& location);

private:
    QString m_routeName;
    RouteLocation m_location;
    std::any m_extra;
    HolderScope* m_scope;
    QWidget* m_screen = nullptr;
};

} // namespace qm
