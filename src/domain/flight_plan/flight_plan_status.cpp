/*
 * The text is lower-cased before the lookup, so "FILED" reads as filed.
 */
#include "domain/flight_plan/flight_plan_status.h"

namespace qm {

FlightPlanStatus flightPlanStatusFromString(const QString& text)
{
    return enumFromStored<FlightPlanStatus>(text.toLower()).value_or(FlightPlanStatus::draft);
}

} // namespace qm
