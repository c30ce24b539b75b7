#pragma once

#include "domain/procedures/procedure_waypoint.h"

#include <QStringList>

#include <vector>

namespace qm {

// The leg points of one chosen procedure, assembled from what the database holds, and what it
// could not find. A pilot must be able to tell a complete procedure from a partial one.
struct ProcedureAssembly {
    std::vector<ProcedureWaypoint> waypoints;
    // False when the airport has no segment of the procedure at all.
    bool procedureFound = false;
    // Transitions asked for that the procedure does not have, in the order asked.
    QStringList missingTransitions;
    // Fixes of the procedure that no table could place, each once, in route order. Their leg
    // points are left out of waypoints.
    QStringList unresolvedFixIds;

    bool isComplete() const { return procedureFound && missingTransitions.isEmpty() && unresolvedFixIds.isEmpty(); }

    bool operator==(const ProcedureAssembly&) const = default;
};

} // namespace qm
