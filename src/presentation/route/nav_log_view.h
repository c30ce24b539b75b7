#pragma once

#include "domain/weather/winds_aloft_forecast.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// The navigation log's shared texts and tests, used by the route panel's departure row.
class NavLogView {
public:
    // "Now" without a time; the time in UTC as "14:30Z" (rounded to the minute) on the present UTC
    // day, else "03-07 14:30Z".
    static QString departureTimeLabel(const std::optional<QDateTime>& departure, const QDateTime& now);
    // "14:30Z": hours and minutes in UTC after adding 30 s; "--" without a time.
    static QString formatZulu(const std::optional<QDateTime>& time);
    // True when the forecast has both ends of its FOR USE window and the time (in UTC) is before its
    // start or not before its end.
    static bool isOutsideForUseWindow(const WindsAloftForecast& forecast, const QDateTime& time);
};

} // namespace qm
