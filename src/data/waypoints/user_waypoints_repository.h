#pragma once

#include "core/error/result.h"
#include "core/utils/revision_counter.h"
#include "data/sync/local_change_writer.h"
#include "domain/waypoints/user_waypoint.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

class Clock;
class ConvexClientProvider;
class Row;
class SyncService;
class UserDataCache;

// The process-wide services a user-waypoint repository works with; all outlive it.
struct UserWaypointServices {
    ConvexClientProvider& convex;
    UserDataCache& cache;
    SyncService& sync;
};

// The pilot's user waypoints, offline-first. Reads come from the user-data cache only; every
// change is stored with its queued sync operation in one transaction, a sync pass is requested
// and the process-wide `revision()` rises so that every open view reloads. A refresh pulls the
// backend's "userWaypoints:list" and merges it, unless a local change happened while it waited.
//
// Any number of repositories may exist: they hold nothing but their collaborators; the counter
// and the time of the last refresh attempt are process-wide. Failures come back as CacheFailure,
// never as exceptions.
class UserWaypointsRepository {
public:
    static inline const QString kListFunction = QStringLiteral("userWaypoints:list");
    static constexpr qint64 kRefreshThrottleMs = 30'000;

    UserWaypointsRepository(UserWaypointServices services, Clock& clock);

    // Rises after every successful create, update and delete and every merged refresh.
    static RevisionCounter& revision();
    // Forgets the last refresh attempt, so the next refresh calls the backend (tests).
    static void forgetLastRefresh();

    // Every waypoint that is not being deleted, sorted by name; rows that do not read as a
    // waypoint are left out.
    QCoro::Task<Result<std::vector<UserWaypoint>>> list();
    // The waypoint of that name (trimmed, upper-cased), or none; never a failure.
    QCoro::Task<std::optional<UserWaypoint>> findByName(QString name);
    // A new "local_…" waypoint with the normalised name and the trimmed note (none when empty).
    QCoro::Task<Result<UserWaypoint>> create(QString name, std::optional<QString> note, double lat, double lng);
    // Stores the waypoint with its name normalised; the caller sets updatedAt.
    QCoro::Task<Result<>> update(UserWaypoint waypoint);
    // Marks the waypoint deleted and queues its delete; an unknown id still queues it.
    QCoro::Task<Result<>> remove(QString id);
    // True when the backend's list was merged. Not forced, it is skipped within 30 s of the
    // previous attempt (a failed one counts). Never fails.
    QCoro::Task<bool> refreshFromServer(bool force = false);

    // The clock its update times come from; editors stamp with it too.
    Clock& clock() const { return *m_clock; }

    // The waypoint of a cache row, or none when the row does not read as one.
    static std::optional<UserWaypoint> fromRow(const Row& row);

private:
    QCoro::Task<Result<>> store(UserWaypoint waypoint, QString what);

    QPointer<ConvexClientProvider> m_convex;
    QPointer<UserDataCache> m_cache;
    Clock* m_clock;
    LocalChangeWriter m_writer;
};

} // namespace qm
