#pragma once

#include "domain/waypoints/user_waypoint.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

// The actions on one user waypoint tapped on the map: its name, position, distance and note,
// then "Add to Route" and (with a present position) "Direct To", then "Share", "Edit" and
// "Delete". Built by its caller, who places it in a sheet; it never closes itself.
class UserWaypointActionsSheet : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onAddToRoute;
        std::function<void()> onDirectTo; // none: no "Direct To"
        std::function<void()> onShare;
        std::function<void()> onEdit;
        std::function<void()> onDelete;
    };

    UserWaypointActionsSheet(UserWaypoint waypoint, std::optional<QString> distanceText, Actions actions, QWidget* parent = nullptr);

    const UserWaypoint& waypoint() const { return m_waypoint; }

private:
    UserWaypoint m_waypoint;
};

// Asks "Delete NAME?"; true only when the pilot chose "Delete".
QCoro::Task<bool> confirmUserWaypointDelete(QWidget* context, const UserWaypoint& waypoint);

} // namespace qm
