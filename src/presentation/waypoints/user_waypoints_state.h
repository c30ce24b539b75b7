#pragma once

#include "domain/waypoints/user_waypoint.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

struct UserWaypointsState {
    bool isLoading = false;
    std::vector<UserWaypoint> waypoints; // sorted by name
    std::optional<QString> error;        // the last failed load's message

    // The loading flag is always given; the list is kept unless given; the error is cleared unless given.
    UserWaypointsState copyWith(bool loading, std::optional<std::vector<UserWaypoint>> list = std::nullopt,
                                std::optional<QString> newError = std::nullopt) const
    {
        return {loading, list ? std::move(*list) : waypoints, std::move(newError)};
    }

    bool operator==(const UserWaypointsState&) const = default;
};

} // namespace qm
