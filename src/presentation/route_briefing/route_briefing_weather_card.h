#pragma once

#include "presentation/route_briefing/route_briefing_state.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace qm {

class Clock;

// An airport's weather card of the route briefing (departure, destination, alternate): the
// station's flight category, its METAR and its TAF, or the nearest station's when it has none.
class RouteBriefingWeatherCard {
public:
    struct WeatherChoice {
        std::optional<Metar> metar;
        bool metarIsNearest = false;
        std::optional<Taf> taf;
        bool tafIsNearest = false;
    };
    // The station's own reports, else the nearest other station within 50 nm of the position;
    // none without a position.
    static WeatherChoice chooseWeather(const QString& identifier, std::optional<LatLng> position, const std::vector<Metar>& metars,
                                       const std::vector<Taf>& tafs);
    static QWidget* make(const QString& title, const QString& icon, const QString& identifier, std::optional<LatLng> position,
                         const RouteBriefingState& state, const Clock& clock, QWidget* context);
};

} // namespace qm
