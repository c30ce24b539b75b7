#pragma once

#include "presentation/waypoints/user_waypoints_cubit.h"

#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qm {

class CircularProgressIndicator;

// "/waypoints", "My Waypoints": the pilot's user waypoints by name, each with share and delete;
// a tap edits it. The bar adds waypoints from a pasted share, shares all of them, and refreshes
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

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    QWidget* tile(const UserWaypoint& waypoint);
    QCoro::Task<void> confirmDelete(UserWaypoint waypoint);
    QCoro::Task<void> edit(UserWaypoint waypoint);
    QCoro::Task<void> forcedRefresh();

    std::unique_ptr<UserWaypointsCubit> m_cubit;
    QToolButton* m_shareAll;
    QToolButton* m_refresh;
    QStackedWidget* m_body;
    CircularProgressIndicator* m_spinner;
    QLabel* m_emptyText;
    QWidget* m_listContent;
    QVBoxLayout* m_listLayout;
    std::vector<UserWaypoint> m_shown;
    bool m_refreshing = false;
};

} // namespace qm
