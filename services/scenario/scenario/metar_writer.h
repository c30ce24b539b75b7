#pragma once

#include "scenario/scenario_stations.h"
#include "scenario/weather_model.h"

#include <QDateTime>
#include <QJsonObject>

namespace qm::services {

// One observation as the weather API sends it: the raw report pilots read and the fields
// decoded from it.
struct MetarReport {
    QString stationId;
    QString rawText;
    QString flightCategory;
    std::optional<int> ceilingFt;
    double visibilityMi = 10;
    QStringList weather;
    QJsonObject json;
};

// Writes METARs and SPECIs from the scenario's weather at a station.
class MetarWriter {
public:
    // speci: a special report, made when the conditions changed category since the hour's
    // routine report.
    static MetarReport write(const WeatherModel& model, const ScenarioStation& station, int hour, const QDateTime& observed, bool speci);
};

} // namespace qm::services
