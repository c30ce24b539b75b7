#pragma once

#include "presentation/common/route_location.h"

#include <optional>

namespace qm {

// What a "/map" location asks of the map screen: an initial camera, planning mode, and an
// airport to add to the route with its position. Values that are no number count as absent.
struct MapRouteArgs {
    std::optional<double> initialLatitude;
    std::optional<double> initialLongitude;
    std::optional<double> initialZoom;
    bool startInPlanningMode = false;
    std::optional<QString> addAirport;
    std::optional<double> airportLatitude;
    std::optional<double> airportLongitude;

    static MapRouteArgs fromLocation(const RouteLocation& location);
    bool operator==(const MapRouteArgs&) const = default;
};

} // namespace qm
