#pragma once

#include "scenario/airway_network.h"
#include "scenario/weather_model.h"

#include <QString>

#include <vector>

namespace qm::services {

// An airport that reports the weather in the scenario.
struct ScenarioStation {
    QString id; // ICAO
    QString name;
    double latitude = 0;
    double longitude = 0;
    double elevationFt = 0;
    // Larger airports (a tower and a long runway) also issue TAFs and winds aloft.
    bool forecasts = false;
};

// The scenario's reporting stations: the data pack's airports with an ICAO id inside the region,
// read from the pack's aviation database; without a pack, a built-in set of the region's main
// airports so that the services still have weather.
class ScenarioStations {
public:
    // airways: when given, also the pack's low airways inside the region.
    static std::vector<ScenarioStation> fromPack(const QString& packDir, const ScenarioRegion& region, QString* problem,
                                                 AirwayNetwork* airways = nullptr);
    static std::vector<ScenarioStation> builtIn();
    // The pack's stations, or the built-in set when the pack has none.
    static std::vector<ScenarioStation> load(const QString& packDir, const ScenarioRegion& region, AirwayNetwork* airways = nullptr);
};

} // namespace qm::services
