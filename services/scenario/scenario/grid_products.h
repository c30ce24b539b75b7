#pragma once

#include "scenario/scenario_stations.h"
#include "scenario/weather_model.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm::services {

struct GridBox {
    double west = 0;
    double south = 0;
    double east = 0;
    double north = 0;
};

// The gridded products the app draws: the wind grid of a level, the ceiling and visibility
// archive of a forecast hour, and the winds-aloft forecasts of the larger stations.
class GridProducts {
public:
    // The heights the wind grid's levels stand for ("10m" is the surface).
    static std::optional<double> levelAltitudeFt(const QString& level);
    // u and v in metres per second on a quarter-degree grid over the box's part of the region;
    // nothing when the box and the region do not meet.
    static std::optional<QJsonObject> windGrid(const WeatherModel& model, int hour, const QString& level, const GridBox& box);
    // The NumPy archive of the ceiling and visibility grids (metres; NaN: no ceiling).
    // run: the hour of the model run it comes from; its forecast hour counts from there.
    static QByteArray cloudVisArchive(const WeatherModel& model, int hour, int run = 0);
    // The cycle the archives belong to: the anchor's time, or that of a later hour's run.
    static QString cycle(const WeatherModel& model, int hour = 0);
    // The winds and temperatures at the forecast levels over a station.
    static QJsonObject windsAloft(const WeatherModel& model, const ScenarioStation& station, int forecastHours);
    static const std::vector<int>& windsAloftLevels();
};

} // namespace qm::services
