#pragma once

#include "scenario/scenario_stations.h"
#include "scenario/weather_model.h"

#include <QJsonObject>

namespace qm::services {

struct TafReport {
    QString stationId;
    QString rawText;
    QJsonObject json;
};

// Writes a station's TAF over the scenario's hours: the conditions of the first hour, an FM group
// wherever the prevailing weather changes, TEMPO for thunderstorms over the field and PROB30 for
// those nearby.
class TafWriter {
public:
    static TafReport write(const WeatherModel& model, const ScenarioStation& station);
};

} // namespace qm::services
