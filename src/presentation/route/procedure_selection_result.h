#pragma once

#include "domain/aviation/waypoint.h"
#include "domain/procedures/procedure.h"
#include "domain/procedures/procedure_waypoint.h"

#include <vector>

namespace qm {

// The procedure the pilot chose and its complete leg sequence as the aviation database gave it.
struct ProcedureSelectionResult {
    Procedure procedure;
    std::vector<ProcedureWaypoint> waypoints;

    // The route points: every leg point with both a fix and a position, as a fix tagged with the
    // procedure's identifier, its first altitude as the restriction, its descriptor's code (absent
    // when empty) and its speed limit.
    std::vector<Waypoint> toWaypoints() const;
    bool operator==(const ProcedureSelectionResult&) const = default;
};

} // namespace qm
