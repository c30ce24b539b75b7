#pragma once

#include "domain/aviation/waypoint.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class WaypointSearchService;

// The magnetic variation of a route, in degrees east (west negative): the mean of the variations
// the aviation database gives for the route's airports and navaids; none when it gives none (or
// cannot be read). Fixes, user waypoints and coordinates carry no variation.
QCoro::Task<std::optional<double>> routeMagneticVariation(std::shared_ptr<WaypointSearchService> search, std::vector<Waypoint> waypoints);

} // namespace qm
