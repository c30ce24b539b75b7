#include "support/flight_plan_generator.h"

#include "support/route_generator.h"

namespace qm::bench {

EditingFlightPlan generateFlightPlan(int count, std::uint64_t seed)
{
    const std::vector<LatLng> points = generateRoute(count, seed);
    EditingFlightPlan plan;
    plan.name = QStringLiteral("Cross-country");
    plan.departure = QStringLiteral("KAPA");
    plan.destination = QStringLiteral("KSLC");
    plan.cruiseAltitude = 9500;
    for (std::size_t i = 0; i < points.size(); ++i) {
        Waypoint w;
        w.type = i == 0 || i + 1 == points.size() ? WaypointType::airport : WaypointType::fix;
        w.identifier = QStringLiteral("WP%1").arg(i);
        w.location = points[i];
        plan.waypoints.push_back(w);
    }
    return plan;
}

Aircraft touringAircraft()
{
    Aircraft a;
    a.tailNumber = QStringLiteral("N123AB");
    a.type = QStringLiteral("PA28");
    a.cruiseSpeedKts = 125;
    a.fuelBurnGph = 10;
    a.usableFuelGal = 48;
    a.taxiFuelGal = 1.2;
    a.climbRateFpm = 600;
    a.climbSpeedKias = 85;
    a.climbFuelBurnGph = 13;
    a.descentRateFpm = 500;
    a.descentSpeedKias = 130;
    a.descentFuelBurnGph = 7;
    return a;
}

WindsAloftForecast stationForecast()
{
    WindsAloftForecast f;
    f.stationId = QStringLiteral("DEN");
    f.location = {39.86, -104.67};
    f.validTime = QDateTime(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC);
    f.validFrom = f.validTime;
    f.validTo = f.validTime.addSecs(6 * 3600);
    f.levels = {
        {12000, 260, 35, -9}, {3000, std::nullopt, 4, std::nullopt}, {6000, 230, 15, 8},  {9000, 250, 25, 1},
        {18000, 270, 50, -21}, {24000, 275, 65, -33},                 {30000, 280, 80, -45}, {34000, 280, 85, -51},
        {39000, 285, 70, -55},
    };
    return f;
}

} // namespace qm::bench
