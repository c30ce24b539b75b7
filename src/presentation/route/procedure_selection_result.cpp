#include "presentation/route/procedure_selection_result.h"

namespace qm {

std::vector<Waypoint> ProcedureSelectionResult::toWaypoints() const
{
    std::vector<Waypoint> out;
    for (const ProcedureWaypoint& leg : waypoints) {
        if (!leg.fixId || leg.fixId->isEmpty() || !leg.location) {
            continue;
        }
        Waypoint point;
        point.type = WaypointType::fix;
        point.identifier = *leg.fixId;
        point.location = *leg.location;
        point.procedureId = procedure.procedureId;
        point.altitudeRestriction = leg.altitude1;
        const QString code = storedText(leg.altitudeDesc);
        if (!code.isEmpty()) {
            point.altitudeDesc = code;
        }
        point.speedRestriction = leg.speedLimit;
        out.push_back(std::move(point));
    }
    return out;
}

} // namespace qm
