#pragma once

#include "scenario/weather_scenario.h"

#include <QDateTime>
#include <QString>

namespace qm::receiver {

// The text records of FIS-B's text products that the scenario has no text for: the winds and
// temperatures aloft of a station (the forecast's columns) and a restriction's NOTAM.
class FisbTexts {
public:
    // "WINDS SFO 271800Z FT 3000 6000 …", a line feed, then a column for each level: direction
    // and speed (9900 light and variable; 50 added to the direction from 100 kt), and the
    // temperature from 6,000 ft, without its sign above 24,000 ft where it is always below zero.
    // Levels within 1,500 ft of the field are blank.
    static QString windsAloft(const services::WeatherModel& model, const services::ScenarioStation& station, const QDateTime& issued);
    static QString windsColumn(double directionDegrees, double speedKt, int levelFt, double tempC);
    // "NOTAM-TFR 6/4321 271200Z …" from the scenario's FDC NOTAM of a restriction.
    static QString tfr(const QString& number, const QDateTime& issued, const QString& text);
};

} // namespace qm::receiver
