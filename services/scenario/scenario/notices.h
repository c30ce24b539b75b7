#pragma once

#include "scenario/weather_model.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qm::services {

// What the scenario's day holds besides the weather: the convective outlooks for today and the
// next two days, the temporary flight restrictions and the NOTAMs, with times on its clock.
class Notices {
public:
    // Day 1 from the storms along the front, days 2 and 3 from where it goes next.
    static QJsonObject convectiveOutlook(const WeatherModel& model, int day);
    static QJsonArray tfrs(const WeatherModel& model);
    // Every NOTAM: a runway closed, lights out, a navaid out of service, a crane, and the FDC
    // NOTAMs of the restrictions.
    static QJsonArray notams(const WeatherModel& model);
};

} // namespace qm::services
