#include "presentation/filing/filing_sheet_inputs.h"

#include "domain/flight_plan/editing_flight_plan.h"

#include <QStringList>

namespace qm {

std::optional<FilingSheetInputs> FilingSheetInputs::fromRoute(const EditingFlightPlan& plan, std::optional<Aircraft> aircraft)
{
    if (plan.waypoints.size() < 2) {
        return std::nullopt;
    }
    FilingSheetInputs in;
    in.departure = plan.waypoints.front().identifier;
    in.destination = plan.waypoints.back().identifier;
    QStringList middle;
    for (std::size_t i = 1; i + 1 < plan.waypoints.size(); ++i) {
        middle << plan.waypoints[i].identifier;
    }
    in.route = middle.join(QLatin1Char(' '));
    in.cruiseAltitudeFt = plan.cruiseAltitude.value_or(0);
    if (aircraft && aircraft->cruiseSpeedKts > 0) {
        const qint64 seconds = static_cast<qint64>(plan.calculateEte(aircraft->cruiseSpeedKts).count()) * 60;
        if (seconds > 0) {
            in.eteSeconds = seconds;
        }
    }
    in.aircraft = std::move(aircraft);
    return in;
}

} // namespace qm
