#pragma once

#include "core/utils/clock.h"
#include "domain/navigation/units.h"
#include "domain/aviation/waypoint.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace qm {

enum class ActiveNavigationStatus { inactive, tracking, offRoute, arrived };

// The live guidance figures of the current leg, as the map's info boxes show them.
struct NavigationMetrics {
    std::optional<Waypoint> nextWaypoint;
    double distanceToNextNm = 0;
    double bearingToNext = 0;
    std::chrono::seconds eteToNext{0};
    double distanceRemainingNm = 0;
    std::chrono::seconds eteRemaining{0};
    double crossTrackNm = 0; // positive right of course
    int currentLegIndex = 0;
    double legProgress = 0;
    double groundSpeedKts = 0;
    QDateTime timestamp;

    // No leg yet, stamped with the clock's now (UTC).
    static NavigationMetrics empty(const Clock& clock);
    NavigationMetrics copyWith(int legIndex) const;

    QString distanceToNextFormatted(DistanceUnits units) const { return formatDistance(distanceToNextNm, units); }
    QString distanceRemainingFormatted(DistanceUnits units) const { return formatDistance(distanceRemainingNm, units); }
    // "On Track" below 0.05 of the unit, else e.g. "1.3R" / "0.3L".
    QString crossTrackFormatted(DistanceUnits units) const;
    // "005°"
    QString bearingToNextFormatted() const;
    // "--:--" for zero, else "1:07".
    QString eteToNextFormatted() const { return formatEte(eteToNext); }
    QString eteRemainingFormatted() const { return formatEte(eteRemaining); }

    bool operator==(const NavigationMetrics&) const = default;

private:
    static QString formatDistance(double nm, DistanceUnits units);
    static QString formatEte(std::chrono::seconds ete);
};

} // namespace qm
