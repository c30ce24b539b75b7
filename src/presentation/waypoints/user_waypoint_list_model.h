#pragma once

#include "domain/waypoints/user_waypoint.h"

#include <QAbstractListModel>

#include <vector>

namespace qm {

// The "My Waypoints" rows for a QListView, painted by UserWaypointTileDelegate: it can hold
// thousands of waypoints, so no widget per row. DisplayRole is the name; keyRole the row's
// identifier ("waypoint_tile_" + name), which tests and accessibility use.
class UserWaypointListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { keyRole = Qt::UserRole + 1, idRole, positionRole, noteRole };

    explicit UserWaypointListModel(QObject* parent = nullptr);

    // Replaces the rows (already sorted by name); unchanged lists leave the view alone.
    void setWaypoints(std::vector<UserWaypoint> waypoints);
    const std::vector<UserWaypoint>& waypoints() const { return m_waypoints; }
    const UserWaypoint& waypointAt(int row) const { return m_waypoints.at(static_cast<std::size_t>(row)); }
    // The row of the waypoint with this name, or -1.
    int rowOf(const QString& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<UserWaypoint> m_waypoints;
};

} // namespace qm
