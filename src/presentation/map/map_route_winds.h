#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng.h"
#include "domain/aviation/waypoint.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class WeatherBloc;
class WeatherRepository;

// The winds aloft route planning keeps for the route being edited, in a weather holder of its own:
// asked once near the route's middle, not again for the same area while nothing came back, and
// given up after a timeout so a lost answer does not stop the next request.
class MapRouteWinds : public QObject {
    Q_OBJECT
public:
    static constexpr double kRadiusNm = 100.0;
    static constexpr int kForecastHours = 6;
    static constexpr qint64 kRequestTimeoutMs = 30'000;

    MapRouteWinds(Clock& clock, std::unique_ptr<WeatherRepository> repository, QObject* parent = nullptr);
    // Closes the holder; its last states reach nobody.
    ~MapRouteWinds() override;

    // Asks for winds near the middle of a route of two points or more, unless they are held or asked.
    void ensureFor(const std::vector<Waypoint>& waypoints);
    std::optional<WindsAloftForecast> forTime(LatLng position, const QDateTime& time) const;

    WeatherBloc* holder() const { return m_weather.get(); }
    int requests() const { return m_requests; }

Q_SIGNALS:
    // The holder has a new state (an answer came).
    void changed();

private:
    void cancelTimeout();

    Clock& m_clock;
    std::unique_ptr<WeatherBloc> m_weather;
    bool m_inFlight = false;
    std::optional<LatLng> m_lastRequest;
    std::optional<Clock::TimerId> m_timeout;
    int m_requests = 0;
};

} // namespace qm
