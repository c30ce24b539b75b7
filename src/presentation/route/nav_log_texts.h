#pragma once

#include "domain/flight_plan/editing_flight_plan.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// The nav log's times and the words about the winds it was computed with: the departure label,
// Zulu times, the winds forecast's FOR USE window, and the winds chip's text, colour and
// explanation (the screen's and the PDF's).
class NavLogTexts {
public:
    // "Now" without a time; the time in UTC as "14:30Z" (rounded to the minute) on the present UTC
    // day, else "03-07 14:30Z".
    static QString departureTimeLabel(const std::optional<QDateTime>& departure, const QDateTime& now);
    // "14:30Z": hours and minutes in UTC after adding 30 s; "--" without a time.
    static QString formatZulu(const std::optional<QDateTime>& time);
    // True when the forecast has both ends of its FOR USE window and the time (in UTC) is before its
    // start or not before its end.
    static bool isOutsideForUseWindow(const WindsAloftForecast& forecast, const QDateTime& time);
    // "06-12Z" inside the window; "starts 06Z" before it, "expired 12Z" after; the valid time's
    // hour ("12Z") for a forecast without a window.
    static QString windsValidLabel(const WindsAloftForecast& forecast, const QDateTime& moment);
    // Ellipsoidal distance from the plan's middle waypoint to the forecast's station, NM.
    static std::optional<double> windsDistanceNm(const EditingFlightPlan& plan, const std::optional<WindsAloftForecast>& forecast);
    // "DEN winds · 06-12Z", or "no winds".
    static QString windsSourceText(const std::optional<WindsAloftForecast>& forecast, const QDateTime& moment);
    // The explanation a tap on the winds chip shows.
    static QString windsSourceExplanation(const EditingFlightPlan& plan, const std::optional<WindsAloftForecast>& forecast,
                                          const QDateTime& moment);
    // Grey without winds, amber when the moment is outside their window, cyan otherwise.
    static QColor windsSourceColor(const std::optional<WindsAloftForecast>& forecast, const QDateTime& moment);
    // The winds line printed on the PDF: "DEN winds - 06-12Z", or "no winds".
    static QString pdfWindsLabel(const std::optional<WindsAloftForecast>& forecast, const QDateTime& moment);
};

} // namespace qm
