#include "scenario/weather_scenario.h"

#include "scenario/grid_products.h"
#include "traffic_scene.h"


#include <algorithm>
#include <cmath>

namespace qm::services {
namespace {

constexpr qint64 kRoutineLeadSeconds = 7 * 60;
constexpr qint64 kSpecialAfterSeconds = 30 * 60;

QDateTime wholeHour(const QDateTime& time)
{
    const QDateTime utc = time.isValid() ? time.toUTC() : QDateTime::currentDateTimeUtc();
    return QDateTime(utc.date(), QTime(utc.time().hour(), 0), Qt::UTC);
}

} // namespace

WeatherScenario::WeatherScenario(Options options)
    : m_model(options.seed, wholeHour(options.start)), m_stations(std::move(options.stations)), m_airways(std::move(options.airways))
{
    m_products.resize(m_stations.size());
    for (std::size_t i = 0; i < m_stations.size(); ++i) {
        const ScenarioStation& station = m_stations[i];
        m_index.insert(station.id, i);
        StationProducts& products = m_products[i];
        for (int h = 0; h < WeatherModel::kHours; ++h) {
            const QDateTime observed = m_model.anchor().addSecs(3600LL * h - kRoutineLeadSeconds);
            products.routine.push_back(MetarWriter::write(m_model, station, h, observed, false));
        }
        for (int h = 0; h < WeatherModel::kHours; ++h) {
            if (h + 1 < WeatherModel::kHours && products.routine[h + 1].flightCategory != products.routine[h].flightCategory) {
                const QDateTime observed = m_model.anchor().addSecs(3600LL * h + kSpecialAfterSeconds);
                products.special.push_back(MetarWriter::write(m_model, station, h + 1, observed, true));
            } else {
                products.special.push_back(std::nullopt);
            }
        }
        if (station.forecasts) {
            products.taf = TafWriter::write(m_model, station);
        }
    }
    m_advisories = Advisories::issue(m_model);
    for (int h = 0; h < WeatherModel::kHours; ++h) {
        m_cloudVis.push_back(GridProducts::cloudVisArchive(m_model, h));
    }
}

const ScenarioStation* WeatherScenario::station(const QString& id) const
{
    const auto it = m_index.constFind(id.trimmed().toUpper());
    return it == m_index.constEnd() ? nullptr : &m_stations[*it];
}

const MetarReport& WeatherScenario::routineMetar(const ScenarioStation& station, int hour) const
{
    return m_products[static_cast<std::size_t>(&station - m_stations.data())].routine.at(static_cast<std::size_t>(std::clamp(hour, 0, WeatherModel::kHours - 1)));
}

const MetarReport& WeatherScenario::metar(const ScenarioStation& station, const QDateTime& now) const
{
    const StationProducts& products = m_products[static_cast<std::size_t>(&station - m_stations.data())];
    const int hour = hourAt(now);
    const std::optional<MetarReport>& special = products.special[static_cast<std::size_t>(hour)];
    if (special && m_model.anchor().addSecs(3600LL * hour + kSpecialAfterSeconds) <= now) {
        return *special;
    }
    return products.routine[static_cast<std::size_t>(hour)];
}

const TafReport* WeatherScenario::taf(const ScenarioStation& station) const
{
    const StationProducts& products = m_products[static_cast<std::size_t>(&station - m_stations.data())];
    return products.taf ? &*products.taf : nullptr;
}

double WeatherScenario::distanceNm(double lat1, double lon1, double lat2, double lon2)
{
    // The local stack's one great-circle distance.
    return traffic_scene::TrafficScene::distanceNm(lat1, lon1, lat2, lon2);
}

std::vector<const ScenarioStation*> WeatherScenario::near(double latitude, double longitude, double radiusNm) const
{
    std::vector<std::pair<double, const ScenarioStation*>> found;
    for (const ScenarioStation& station : m_stations) {
        const double d = distanceNm(latitude, longitude, station.latitude, station.longitude);
        if (d <= radiusNm) {
            found.emplace_back(d, &station);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const ScenarioStation*> stations;
    for (const auto& [distance, station] : found) {
        stations.push_back(station);
    }
    return stations;
}

} // namespace qm::services
