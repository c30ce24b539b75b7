/*
 * Derives the log's summary figures from its legs. Time, fuel and arrival come from the last leg,
 * which carries the running totals, so the legs must stay in flying order; only the distance is
 * summed here.
 */
#include "domain/flight_plan/nav_log.h"

#include <cmath>

namespace qm {

double NavLog::totalDistanceNm() const
{
    double total = 0;
    for (const NavLogLeg& leg : legs) {
        total += leg.distanceNm;
    }
    return total;
}

std::chrono::milliseconds NavLog::totalEte() const
{
    return legs.empty() ? std::chrono::milliseconds(0) : legs.back().cumulativeTime;
}

double NavLog::totalFuelGal() const
{
    return legs.empty() ? 0.0 : legs.back().cumulativeFuelGal;
}

double NavLog::reserveFuelGal() const
{
    if (legs.empty()) {
        return 0.0;
    }
    // The time is cut to whole minutes first: 90 min 40 s counts as 1.5 h, so 15 gallons burned
    // gives 10 an hour and a 45-minute reserve of 7.5.
    const double hours = static_cast<double>(std::chrono::duration_cast<std::chrono::minutes>(totalEte()).count()) / 60.0;
    if (!(hours > 0)) {
        return 0.0;
    }
    const double reserveHours = static_cast<double>(reserveTime(reserveType).count()) / 60.0;
    return totalFuelGal() / hours * reserveHours;
}

std::optional<QDateTime> NavLog::arrivalTime() const
{
    if (legs.empty()) {
        return std::nullopt;
    }
    return legs.back().eta;
}

QString NavLog::totalEteFormatted() const
{
    // Rounded, not cut: 29 s shows dashes, 30 s goes on as "1m".
    if (std::llround(static_cast<double>(totalEte().count()) / 60000.0) == 0) {
        return QStringLiteral("--");
    }
    return NavLogLeg::formatWholeMinutes(totalEte());
}

} // namespace qm
