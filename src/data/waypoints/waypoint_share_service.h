#pragma once

#include "data/waypoints/user_waypoints_repository.h"
#include "data/waypoints/waypoint_accept_outcome.h"

#include <QStringList>

#include <vector>

namespace qm {

// Stores waypoints received in a share token among the pilot's own: one already held at the
// same place is recognised, a new one keeps its name, and one whose name is taken by another
// point is saved under a numbered variant (CAMP1 → CAMP12 … CAMP19).
class WaypointShareService {
public:
    // Same place: both coordinates differ by less than this (about 33 m of latitude).
    static constexpr double kSamePlaceDegrees = 0.0003;
    explicit WaypointShareService(UserWaypointsRepository repository) : m_repository(std::move(repository)) {}

    // One outcome per waypoint, in order; each is stored before the next is looked at, so a name
    // taken by an earlier waypoint of the same token is seen by the later ones. Never fails.
    QCoro::Task<std::vector<WaypointAcceptOutcome>> acceptAll(std::vector<SharedWaypoint> waypoints);

    // The received name, then a base (the name, or its first 7 characters when it has 8)
    // followed by 2 … 9.
    static QStringList nameCandidates(const QString& name);

private:
    QCoro::Task<WaypointAcceptOutcome> acceptOne(SharedWaypoint waypoint);

    UserWaypointsRepository m_repository;
};

} // namespace qm
