#include "domain/flight_plan/flight_plan_status.h"

namespace qm {

QString jsonText(FlightPlanStatus status)
{
    return enumName(status);
}

QString label(FlightPlanStatus status)
{
    switch (status) {
    case FlightPlanStatus::draft: return QStringLiteral("Draft");
    case FlightPlanStatus::filed: return QStringLiteral("Filed");
    case FlightPlanStatus::active: return QStringLiteral("Active");
    case FlightPlanStatus::completed: return QStringLiteral("Completed");
    case FlightPlanStatus::cancelled: return QStringLiteral("Cancelled");
    }
    return QStringLiteral("Draft");
}

FlightPlanStatus flightPlanStatusFromString(const QString& text)
{
    const QString lower = text.toLower();
    for (FlightPlanStatus status : {FlightPlanStatus::draft, FlightPlanStatus::filed, FlightPlanStatus::active,
                                    FlightPlanStatus::completed, FlightPlanStatus::cancelled}) {
        if (lower == jsonText(status)) {
            return status;
        }
    }
    return FlightPlanStatus::draft;
}

} // namespace qm
