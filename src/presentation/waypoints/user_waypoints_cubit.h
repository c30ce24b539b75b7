#pragma once

#include "core/bloc/bloc.h"
#include "data/waypoints/user_waypoints_repository.h"
#include "presentation/waypoints/user_waypoints_state.h"

namespace qm {

class ShareService;

// The "My Waypoints" list: reloads from the cache on every change of the repository's revision
// (a save anywhere, a merged refresh) while open; shares one or all waypoints as a token.
class UserWaypointsCubit : public Cubit<UserWaypointsState> {
    Q_OBJECT
public:
    UserWaypointsCubit(UserWaypointsRepository repository, ShareService* share, Clock& clock, QObject* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> refreshFromServer(bool force = false);
    QCoro::Task<void> remove(QString id);

    // The message and subject of a share of these waypoints: one gives "Quillmarsh waypoint NAME";
    // several give a token of the first 50 and the caption "Quillmarsh waypoints (count)". None
    // for an empty list.
    struct ShareMessage {
        QString text;
        QString subject;
    };
    static std::optional<ShareMessage> shareMessage(const std::vector<UserWaypoint>& waypoints);
    // Hands the message to the share service without waiting for the sheet.
    void share(const std::vector<UserWaypoint>& waypoints);

    UserWaypointsRepository& repository() { return m_repository; }

private:
    UserWaypointsRepository m_repository;
    ShareService* m_share;
};

} // namespace qm
