#pragma once

#include "domain/flight_plan/flight_phase.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace qm {

// One leg of a navigation log. Degrees true, knots, nautical miles, feet, gallons.
struct NavLogLeg {
    // 1 for the first leg.
    int legNumber = 0;
    QString fromId;
    QString toId;
    // Initial true course, [0, 360).
    double trueCourse = 0;
    double distanceNm = 0;
    int altitudeFt = 0;
    FlightPhase phase = FlightPhase::cruise;
    // Where the wind blows from; none when unknown.
    std::optional<double> windDirection;
    // None when no wind is known; 0 for a light and variable wind.
    std::optional<double> windSpeedKts;
    double trueAirspeedKts = 0;
    double groundSpeedKts = 0;
    // Positive: the heading lies right of the course. 0 without wind.
    double windCorrectionAngle = 0;
    // [0, 360).
    double heading = 0;
    std::chrono::milliseconds legTime{0};
    double legFuelGal = 0;
    std::chrono::milliseconds cumulativeTime{0};
    double cumulativeFuelGal = 0;
    double fuelRemainingGal = 0;
    // Departure time plus the cumulative time, in the departure time's own zone.
    QDateTime eta;

    QString etaFormatted() const { return formatZulu(eta); }
    QString eteFormatted() const { return formatWholeMinutes(legTime); }

    // "HH:MMZ" of the time in UTC, rounded to the nearest minute (a half minute up): 13:59:45
    // gives "14:00Z". "--" for no time or one that is not valid.
    static QString formatZulu(const std::optional<QDateTime>& time);
    // The nearest whole minutes (a half minute away from zero): "45m" below an hour, else
    // "1h05m".
    static QString formatWholeMinutes(std::chrono::milliseconds duration);

    bool operator==(const NavLogLeg&) const = default;
};

} // namespace qm
