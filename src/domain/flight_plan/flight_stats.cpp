/*
 * Turns the route's summary figures into display text, with dashes in place of a zero.
 */
#include "domain/flight_plan/flight_stats.h"

#include "domain/navigation/unit_formatter.h"

namespace qm {

QString FlightStats::distanceFormatted(DistanceUnits units) const
{
    if (totalDistanceNm == 0) {
        return QStringLiteral("--");
    }
    return UnitFormatter::distance(units, totalDistanceNm, 0);
}

QString FlightStats::eteFormatted() const
{
    // The minutes are already whole; a duration of seconds never reaches here as more than 0.
    const long long minutes = ete.count();
    // A negative time shows dashes as well.
    if (minutes <= 0) {
        return QStringLiteral("--");
    }
    if (minutes < 60) {
        return QString::number(minutes) + QStringLiteral("m");
    }
    // The remainder is padded to two digits, so 125 minutes reads "2h05m".
    return QString::number(minutes / 60) + QStringLiteral("h") + QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0')) +
        QStringLiteral("m");
}

QString FlightStats::fuelFormatted() const
{
    // Only an exact zero is dashed; 0.04 gallons still shows as "0.0 gal".
    if (fuelGal == 0) {
        return QStringLiteral("--");
    }
    return QString::number(fuelGal, 'f', 1) + QStringLiteral(" gal");
}

} // namespace qm
