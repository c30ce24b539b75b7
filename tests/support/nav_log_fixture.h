#pragma once

#include "domain/aircraft/aircraft.h"
#include "domain/aviation/waypoint.h"
#include "domain/common/geodesy.h"
#include "domain/flight_plan/editing_flight_plan.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <QDateTime>

#include <vector>

namespace qm::test {

// A Cessna-182-like aircraft with climb and descent figures, so that a log has climb and descent
// legs: 130 kt at 11 gph, climb 700 fpm at 80 kt burning 14 gph, descent 500 fpm at 130 kt
// burning 8 gph, the given usable fuel.
inline Aircraft navLogAircraft(double usableFuelGal = 56)
{
    Aircraft a;
    a.id = QStringLiteral("ac-182");
    a.tailNumber = QStringLiteral("N512SR");
    a.type = QStringLiteral("C182");
    a.cruiseSpeedKts = 130;
    a.fuelBurnGph = 11;
    a.usableFuelGal = usableFuelGal;
    a.climbRateFpm = 700;
    a.climbSpeedKias = 80;
    a.climbFuelBurnGph = 14;
    a.descentRateFpm = 500;
    a.descentSpeedKias = 130;
    a.descentFuelBurnGph = 8;
    return a;
}

// A plan whose waypoints run east from near Denver, leg after leg of the given lengths (NM);
// the points are named as their index says ("WP0", "WP1", …) unless names are given.
inline EditingFlightPlan navLogPlan(const std::vector<double>& legsNm, int cruiseAltitudeFt = 8500,
                                    std::vector<QString> names = {})
{
    EditingFlightPlan plan;
    plan.cruiseAltitude = cruiseAltitudeFt;
    LatLng at{39.57, -104.85};
    for (std::size_t i = 0; i <= legsNm.size(); ++i) {
        Waypoint w;
        w.type = i == 0 || i == legsNm.size() ? WaypointType::airport : WaypointType::fix;
        w.identifier = i < names.size() ? names[i] : QStringLiteral("WP%1").arg(i);
        w.location = at;
        plan.waypoints.push_back(w);
        if (i < legsNm.size()) {
            // A gentle zig-zag so the courses differ from leg to leg.
            at = Geodesy::destinationPoint(at, legsNm[i] * 1852.0, i % 2 == 0 ? 95.0 : 80.0);
        }
    }
    plan.departure = plan.waypoints.front().identifier;
    plan.destination = plan.waypoints.back().identifier;
    return plan;
}

// A forecast at the given station with one wind at every level from 3,000 to 18,000 ft.
inline WindsAloftForecast navLogForecast(const QString& station, LatLng at, std::optional<int> direction, int speedKt,
                                         std::optional<QDateTime> validFrom, std::optional<QDateTime> validTo,
                                         const QDateTime& validTime)
{
    WindsAloftForecast f;
    f.stationId = station;
    f.location = at;
    f.validTime = validTime;
    f.validFrom = validFrom;
    f.validTo = validTo;
    for (int altitude : {3000, 6000, 9000, 12000, 18000}) {
        f.levels.push_back(WindsAloftLevel{altitude, direction, speedKt, std::nullopt});
    }
    return f;
}

} // namespace qm::test
