#include "data/waypoints/waypoint_share_service.h"

#include <cmath>

namespace qm {

QStringList WaypointShareService::nameCandidates(const QString& name)
{
    QStringList candidates{name};
    const QString base = name.size() < 8 ? name : name.left(7);
    for (int digit = 2; digit <= 9; ++digit) {
        candidates.append(base + QString::number(digit));
    }
    return candidates;
}

QCoro::Task<std::vector<WaypointAcceptOutcome>> WaypointShareService::acceptAll(std::vector<SharedWaypoint> waypoints)
{
    std::vector<WaypointAcceptOutcome> outcomes;
    outcomes.reserve(waypoints.size());
    for (SharedWaypoint& waypoint : waypoints) {
        outcomes.push_back(co_await acceptOne(std::move(waypoint)));
    }
    co_return outcomes;
}

QCoro::Task<WaypointAcceptOutcome> WaypointShareService::acceptOne(SharedWaypoint waypoint)
{
    const std::optional<UserWaypoint> existing = co_await m_repository.findByName(waypoint.name);
    if (existing && std::abs(existing->lat - waypoint.lat) < kSamePlaceDegrees
        && std::abs(existing->lng - waypoint.lng) < kSamePlaceDegrees) {
        co_return WaypointAcceptOutcome{waypoint, AcceptStatus::alreadyHave, existing->name};
    }
    // The note is kept as the sender wrote it, even when longer than the save dialog lets a pilot
    // type: the sender's words are not ours to cut.
    const std::optional<QString> note = waypoint.note;
    for (const QString& candidate : nameCandidates(waypoint.name)) {
        const bool own = candidate == waypoint.name;
        if (!own && co_await m_repository.findByName(candidate)) {
            continue;
        }
        const Result<UserWaypoint> created = co_await m_repository.create(candidate, note, waypoint.lat, waypoint.lng);
        if (created.isSuccess()) {
            co_return WaypointAcceptOutcome{waypoint, own ? AcceptStatus::saved : AcceptStatus::renamed, candidate};
        }
    }
    co_return WaypointAcceptOutcome{waypoint, AcceptStatus::failed, std::nullopt};
}

} // namespace qm
