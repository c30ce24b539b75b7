#pragma once

#include "domain/waypoints/user_waypoint.h"
#include "platform/map/marker_layer.h"

namespace qm {

// A pilot's own point on the map: an amber flag above its name. The whole 86 x 44 box takes the tap.
class UserWaypointMarker {
public:
    static constexpr double kWidth = 86;
    static constexpr double kHeight = 44;

    static MapMarker marker(const UserWaypoint& waypoint, std::function<void()> onTap);
    static void paint(QPainter& painter, const QSizeF& size, const QString& name);
};

} // namespace qm
