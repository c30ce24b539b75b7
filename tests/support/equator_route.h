#pragma once

#include "domain/aviation/waypoint.h"
#include "domain/common/geodesy.h"

#include <QString>

#include <initializer_list>
#include <vector>

namespace qm::test {

// Waypoints eastward along the equator from (0, 0), each leg exactly the given number of
// ellipsoidal nautical miles; named P0, P1, … The true course of every leg is 090.
inline std::vector<Waypoint> equatorRoute(std::initializer_list<double> legsNm)
{
    std::vector<Waypoint> route;
    LatLng at{0.0, 0.0};
    const auto add = [&route](LatLng location) {
        Waypoint point;
        point.type = WaypointType::fix;
        point.identifier = QStringLiteral("P%1").arg(route.size());
        point.location = location;
        route.push_back(point);
    };
    add(at);
    for (double legNm : legsNm) {
        at = Geodesy::destinationPoint(at, legNm * 1852.0, 90.0);
        add(at);
    }
    return route;
}

} // namespace qm::test
