/*
 * Keeps the waypoint list as state for a screen. The list is filled by load(), which reads the
 * repository and emits the outcome; a change of the revision counter calls it, and so does
 * refreshFromServer() after its server call. Sharing stands apart: it builds a text from the
 * waypoints it is given and sends it on without touching the state.
 */
#include "presentation/waypoints/user_waypoints_cubit.h"

#include "core/log/app_logger.h"
#include "data/share/share_service.h"
#include "domain/waypoints/share_envelope.h"

namespace qm {
namespace {

SharedWaypoint toShared(const UserWaypoint& waypoint) { return {waypoint.name, waypoint.lat, waypoint.lng, waypoint.note}; }

// Text and subject come by value so that the coroutine still owns them after share() has returned.
// Its caller does not await it, so a failure is caught and logged here. A null service makes it do
// nothing.
QCoro::Task<void> shareDetached(ShareService* share, QString text, QString subject)
{
    if (!share) {
        co_return;
    }
    try {
        co_await share->shareText(text, subject);
    } catch (const std::exception& e) {
        AppLogger::debug(QStringLiteral("UserWaypointsCubit"), QStringLiteral("share failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

UserWaypointsCubit::UserWaypointsCubit(UserWaypointsRepository repository, ShareService* share, Clock& clock, QObject* parent)
    : Cubit(UserWaypointsState{}, clock, parent), m_repository(std::move(repository)), m_share(share)
{
    subscribe(&UserWaypointsRepository::revision(), &RevisionCounter::changed, [this] { load(); });
}

QCoro::Task<void> UserWaypointsCubit::load()
{
    if (isClosed()) {
        co_return;
    }
    auto self = guard();
    emit(state().copyWith(true));
    const Result<std::vector<UserWaypoint>> result = co_await m_repository.list();
    // The cubit may have been destroyed or closed during the wait; self is tested first because
    // isClosed() needs a living object.
    if (!self || isClosed()) {
        co_return;
    }
    if (result.isFailure()) {
        emit(state().copyWith(false, std::nullopt, result.failure().message()));
    } else {
        emit(state().copyWith(false, result.value()));
    }
}

QCoro::Task<void> UserWaypointsCubit::refreshFromServer(bool force)
{
    auto self = guard();
    co_await m_repository.refreshFromServer(force);
    if (!self || isClosed()) {
        co_return;
    }
    // Loads even when the refresh left the revision unchanged.
    co_await load();
}

QCoro::Task<void> UserWaypointsCubit::remove(QString id)
{
    // The list follows through the revision counter.
    co_await m_repository.remove(std::move(id));
}

std::optional<UserWaypointsCubit::ShareMessage> UserWaypointsCubit::shareMessage(const std::vector<UserWaypoint>& waypoints)
{
    if (waypoints.empty()) {
        return std::nullopt;
    }
    QString token;
    QString caption;
    if (waypoints.size() == 1) {
        token = ShareEnvelope::encodeWaypoint(toShared(waypoints.front()));
        caption = QStringLiteral("Quillmarsh waypoint ") + waypoints.front().name;
    } else {
        std::vector<SharedWaypoint> carried;
        for (const UserWaypoint& waypoint : waypoints) {
            // With a limit of 50, a list of 60 stops here once 50 are carried, keeping the first
            // ones in list order.
            if (static_cast<int>(carried.size()) == ShareEnvelope::maxWaypoints) {
                break;
            }
            carried.push_back(toShared(waypoint));
        }
        token = ShareEnvelope::encodeWaypoints(carried);
        caption = QStringLiteral("Quillmarsh waypoints (") + QString::number(waypoints.size()) + QStringLiteral(")");
    }
    return ShareMessage{ShareEnvelope::shareText(token, caption), caption};
}

void UserWaypointsCubit::share(const std::vector<UserWaypoint>& waypoints)
{
    const auto message = shareMessage(waypoints);
    if (message) {
        shareDetached(m_share, message->text, message->subject);
    }
}

} // namespace qm
