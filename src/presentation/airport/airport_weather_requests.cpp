#include "presentation/airport/airport_weather_requests.h"

#include "core/error/error_message.h"
#include "core/log/app_logger.h"
#include "data/aviation/airport_local_data_source.h"
#include "presentation/airport/airport_bloc.h"
#include "presentation/airport/airport_weather_tab.h"
#include "presentation/airport/plates_screen.h"
#include "presentation/weather/weather_bloc.h"

#include <QPointer>

#include <exception>

namespace qm {
namespace {

const QString kWeatherRequestsLog = QStringLiteral("PlatesScreen");

} // namespace

AirportWeatherRequests::AirportWeatherRequests(AirportBloc& airports, WeatherBloc& weather,
                                               std::shared_ptr<AirportLocalDataSource> airportData, QObject* parent)
    : QObject(parent), m_airports(airports), m_weather(weather), m_airportData(std::move(airportData))
{
}

void AirportWeatherRequests::evaluate()
{
    const AirportState& airportState = m_airports.state();
    if (!airportState.selectedAirport) {
        return;
    }
    const Airport& airport = *airportState.selectedAirport;
    const QString id = PlatesScreen::displayId(airport).toUpper();
    const WeatherState& weather = m_weather.state();
    const bool ownMetar = weather.metars.contains(id);
    const bool ownTaf = weather.tafs.contains(id);
    if (!(ownMetar && ownTaf) && weather.status != WeatherStatus::loading) {
        const AirportWeatherTab::Shown shown = AirportWeatherTab::choose(PlatesScreen::displayId(airport), airport, weather);
        const bool nearestMetar = !ownMetar && shown.metar;
        const bool nearestTaf = !ownTaf && shown.taf;
        if (!(nearestMetar && nearestTaf)) {
            loadNearbyWeather(airport.location, id);
        }
    }
    // Winds aloft: asked once per airport whenever no held forecast lies within 100 NM of it
    // (not only when none is held at all, which left a second airport without winds).
    if (m_windsGuard != id) {
        const bool heldNearby = AirportWeatherTab::findNearest<WindsAloftForecast>(
                                    weather.windsAloft, QString(), airport.location, [](const WindsAloftForecast& f) { return f.location; },
                                    kWindsRadiusNm)
                                    .has_value();
        if (!heldNearby) {
            m_windsGuard = id;
            m_weather.add(LoadWindsAloft{airport.location.latitude, airport.location.longitude, kWindsRadiusNm, 6});
        }
    }
}

QCoro::Task<> AirportWeatherRequests::loadNearbyWeather(LatLng origin, QString id)
{
    if (m_nearbyWeatherGuard == id) {
        co_return;
    }
    // Set before any wait, so the rebuilds that follow do not ask again.
    m_nearbyWeatherGuard = id;
    QPointer<AirportWeatherRequests> self(this);
    std::shared_ptr<AirportLocalDataSource> airports = m_airportData;
    if (!airports) {
        co_return;
    }
    try {
        auto query = airports->getAirportsNearby(origin, kNearbyWeatherRadiusNm);
        const QList<AirportModel> found = co_await std::move(query);
        if (!self) {
            co_return;
        }
        QStringList ids;
        for (const AirportModel& airport : found) {
            if (!airport.icaoId || airport.icaoId->isEmpty() || airport.icaoId->toUpper() == id) {
                continue;
            }
            ids << *airport.icaoId;
            if (ids.size() == kNearbyWeatherMax) {
                break;
            }
        }
        AppLogger::debug(kWeatherRequestsLog, QStringLiteral("Found %1 airports within 50nm, %2 with ICAO IDs: %3")
                                               .arg(found.size())
                                               .arg(ids.size())
                                               .arg(ids.join(QStringLiteral(", "))));
        // Another airport is shown now: its own request follows.
        const std::optional<Airport>& selected = m_airports.state().selectedAirport;
        if (!ids.isEmpty() && selected && PlatesScreen::displayId(*selected).toUpper() == id) {
            m_weather.add(LoadMetar{ids});
            m_weather.add(LoadTaf{ids});
        }
    } catch (...) {
        AppLogger::debug(kWeatherRequestsLog, QStringLiteral("Error loading nearby weather: ") + errorMessage(std::current_exception()));
    }
}

void AirportWeatherRequests::refresh()
{
    const AirportState& state = m_airports.state();
    if (!state.selectedAirport) {
        return;
    }
    const QString id = PlatesScreen::displayId(*state.selectedAirport);
    m_weather.add(LoadMetar{{id}});
    m_weather.add(LoadTaf{{id}});
    m_weather.add(LoadWindsAloft{state.selectedAirport->location.latitude, state.selectedAirport->location.longitude, kWindsRadiusNm, 6});
    m_windsGuard = id.toUpper();
}

} // namespace qm
