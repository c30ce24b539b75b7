#pragma once

#include "domain/waypoints/shared_waypoint.h"

#include <QString>

#include <optional>

namespace qm {

enum class AcceptStatus {
    saved,       // stored under its own name
    renamed,     // stored under a numbered variant because its name was taken
    alreadyHave, // a waypoint of that name already lies at the same place; nothing stored
    failed,      // no name could be used; nothing stored
};

// What became of one received waypoint.
struct WaypointAcceptOutcome {
    SharedWaypoint waypoint;
    AcceptStatus status = AcceptStatus::failed;
    // The created name (saved, renamed), the existing waypoint's name (alreadyHave), none (failed).
    std::optional<QString> savedAs;

    bool operator==(const WaypointAcceptOutcome&) const = default;
};

} // namespace qm
