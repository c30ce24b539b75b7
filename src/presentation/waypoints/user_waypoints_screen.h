#pragma once

#include "presentation/waypoints/user_waypoints_cubit.h"

#include <QWidget>

#include <memory>

class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;

namespace qm {

class CircularProgressIndicator;
class UserWaypointListModel;

// "/waypoints", "My Waypoints": the pilot's user waypoints by name (a model/view list, since it
// can hold thousands), each with share and delete; a click or Enter edits it. The bar adds waypoints from a pasted share, shares all of them, and refreshes
// from the backend (F5; the desktop's pull-to-refresh). The list follows every change anywhere
// through the repository's revision.
class UserWaypointsScreen : public QWidget {
    Q_OBJECT
public:
    UserWaypointsScreen(UserWaypointsRepository repository, ShareService* share, QWidget* parent = nullptr);
    ~UserWaypointsScreen() override;

    UserWaypointsCubit& cubit() { return *m_cubit; }
    // The state the body shows: "loading", "empty" or "list".
    QString shownState() const;
    QListView* listView() const { return m_list; }
    UserWaypointListModel* listModel() const { return m_model; }
    // Where a row's part is in the list's viewport, by its identifier: "waypoint_tile_" +
    // name, "waypoint_share_" + name or "waypoint_delete_" + name; empty when not listed.
    QRect keyRect(const QString& key) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    QCoro::Task<void> confirmDelete(UserWaypoint waypoint);
    QCoro::Task<void> edit(UserWaypoint waypoint);
    QCoro::Task<void> forcedRefresh();

    std::unique_ptr<UserWaypointsCubit> m_cubit;
    QToolButton* m_shareAll;
    QToolButton* m_refresh;
    QStackedWidget* m_body;
    CircularProgressIndicator* m_spinner;
    QLabel* m_emptyText;
    QListView* m_list;
    UserWaypointListModel* m_model;
    bool m_refreshing = false;
};

} // namespace qm
