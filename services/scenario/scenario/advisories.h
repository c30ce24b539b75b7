#pragma once

#include "scenario/weather_model.h"

#include <QJsonArray>
#include <QJsonObject>

#include <vector>

namespace qm::services {

// An AIRMET or SIGMET area: its outline (longitude, latitude pairs, closed) and the report.
struct Advisory {
    QString type;   // "AIRMET" or "SIGMET"
    QString hazard; // IFR, TURB, ICE, CONVECTIVE
    int fromHour = 0;
    int toHour = 0; // exclusive
    std::vector<std::pair<double, double>> outline;
    QJsonObject json;
};

// The advisories the scenario's weather calls for: AIRMET Sierra where ceilings or visibility
// are below IFR limits, Tango where the wind makes the air rough, Zulu where clouds and rain
// meet freezing temperatures aloft, each over its six hours; convective SIGMETs for the storms,
// each for two hours. Every area is the outline around the cells it is issued for.
class Advisories {
public:
    static std::vector<Advisory> issue(const WeatherModel& model);
    // Whether a point lies inside an outline.
    static bool contains(const std::vector<std::pair<double, double>>& outline, double latitude, double longitude);
    // Pilot reports of the hour along the region's busy routes, as the weather API sends them.
    static QJsonArray pilotReports(const WeatherModel& model, int hour);
};

} // namespace qm::services
