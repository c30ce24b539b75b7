/*
 * Feeds a list view from a vector of waypoints held in memory. The owner replaces the whole vector
 * at once, data() answers each role from the row it is asked for, and rowOf() turns a name back
 * into a row.
 */
#include "presentation/waypoints/user_waypoint_list_model.h"

#include "presentation/waypoints/save_waypoint_dialog.h"

namespace qm {

UserWaypointListModel::UserWaypointListModel(QObject* parent) : QAbstractListModel(parent) {}

void UserWaypointListModel::setWaypoints(std::vector<UserWaypoint> waypoints)
{
    // A reset drops the view's selection and current row, so an equal list returns before it.
    if (waypoints == m_waypoints) {
        return;
    }
    beginResetModel();
    m_waypoints = std::move(waypoints);
    endResetModel();
}

int UserWaypointListModel::rowOf(const QString& name) const
{
    for (std::size_t i = 0; i < m_waypoints.size(); ++i) {
        if (m_waypoints[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int UserWaypointListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_waypoints.size());
}

QVariant UserWaypointListModel::data(const QModelIndex& index, int role) const
{
    // The range test comes before waypointAt(), whose at() throws for a row out of range.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const UserWaypoint& waypoint = waypointAt(index.row());
    switch (role) {
    case Qt::DisplayRole: return waypoint.name;
    case Qt::AccessibleTextRole:
        return waypoint.name + QStringLiteral(", ") + SaveWaypointDialog::positionText(waypoint.lat, waypoint.lng);
    case Qt::ToolTipRole: return QStringLiteral("Edit ") + waypoint.name;
    case keyRole: return QStringLiteral("waypoint_tile_") + waypoint.name;
    case idRole: return waypoint.id;
    case positionRole: return SaveWaypointDialog::positionText(waypoint.lat, waypoint.lng);
    // A note that is set but empty still gives a valid QVariant, so the delegate makes that row
    // tall.
    case noteRole: return waypoint.note ? QVariant(*waypoint.note) : QVariant();
    default: return {};
    }
}

} // namespace qm
