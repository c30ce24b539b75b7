#pragma once

#include "domain/filing/fss_briefing.h"

#include <QJsonObject>

#include <vector>

namespace qm {

// The readers of the flight service's weather products: the surface synopsis, each airport's
// METAR (station, flight category, lead line and whole report) and TAF (all its parts once,
// in order), the convective outlook by day, winds aloft by position and the ATC delays.
class FssWeatherProducts {
public:
    static std::vector<FssItem> synopsis(const QJsonObject& category);
    static std::vector<FssItem> metars(const QJsonObject& category);
    static std::vector<FssItem> tafs(const QJsonObject& category);
    static std::vector<FssItem> outlook(const QJsonObject& category);
    static std::vector<FssItem> winds(const QJsonObject& category);
    static std::vector<FssItem> flowControl(const QJsonObject& category);
};

} // namespace qm
