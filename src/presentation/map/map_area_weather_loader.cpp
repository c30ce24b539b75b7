#include "presentation/map/map_area_weather_loader.h"

#include "core/log/app_logger.h"
#include "presentation/map/map_layer_controller.h"

namespace qm {
namespace {

const QString kAreaWeatherLog = QStringLiteral("MapScreen");

} // namespace

MapAreaWeatherLoader::MapAreaWeatherLoader(MapLayerLoaderContext context) : m_context(std::move(context)) {}

MapAreaWeatherLoader::~MapAreaWeatherLoader()
{
    *m_alive = false;
    if (m_debounce) {
        m_context.clock.cancel(*m_debounce);
    }
}

void MapAreaWeatherLoader::scheduleLoad()
{
    const MapLayerSettings& settings = m_context.settings;
    if (!settings.metarOverlayType && !settings.switches.showPireps) {
        return;
    }
    if (m_debounce) {
        m_context.clock.cancel(*m_debounce);
    }
    m_debounce = m_context.clock.schedule(MapLayerController::kWeatherDebounceMs, [this] {
        m_debounce.reset();
        load(false);
    });
}

void MapAreaWeatherLoader::load(bool force)
{
    const std::optional<MapViewport> camera = m_context.viewport();
    if (!camera) {
        return;
    }
    const LatLngBounds visible = camera->visible;
    const MetarFetchPlan plan = MetarFetchPlanner::planMetarFetch(force, m_lastFetchBounds,
        m_significantStations.has_value(), visible, camera->zoom);
    if (plan.mode == MetarFetchMode::skip || plan.mode == MetarFetchMode::noop) {
        return;
    }
    m_lastFetchBounds = visible;
    MapLayerConnections& connections = m_context.connections;
    if (plan.mode == MetarFetchMode::significant) {
        loadSignificantAirportMetars(*plan.bounds);
    } else {
        if (m_significantStations) {
            m_significantStations.reset();
            m_context.notify();
        }
        if (connections.loadNearbyWeather) {
            connections.loadNearbyWeather(plan.center->latitude, plan.center->longitude, *plan.radiusNm);
        }
    }
    if (connections.loadWindsAloft) {
        connections.loadWindsAloft((visible.north + visible.south) / 2.0, (visible.east + visible.west) / 2.0, 100.0, 6);
    }
    if (m_context.settings.switches.showPireps && connections.loadPireps) {
        connections.loadPireps(visible.west, visible.south, visible.east, visible.north);
    }
}

QCoro::Task<void> MapAreaWeatherLoader::loadSignificantAirportMetars(LatLngBounds box)
{
    const std::shared_ptr<bool> alive = m_alive;
    const LatLng centre{(box.north + box.south) / 2.0, (box.east + box.west) / 2.0};
    MapLayerConnections& connections = m_context.connections;
    QStringList stations;
    bool failed = false;
    try {
        if (connections.icaoStationsInBounds) {
            auto query = connections.icaoStationsInBounds(box);
            std::vector<MetarStationCandidate> found = co_await std::move(query);
            if (!*alive) {
                co_return;
            }
            std::vector<MetarStationCandidate> candidates;
            candidates.reserve(found.size());
            for (MetarStationCandidate& c : found) {
                c.icao = c.icao.trimmed().toUpper();
                if (!c.icao.isEmpty()) {
                    candidates.push_back(std::move(c));
                }
            }
            stations = MetarFetchPlanner::gridSampleStations(candidates, box);
        }
    } catch (const std::exception& error) {
        AppLogger::debug(kAreaWeatherLog, QStringLiteral("Station query failed: ") + QString::fromUtf8(error.what()));
        failed = true;
    }
    if (!*alive) {
        co_return;
    }
    if (failed || stations.isEmpty()) {
        m_significantStations.reset();
        m_context.notify();
        if (connections.loadNearbyWeather) {
            connections.loadNearbyWeather(centre.latitude, centre.longitude, 200.0);
        }
        co_return;
    }
    m_significantStations = QSet<QString>(stations.begin(), stations.end());
    m_context.notify();
    if (connections.loadMetar) {
        connections.loadMetar(stations);
    }
}

} // namespace qm
