/*
 * Formats the log's instants and durations, rounding to the minute before hours and minutes are
 * split.
 */
#include "domain/flight_plan/nav_log_leg.h"

#include <cmath>

namespace qm {

QString NavLogLeg::formatZulu(const std::optional<QDateTime>& time)
{
    if (!time || !time->isValid()) {
        return QStringLiteral("--");
    }
    // Adding 30 s and then ignoring the seconds rounds to the nearest minute, and the date
    // arithmetic carries 23:59:45 over to 00:00.
    const QDateTime rounded = time->toUTC().addSecs(30);
    const QTime clock = rounded.time();
    return QStringLiteral("%1:%2Z").arg(clock.hour(), 2, 10, QLatin1Char('0')).arg(clock.minute(), 2, 10, QLatin1Char('0'));
}

QString NavLogLeg::formatWholeMinutes(std::chrono::milliseconds duration)
{
    // Rounding before the hour test makes 59 min 40 s "1h00m" and not "60m".
    const long long minutes = std::llround(static_cast<double>(duration.count()) / 60000.0);
    if (minutes < 60) {
        return QStringLiteral("%1m").arg(minutes);
    }
    return QStringLiteral("%1h%2m").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace qm
