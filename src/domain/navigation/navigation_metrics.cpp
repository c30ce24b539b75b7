/*
 * Turns the figures of the current leg into short display texts and makes empty or re-indexed
 * copies of them. Distances stay in nautical miles and are converted only while a text is written,
 * so the stored figures do not depend on the chosen units.
 */
#include "domain/navigation/navigation_metrics.h"

#include "domain/navigation/unit_formatter.h"

#include <cmath>

namespace qm {

NavigationMetrics NavigationMetrics::empty(const Clock& clock)
{
    NavigationMetrics m;
    m.timestamp = clock.now();
    return m;
}

NavigationMetrics NavigationMetrics::copyWith(int legIndex) const
{
    NavigationMetrics m = *this;
    m.currentLegIndex = legIndex;
    return m;
}

QString NavigationMetrics::formatDistance(double nm, DistanceUnits units)
{
    // Compared in nautical miles before conversion, so "<0.1 km" can stand for 0.17 km.
    if (!(nm >= 0.1)) {
        return QStringLiteral("<0.1 ") + UnitFormatter::unitText(units);
    }
    return UnitFormatter::distance(units, nm);
}

QString NavigationMetrics::crossTrackFormatted(DistanceUnits units) const
{
    // The limit applies after conversion: 0.04 NM reads "On Track" in nautical miles, but as 0.074
    // km it gives "0.1R" or "0.1L".
    const double value = UnitFormatter::convertDistance(units, std::abs(crossTrackNm));
    if (!(value >= 0.05)) {
        return QStringLiteral("On Track");
    }
    return QString::number(value, 'f', 1) + (crossTrackNm > 0 ? QLatin1Char('R') : QLatin1Char('L'));
}

QString NavigationMetrics::bearingToNextFormatted() const
{
    // std::llround has no defined result for a value that is not finite, so such a bearing shows
    // as 000°.
    const long long degrees = std::isfinite(bearingToNext) ? UnitFormatter::roundHalfAway(bearingToNext) : 0;
    return QStringLiteral("%1°").arg(degrees, 3, 10, QLatin1Char('0'));
}

QString NavigationMetrics::formatEte(std::chrono::seconds ete)
{
    if (ete.count() <= 0) {
        return QStringLiteral("--:--");
    }
    // Seconds are dropped, not rounded: 4079 s is 67 minutes, shown as "1:07", and 59 s shows
    // "0:00".
    const auto minutes = ete.count() / 60;
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace qm
