#pragma once

#include "core/utils/lat_lng.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace qm {

class AirportBloc;
class AirportLocalDataSource;
class WeatherBloc;

// What the airport screen asks of its weather holder beyond the chosen airport's own reports:
// the reports of stations within 50 NM when the airport has none of its own, and the winds aloft
// once per airport when no held forecast lies within 100 NM. Each is asked once per airport.
class AirportWeatherRequests : public QObject {
    Q_OBJECT
public:
    static constexpr double kNearbyWeatherRadiusNm = 50.0;
    static constexpr int kNearbyWeatherMax = 15;
    static constexpr double kWindsRadiusNm = 100.0;

    AirportWeatherRequests(AirportBloc& airports, WeatherBloc& weather, std::shared_ptr<AirportLocalDataSource> airportData,
                           QObject* parent = nullptr);

    // Looks at the chosen airport and what the holder has, and asks for what is missing.
    void evaluate();
    // The pilot's refresh: the airport's own reports and its winds, asked again.
    void refresh();

private:
    QCoro::Task<> loadNearbyWeather(LatLng origin, QString id);

    AirportBloc& m_airports;
    WeatherBloc& m_weather;
    std::shared_ptr<AirportLocalDataSource> m_airportData;
    std::optional<QString> m_nearbyWeatherGuard;
    std::optional<QString> m_windsGuard;
};

} // namespace qm
