#pragma once

#include "core/utils/clock.h"
#include "domain/aviation/airport.h"
#include "domain/common/geodesy.h"
#include "presentation/weather/weather_display_units.h"
#include "presentation/weather/weather_state.h"

#include <QWidget>

#include <functional>
#include <limits>
#include <optional>

namespace qm {

// The Weather tab: the airport's METAR and TAF, or those of the nearest reporting station within
// 50 NM when it has none (with a "Nearest ... from" note), and the nearest winds-aloft forecast
// within 100 NM.
class AirportWeatherTab : public QWidget {
    Q_OBJECT
public:
    template <typename T>
    struct Nearest {
        const T* item = nullptr;
        double distanceNm = 0;
    };

    // The entry nearest the origin (geodesic distance on WGS-84) that is not `excluded` and at
    // most maxNm away; the earlier of equals wins; a station exactly maxNm away qualifies.
    template <typename T>
    static std::optional<Nearest<T>> findNearest(const StationMap<T>& items, const QString& excluded, LatLng origin,
                                                 const std::function<LatLng(const T&)>& positionOf, double maxNm = 50.0)
    {
        std::optional<Nearest<T>> best;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (const auto& [key, item] : items) {
            if (key == excluded) {
                continue;
            }
            double distance = 0;
            try {
                distance = Geodesy::distanceMeters(origin, positionOf(item)) / 1852.0;
            } catch (const GeodesyError&) {
                continue;
            }
            if (distance < bestDistance && distance <= maxNm) {
                bestDistance = distance;
                best = Nearest<T>{&item, distance};
            }
        }
        return best;
    }

    // The METAR, TAF and winds-aloft forecast the tab shows for the airport.
    struct Shown {
        const Metar* metar = nullptr;
        std::optional<double> metarDistanceNm; // set for a substitute
        const Taf* taf = nullptr;
        std::optional<double> tafDistanceNm;
        const WindsAloftForecast* winds = nullptr;
    };
    static Shown choose(const QString& displayId, const std::optional<Airport>& airport, const WeatherState& weather);

    AirportWeatherTab(const QString& displayId, const std::optional<Airport>& airport, const WeatherState& weather,
                      WeatherDisplayUnits units, const Clock& clock, std::function<void()> onRefresh, QWidget* parent = nullptr);
};

} // namespace qm
