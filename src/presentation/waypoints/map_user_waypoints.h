#pragma once

#include "data/waypoints/user_waypoints_repository.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

#include <QMenu>

namespace qm {

class MapScreen;
class ShareService;

// Puts the pilot's user waypoints on the moving map and works on them from there: the marker
// layer follows every change of the repository's revision, a refresh (not forced) runs when the
// map starts and when the application comes back; a held press or right click offers "Save
// Waypoint"; a tapped marker opens the actions sheet (add to route, direct to, share, edit,
// delete). Lives as a child of the map screen.
class MapUserWaypoints : public QObject {
    Q_OBJECT
public:
    MapUserWaypoints(MapScreen& map, UserWaypointsRepository repository, ShareService* share);

    // The waypoints the map was last given.
    int shownCount() const { return m_shown; }
    // A refresh from the backend is due or running (true from construction until the first ends).
    bool isRefreshing() const { return m_refreshing; }
    // The "Save Waypoint" menu of the last held press (tests), or null.
    QMenu* pressMenu() const { return m_menu; }
    // Opens the actions of a waypoint as the map's marker tap does.
    void showActions(const UserWaypoint& waypoint);

private:
    QCoro::Task<void> reload();
    QCoro::Task<void> refresh();
    void offerSave(const QPointF& screen, const LatLng& position);
    QCoro::Task<void> confirmAndDelete(UserWaypoint waypoint);

    QPointer<MapScreen> m_map;
    UserWaypointsRepository m_repository;
    ShareService* m_share; // the application's; outlives the map
    QPointer<QMenu> m_menu;
    int m_shown = 0;
    int m_loads = 0;
    bool m_refreshing = true;
};

} // namespace qm
