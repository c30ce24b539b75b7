#pragma once

#include "domain/aircraft/aircraft.h"

#include <QString>

#include <optional>

namespace qm {

class EditingFlightPlan;

// What the host hands the filing sheet: the route's ends and intermediate identifiers, its cruise
// altitude (0 or less for none), an estimated time enroute and the aircraft.
struct FilingSheetInputs {
    QString departure;
    QString destination;
    QString route;
    int cruiseAltitudeFt = 0;
    std::optional<qint64> eteSeconds;
    std::optional<Aircraft> aircraft;

    // From the route being edited (at least two waypoints, else none): its ends, the identifiers
    // between them, its altitude, and its time enroute at the aircraft's cruise speed.
    static std::optional<FilingSheetInputs> fromRoute(const EditingFlightPlan& plan, std::optional<Aircraft> aircraft);
};

} // namespace qm
