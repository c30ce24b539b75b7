#include "presentation/map/map_route_winds.h"

#include "domain/common/geodesy.h"
#include "domain/weather/weather_repository.h"
#include "presentation/weather/weather_bloc.h"

#include <QPointer>

namespace qm {

MapRouteWinds::MapRouteWinds(Clock& clock, std::unique_ptr<WeatherRepository> repository, QObject* parent)
    : QObject(parent), m_clock(clock)
{
    WeatherBloc::Options options;
    options.enableAutoRefresh = false;
    m_weather = std::make_unique<WeatherBloc>(std::move(repository), options, m_clock);
    connect(m_weather.get(), &BlocBase::stateChanged, this, [this] {
        m_inFlight = false;
        cancelTimeout();
        Q_EMIT changed();
    });
}

MapRouteWinds::~MapRouteWinds()
{
    cancelTimeout();
    disconnect(m_weather.get(), nullptr, this, nullptr);
    m_weather->close();
}

void MapRouteWinds::cancelTimeout()
{
    if (m_timeout) {
        m_clock.cancel(*m_timeout);
        m_timeout.reset();
    }
}

std::optional<WindsAloftForecast> MapRouteWinds::forTime(LatLng position, const QDateTime& time) const
{
    const WindsAloftForecast* forecast = m_weather->state().getWindsAloftForTime(position, time);
    return forecast ? std::optional<WindsAloftForecast>(*forecast) : std::nullopt;
}

void MapRouteWinds::ensureFor(const std::vector<Waypoint>& waypoints)
{
    if (waypoints.size() < 2 || m_inFlight) {
        return;
    }
    const LatLng middle = waypoints[waypoints.size() / 2].location;
    const auto near = [&middle](LatLng other, double limitNm) {
        try {
            return Geodesy::distanceNm(middle, other) <= limitNm;
        } catch (const std::exception&) {
            return false;
        }
    };
    // Winds held for a station near the route's middle serve it; far-off winds do not.
    for (const auto& [key, forecast] : m_weather->state().windsAloft) {
        if (near(forecast.location, kRadiusNm)) {
            return;
        }
    }
    // Asked here already and nothing came back near it: not asked again for the same area.
    if (m_lastRequest && near(*m_lastRequest, 25.0)) {
        return;
    }
    m_inFlight = true;
    m_lastRequest = middle;
    ++m_requests;
    m_weather->add(LoadWindsAloft{middle.latitude, middle.longitude, kRadiusNm, kForecastHours});
    QPointer<MapRouteWinds> self(this);
    m_timeout = m_clock.schedule(kRequestTimeoutMs, [self] {
        if (self) {
            self->m_timeout.reset();
            self->m_inFlight = false;
        }
    });
}

} // namespace qm
