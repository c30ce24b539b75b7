#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_layer_error_indicator.h"

#include "domain/weather/grid_lru_cache.h"
#include "domain/weather/wind_grid_coverage.h"

#include "core/log/app_logger.h"
#include "core/preferences/preferences_store.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

const QString kLayerControllerLog = QStringLiteral("MapScreen");
const QString kLayerWindId = QStringLiteral("wind");
const QString kLayerCloudBasesId = QStringLiteral("cloud_bases");
const QString kLayerVisibilityId = QStringLiteral("visibility");
constexpr int kWindMaxHour = 48;
constexpr int kCloudVisMaxHour = 36;

LayerHealth mapReportHealth(MapHolderStatus status, bool empty)
{
    if (status == MapHolderStatus::error) {
        return LayerHealth::error;
    }
    if (empty && (status == MapHolderStatus::loading || status == MapHolderStatus::initial)) {
        return LayerHealth::loading;
    }
    return LayerHealth::ok;
}

} // namespace

MapLayerController::MapLayerController(PreferencesStore& store, Clock& clock, MapLayerConnections connections,
    CameraRead camera, QObject* parent)
    : QObject(parent), m_store(store), m_preferences(store), m_clock(clock), m_connections(std::move(connections)),
      m_camera(std::move(camera))
{
}

MapLayerController::~MapLayerController()
{
    *m_alive = false;
    cancelTimer(m_weatherDebounce);
    cancelTimer(m_windDebounce);
    cancelTimer(m_obstacleDebounce);
}

void MapLayerController::cancelTimer(std::optional<Clock::TimerId>& timer)
{
    if (timer) {
        m_clock.cancel(*timer);
        timer.reset();
    }
}

void MapLayerController::setOverlays(std::vector<MapOverlayInfo> overlays)
{
    m_overlays = std::move(overlays);
    notify();
}

void MapLayerController::setHolderStates(const MapHolderStates& states)
{
    const bool offsetMoved = states.forecastOffsetMinutes != m_holders.forecastOffsetMinutes;
    m_holders = states;
    if (offsetMoved) {
        onForecastOffsetChanged();
        return;
    }
    notify();
}

void MapLayerController::toggleSection(Section section)
{
    m_sections[section] = !m_sections[section];
    notify();
}

std::optional<LatLngBounds> MapLayerController::visibleArea() const
{
    const std::optional<MapViewport> camera = m_camera ? m_camera() : std::nullopt;
    if (!camera) {
        return std::nullopt;
    }
    return camera->visible;
}

// ---------------------------------------------------------------- restore

void MapLayerController::restore()
{
    m_settings = m_preferences.restore(m_overlays);
    const QDateTime now = m_clock.now().toLocalTime();
    if (m_connections.setAdsbRadarLayerVisible) {
        m_connections.setAdsbRadarLayerVisible(m_settings.switches.showAdsbRadar);
    }
    for (const MapOverlayInfo& overlay : m_overlays) {
        if (m_settings.overlayOn(overlay.id)) {
            m_fetchedAt.insert(overlay.id, now);
        }
    }
    notify();
    applyOverlayCacheHeadroom();
    if (cloudVisEnabled()) {
        loadCloudVisGrid();
    }
    if (m_settings.overlayOn(kLayerWindId)) {
        scheduleWindLoad(true);
    }
    // Terrain starts with the screen's next rebuild (it watches the switch).
    // Steps that need the first frame (METARs, traffic) are queued; the loads below go at once.
    QMetaObject::invokeMethod(this, &MapLayerController::afterFirstFrame, Qt::QueuedConnection);
    const MapLayerSwitches& on = m_settings.switches;
    if (on.showTfrs && m_connections.loadTfrs) {
        m_connections.loadTfrs();
    }
    if (on.showSigmets && m_connections.loadSigmets) {
        m_connections.loadSigmets();
    }
    if (on.showPireps) {
        loadPirepsForVisibleArea();
    }
    if (on.showAirspace && m_connections.loadAirspace) {
        m_connections.loadAirspace();
    }
    if (on.showSua && m_connections.loadSua) {
        m_connections.loadSua();
    }
    if (on.showFuelPrices) {
        loadFuelPriceOverlay();
    }
    if (m_settings.convectiveOn && m_connections.toggleConvective) {
        m_connections.toggleConvective(true);
    }
    if (m_settings.forecastRadarOn && m_connections.toggleForecastRadar) {
        m_connections.toggleForecastRadar(true);
    }
}

void MapLayerController::afterFirstFrame()
{
    if (m_settings.metarOverlayType) {
        loadWeatherForVisibleArea(true);
    }
    startTrafficAtStart();
}

void MapLayerController::startTrafficAtStart()
{
    const bool autoWithoutInternet = m_holders.trafficAutoMode && !m_holders.trafficInternetFallback;
    const bool showTraffic = m_settings.switches.showTraffic;
    if (m_holders.trafficHasActiveSource && !(showTraffic && autoWithoutInternet)) {
        return;
    }
    const std::optional<MapViewport> camera = m_camera ? m_camera() : std::nullopt;
    const LatLng centre = camera ? camera->center : LatLng{kFallbackLatitude, kFallbackLongitude};
    if (!m_connections.startAutoTraffic) {
        return;
    }
    if (showTraffic) {
        m_connections.startAutoTraffic(centre, true);
    } else if (!m_holders.trafficHasActiveSource && m_preferences.adsbAutoConnect()) {
        m_connections.startAutoTraffic(centre, false);
    }
}

// ---------------------------------------------------------------- bookkeeping and health

std::optional<QDateTime> MapLayerController::fetchedAt(const QString& id) const
{
    const auto it = m_fetchedAt.constFind(id);
    return it == m_fetchedAt.constEnd() ? std::nullopt : std::optional<QDateTime>(*it);
}

bool MapLayerController::recordTileError(const QString& id)
{
    if (!m_tileErrors.record(id, m_clock.nowMs())) {
        return false;
    }
    m_errored.insert(id);
    notify();
    return true;
}

void MapLayerController::clearErrored(const QString& id)
{
    m_errored.remove(id);
    m_tileErrors.clear(id);
}

void MapLayerController::resetLegacyLayerHealth(const QString& id, bool on)
{
    clearErrored(id);
    if (on) {
        m_fetchedAt.insert(id, m_clock.now().toLocalTime());
        m_nonce[id] = m_nonce.value(id, 0) + 1;
    }
}

LayerHealth MapLayerController::metarHealth() const
{
    return mapReportHealth(m_holders.metarStatus, m_holders.metarsEmpty);
}

LayerHealth MapLayerController::sigmetHealth() const
{
    return mapReportHealth(m_holders.sigmetStatus, m_holders.sigmetsEmpty);
}

LayerHealth MapLayerController::pirepHealth() const
{
    return mapReportHealth(m_holders.pirepStatus, m_holders.pirepsEmpty);
}

LayerHealth MapLayerController::convectiveHealth() const
{
    return mapReportHealth(m_holders.outlookStatus, m_holders.outlooksEmpty);
}

LayerHealth MapLayerController::tfrHealth() const
{
    // TFRs still held stay drawn and count as healthy through a failed refresh.
    if (m_holders.tfrStatus == MapHolderStatus::error) {
        return m_holders.tfrsEmpty ? LayerHealth::error : LayerHealth::ok;
    }
    return mapReportHealth(m_holders.tfrStatus, m_holders.tfrsEmpty);
}

LayerHealth MapLayerController::fuelPricesHealth() const
{
    if (m_fuelPricesError) {
        return LayerHealth::error;
    }
    return m_fuelPricesLoading && m_fuelPrices.empty() ? LayerHealth::loading : LayerHealth::ok;
}

LayerHealth MapLayerController::windHealth() const
{
    if (m_errored.contains(kLayerWindId)) {
        return LayerHealth::error;
    }
    return m_windLoading && !m_windGrid ? LayerHealth::loading : LayerHealth::ok;
}

LayerHealth MapLayerController::overlayHealth(const QString& id) const
{
    return m_errored.contains(id) ? LayerHealth::error : LayerHealth::ok;
}

MapLayerHealth MapLayerController::joinedHealth(MapLayerHealth health) const
{
    health.erroredOverlays.unite(m_errored);
    health.tfrError = health.tfrError || tfrHealth() == LayerHealth::error;
    health.sigmetError = health.sigmetError || sigmetHealth() == LayerHealth::error;
    health.pirepError = health.pirepError || pirepHealth() == LayerHealth::error;
    health.metarError = health.metarError || metarHealth() == LayerHealth::error;
    health.fuelPricesError = health.fuelPricesError || fuelPricesHealth() == LayerHealth::error;
    health.forecastRadarOn = health.forecastRadarOn || m_settings.forecastRadarOn;
    health.convectiveOn = health.convectiveOn || m_settings.convectiveOn;
    health.convectiveError = health.convectiveError || convectiveHealth() == LayerHealth::error;
    health.windOn = health.windOn || m_settings.overlayOn(kLayerWindId);
    health.outsideConus = health.outsideConus || m_outsideConus;
    if (health.enabledOverlays.empty()) {
        for (const MapOverlayInfo& overlay : m_overlays) {
            if (overlay.id != kLayerWindId && m_settings.overlayOn(overlay.id)) {
                health.enabledOverlays.emplace_back(overlay.id, overlay.name);
            }
        }
    }
    return health;
}

// ---------------------------------------------------------------- weather of the visible area

void MapLayerController::scheduleWeatherLoad()
{
    if (!m_settings.metarOverlayType && !m_settings.switches.showPireps) {
        return;
    }
    cancelTimer(m_weatherDebounce);
    m_weatherDebounce = m_clock.schedule(kWeatherDebounceMs, [this] {
        m_weatherDebounce.reset();
        loadWeatherForVisibleArea(false);
    });
}

void MapLayerController::loadWeatherForVisibleArea(bool force)
{
    const std::optional<MapViewport> camera = m_camera ? m_camera() : std::nullopt;
    if (!camera) {
        return;
    }
    const LatLngBounds visible = camera->visible;
    const MetarFetchPlan plan = MetarFetchPlanner::planMetarFetch(force, m_lastWeatherFetchBounds,
        m_significantStations.has_value(), visible, camera->zoom);
    if (plan.mode == MetarFetchMode::skip || plan.mode == MetarFetchMode::noop) {
        return;
    }
    m_lastWeatherFetchBounds = visible;
    if (plan.mode == MetarFetchMode::significant) {
        loadSignificantAirportMetars(*plan.bounds);
    } else {
        if (m_significantStations) {
            m_significantStations.reset();
            notify();
        }
        if (m_connections.loadNearbyWeather) {
            m_connections.loadNearbyWeather(plan.center->latitude, plan.center->longitude, *plan.radiusNm);
        }
    }
    if (m_connections.loadWindsAloft) {
        m_connections.loadWindsAloft((visible.north + visible.south) / 2.0, (visible.east + visible.west) / 2.0, 100.0, 6);
    }
    if (m_settings.switches.showPireps && m_connections.loadPireps) {
        m_connections.loadPireps(visible.west, visible.south, visible.east, visible.north);
    }
}

QCoro::Task<void> MapLayerController::loadSignificantAirportMetars(LatLngBounds box)
{
    const std::shared_ptr<bool> alive = m_alive;
    const LatLng centre{(box.north + box.south) / 2.0, (box.east + box.west) / 2.0};
    QStringList stations;
    bool failed = false;
    try {
        if (m_connections.icaoStationsInBounds) {
            auto query = m_connections.icaoStationsInBounds(box);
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
        AppLogger::debug(kLayerControllerLog, QStringLiteral("Station query failed: ") + QString::fromUtf8(error.what()));
        failed = true;
    }
    if (!*alive) {
        co_return;
    }
    if (failed || stations.isEmpty()) {
        m_significantStations.reset();
        notify();
        if (m_connections.loadNearbyWeather) {
            m_connections.loadNearbyWeather(centre.latitude, centre.longitude, 200.0);
        }
        co_return;
    }
    m_significantStations = QSet<QString>(stations.begin(), stations.end());
    notify();
    if (m_connections.loadMetar) {
        m_connections.loadMetar(stations);
    }
}

void MapLayerController::weatherRefreshTick()
{
    if (m_settings.metarOverlayType || m_settings.switches.showPireps) {
        loadWeatherForVisibleArea(true);
    }
}

void MapLayerController::onAuthSessionRecovered()
{
    if (m_settings.switches.showTfrs && m_connections.loadTfrs) {
        m_connections.loadTfrs();
    }
    if (m_settings.switches.showSigmets && m_connections.loadSigmets) {
        m_connections.loadSigmets();
    }
    loadWeatherForVisibleArea(true);
    if (m_settings.switches.showPireps) {
        loadPirepsForVisibleArea();
    }
    loadWindGrid();
}

// ---------------------------------------------------------------- camera and timeline

void MapLayerController::onCameraChanged()
{
    if (const std::optional<LatLngBounds> visible = visibleArea()) {
        updateConusCoverage(*visible);
    }
    scheduleWeatherLoad();
    if (m_settings.overlayOn(kLayerWindId)) {
        scheduleWindLoad(false);
    }
    maybeRefreshCloudVisGrid();
    if (m_settings.switches.showObstacles) {
        scheduleObstacleLoad();
    }
}

void MapLayerController::onForecastOffsetChanged()
{
    if (m_settings.overlayOn(kLayerWindId)) {
        scheduleWindLoad(false);
    }
    if (cloudVisEnabled()) {
        loadCloudVisGrid();
    }
    notify();
}

bool MapLayerController::isOutsideConus(const LatLngBounds& v)
{
    return v.north < 21.0 || v.south > 53.0 || v.east < -127.5 || v.west > -65.0;
}

void MapLayerController::updateConusCoverage(const LatLngBounds& visible)
{
    const bool outside = isOutsideConus(visible);
    if (outside != m_outsideConus) {
        m_outsideConus = outside;
        notify();
    }
}

int MapLayerController::forecastHour(int offsetMinutes, int maxHour)
{
    const int hour = static_cast<int>(std::round(offsetMinutes / 60.0));
    return std::clamp(hour, 0, maxHour);
}

// ---------------------------------------------------------------- PIREPs, fuel, obstacles

void MapLayerController::loadPirepsForVisibleArea()
{
    const std::optional<LatLngBounds> visible = visibleArea();
    if (!visible || !m_connections.loadPireps) {
        return;
    }
    m_connections.loadPireps(visible->west, visible->south, visible->east, visible->north);
}

void MapLayerController::loadFuelPriceOverlay()
{
    // One load at a time; a chip tapped meanwhile is picked up when this one ends.
    if (m_fuelPricesLoading) {
        return;
    }
    m_fuelPricesLoading = true;
    m_fuelPricesError = false;
    notify();
    fuelLoad();
}

QCoro::Task<void> MapLayerController::fuelLoad()
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString fuelType = m_settings.fuelPriceType;
    std::vector<MapFuelPrice> records;
    bool failed = false;
    try {
        QHash<QString, double> prices;
        if (m_connections.cheapestFuelPrices) {
            auto query = m_connections.cheapestFuelPrices(fuelType);
            prices = co_await std::move(query);
        }
        if (!*alive) {
            co_return;
        }
        if (!prices.isEmpty() && m_connections.airportLocations) {
            QSet<QString> ids;
            for (auto it = prices.cbegin(); it != prices.cend(); ++it) {
                ids.insert(it.key());
            }
            auto lookup = m_connections.airportLocations(ids);
            const QHash<QString, LatLng> locations = co_await std::move(lookup);
            if (!*alive) {
                co_return;
            }
            for (auto it = prices.cbegin(); it != prices.cend(); ++it) {
                if (const auto location = locations.constFind(it.key()); location != locations.cend()) {
                    records.push_back({it.key(), *location, it.value()});
                }
            }
            std::sort(records.begin(), records.end(), [](const MapFuelPrice& a, const MapFuelPrice& b) { return a.airportId < b.airportId; });
        }
    } catch (const std::exception& error) {
        if (!*alive) {
            co_return;
        }
        AppLogger::debug(kLayerControllerLog, QStringLiteral("Error loading fuel prices: ") + QString::fromUtf8(error.what()));
        failed = true;
    }
    if (!*alive) {
        co_return;
    }
    m_fuelPricesLoading = false;
    if (fuelType != m_settings.fuelPriceType) {
        // The pilot chose the other fuel while this one loaded: its prices are not shown under
        // that chip; the chosen fuel loads now.
        loadFuelPriceOverlay();
        co_return;
    }
    if (failed) {
        m_fuelPricesError = true;
    } else {
        m_fuelPrices = std::move(records);
    }
    notify();
}

LatLngBounds MapLayerController::obstacleArea(const LatLngBounds& v)
{
    const double latPad = (v.north - v.south) * 0.2;
    const double lonPad = (v.east - v.west) * 0.2;
    return {v.south - latPad, v.west - lonPad, v.north + latPad, v.east + lonPad};
}

void MapLayerController::scheduleObstacleLoad()
{
    cancelTimer(m_obstacleDebounce);
    m_obstacleDebounce = m_clock.schedule(kObstacleDebounceMs, [this] {
        m_obstacleDebounce.reset();
        loadObstaclesForViewport();
    });
}

void MapLayerController::loadObstaclesForViewport()
{
    const std::optional<MapViewport> camera = m_camera ? m_camera() : std::nullopt;
    if (!camera || !m_connections.loadObstaclesInView) {
        return;
    }
    const LatLngBounds area = obstacleArea(camera->visible);
    m_connections.loadObstaclesInView(area.south, area.west, area.north, area.east, camera->zoom);
}

// ---------------------------------------------------------------- wind

void MapLayerController::scheduleWindLoad(bool immediate)
{
    cancelTimer(m_windDebounce);
    if (immediate) {
        loadWindGrid();
        return;
    }
    m_windDebounce = m_clock.schedule(kWindDebounceMs, [this] {
        m_windDebounce.reset();
        loadWindGrid();
    });
}

bool MapLayerController::windGridStillCovers(const LatLngBounds& b, const LatLngBounds& area)
{
    // The store's rule: a quarter of the view to spare on every side, except where the grid
    // already reaches the edge of the wind coverage (nothing lies beyond to pan into).
    LatLngBounds coverage;
    coverage.south = WindGridCoverage::kSouth;
    coverage.north = WindGridCoverage::kNorth;
    coverage.west = WindGridCoverage::kWest;
    coverage.east = WindGridCoverage::kEast;
    return GridLruCache<int>::holdsWithMargin(b, area, coverage);
}

void MapLayerController::loadWindGrid()
{
    MapWindGridSource* source = m_connections.wind;
    const std::optional<MapViewport> camera = m_camera ? m_camera() : std::nullopt;
    if (!m_settings.overlayOn(kLayerWindId) || !source || !camera) {
        return;
    }
    const std::optional<LatLngBounds> area = source->clampToCoverage(camera->visible);
    if (!area) {
        return;
    }
    const double zoom = camera->zoom;
    const int hour = forecastHour(m_holders.forecastOffsetMinutes, kWindMaxHour);
    const QString level = storedText(m_settings.windLevel);
    const bool errored = m_errored.contains(kLayerWindId);
    if (m_windGrid && !errored && m_windGridHour == hour && m_windGridLevel == level && std::abs(zoom - m_windGridZoom) < 1.5 &&
        m_windGridBounds && windGridStillCovers(*m_windGridBounds, *area)) {
        return;
    }
    const QDateTime now = m_clock.now().toLocalTime();
    if (!errored) {
        if (const std::optional<MapWindGridSource::Cached> hit = source->find(hour, level, m_clock.nowMs(), *area, zoom)) {
            m_windGrid = hit->grid;
            m_windGridBounds = hit->bounds;
            m_windGridZoom = hit->zoom;
            m_windGridHour = hour;
            m_windGridLevel = level;
            m_windLoading = false;
            m_fetchedAt.insert(kLayerWindId, now);
            notify();
            return;
        }
    }
    const LatLngBounds request = source->padSnapped(*area);
    const int seq = ++m_windRequestSeq;
    m_windLoading = true;
    notify();
    windFetch(seq, hour, m_settings.windLevel, request, zoom);
}

QCoro::Task<void> MapLayerController::windFetch(int seq, int hour, WindLevel level, LatLngBounds request, double zoom)
{
    const std::shared_ptr<bool> alive = m_alive;
    MapWindGridSource* source = m_connections.wind;
    std::shared_ptr<const MapWindGrid> grid;
    bool failed = false;
    try {
        auto fetching = source->getWindGrid(hour, level, request);
        grid = co_await std::move(fetching);
    } catch (const std::exception& error) {
        failed = true;
        if (*alive) {
            AppLogger::debug(kLayerControllerLog, QStringLiteral("Wind grid failed: ") + QString::fromUtf8(error.what()));
        }
    }
    // An answer to an older request, or after the screen went, is dropped.
    if (!*alive || seq != m_windRequestSeq) {
        co_return;
    }
    m_windLoading = false;
    if (failed || !grid) {
        m_errored.insert(kLayerWindId);
        m_windGrid.reset();
        m_windGridBounds.reset();
        m_windGridZoom = -1;
        m_windGridHour = -1;
        m_windGridLevel.reset();
        notify();
        co_return;
    }
    const QString levelValue = storedText(level);
    source->put(grid, request, hour, levelValue, m_clock.nowMs(), zoom);
    m_windGrid = std::move(grid);
    m_windGridBounds = request;
    m_windGridZoom = zoom;
    m_windGridHour = hour;
    m_windGridLevel = levelValue;
    m_errored.remove(kLayerWindId);
    m_fetchedAt.insert(kLayerWindId, m_clock.now().toLocalTime());
    notify();
}

void MapLayerController::toggleWind(bool on)
{
    m_settings.overlayEnabled[kLayerWindId] = on;
    m_errored.remove(kLayerWindId);
    if (!on) {
        m_windGrid.reset();
        m_windGridBounds.reset();
        m_windGridHour = -1;
        m_windGridLevel.reset();
        m_windLoading = false;
    }
    notify();
    m_preferences.saveLayerState(MapLayerPreferences::overlayEnabledKey(kLayerWindId), on);
    if (on) {
        scheduleWindLoad(true);
    }
}

void MapLayerController::setWindLevel(WindLevel level)
{
    if (level == m_settings.windLevel) {
        return;
    }
    m_settings.windLevel = level;
    m_windGridLevel.reset();
    m_windGrid.reset();
    m_windGridBounds.reset();
    m_windGridHour = -1;
    m_windLoading = m_settings.overlayOn(kLayerWindId);
    notify();
    m_preferences.saveWindLevel(level);
    if (m_settings.overlayOn(kLayerWindId)) {
        scheduleWindLoad(true);
    }
}

void MapLayerController::retryWind()
{
    m_errored.remove(kLayerWindId);
    notify();
    scheduleWindLoad(true);
}

// ---------------------------------------------------------------- cloud and visibility

bool MapLayerController::cloudVisEnabled() const
{
    return m_settings.overlayOn(kLayerCloudBasesId) || m_settings.overlayOn(kLayerVisibilityId);
}

void MapLayerController::loadCloudVisGrid()
{
    MapCloudVisSource* store = m_connections.cloudVis;
    if (!cloudVisEnabled() || !store) {
        return;
    }
    const int hour = forecastHour(m_holders.forecastOffsetMinutes, kCloudVisMaxHour);
    const bool aging = store->isAging(hour);
    if (store->hasResident(hour) && !aging) {
        return;
    }
    cloudVisFetch(++m_cloudVisRequestSeq, hour, aging);
}

QCoro::Task<void> MapLayerController::cloudVisFetch(int seq, int hour, bool aging)
{
    const std::shared_ptr<bool> alive = m_alive;
    MapCloudVisSource* store = m_connections.cloudVis;
    auto fetching = aging ? store->refresh(hour) : store->get(hour);
    const bool got = co_await std::move(fetching);
    if (*alive && seq == m_cloudVisRequestSeq && got && cloudVisEnabled()) {
        notify();
    }
}

void MapLayerController::maybeRefreshCloudVisGrid()
{
    if (cloudVisEnabled() && m_connections.cloudVis &&
        m_connections.cloudVis->isAging(forecastHour(m_holders.forecastOffsetMinutes, kCloudVisMaxHour))) {
        loadCloudVisGrid();
    }
}

// ---------------------------------------------------------------- overlays

int MapLayerController::enabledTileOverlayCount() const
{
    int count = 0;
    for (const MapOverlayInfo& overlay : m_overlays) {
        if (overlay.tiles && m_settings.overlayOn(overlay.id)) {
            ++count;
        }
    }
    return count;
}

void MapLayerController::applyOverlayCacheHeadroom()
{
    if (m_connections.applyOverlayCacheHeadroom) {
        m_connections.applyOverlayCacheHeadroom(enabledTileOverlayCount());
    }
}

void MapLayerController::toggleOverlay(const QString& id, bool on)
{
    m_settings.overlayEnabled[id] = on;
    clearErrored(id);
    if (on) {
        m_fetchedAt.insert(id, m_clock.now().toLocalTime());
        m_nonce[id] = m_nonce.value(id, 0) + 1;
    }
    notify();
    if (on && (id == kLayerCloudBasesId || id == kLayerVisibilityId)) {
        loadCloudVisGrid();
    }
    if (!cloudVisEnabled() && m_connections.cloudVis) {
        m_connections.cloudVis->evictAll();
    }
    applyOverlayCacheHeadroom();
    m_preferences.saveLayerState(MapLayerPreferences::overlayEnabledKey(id), on);
}

void MapLayerController::retryOverlay(const QString& id)
{
    m_tileErrors.clear(id);
    m_errored.remove(id);
    m_fetchedAt.insert(id, m_clock.now().toLocalTime());
    m_nonce[id] = m_nonce.value(id, 0) + 1;
    notify();
    if (id == kLayerCloudBasesId || id == kLayerVisibilityId) {
        loadCloudVisGrid();
    }
}

void MapLayerController::setOverlayOpacity(const QString& id, double opacity)
{
    m_settings.overlayOpacity[id] = opacity;
    notify();
}

void MapLayerController::saveOverlayOpacity(const QString& id)
{
    m_preferences.saveOverlayOpacity(id, m_settings.overlayOpacity);
}

// ---------------------------------------------------------------- switches

void MapLayerController::adoptSwitches(const MapLayerSwitches& switches)
{
    if (switches == m_settings.switches) {
        return;
    }
    m_settings.switches = switches;
    if (switches.showMetars != m_settings.metarOverlayType.has_value()) {
        m_settings.setMetarOverlayType(switches.showMetars ? std::optional<MetarOverlayType>(MetarOverlayType::flightCategories)
                                                           : std::nullopt);
    }
    notify();
}

void MapLayerController::setFlag(bool MapLayerSwitches::*member, const char* key, bool on)
{
    m_settings.switches.*member = on;
    notify();
    m_preferences.saveLayerState(QString::fromLatin1(key), on);
}

void MapLayerController::setWeatherRadar(bool on)
{
    m_settings.switches.showWeatherRadar = on;
    resetLegacyLayerHealth(QStringLiteral("weather_radar"), on);
    notify();
    m_preferences.saveLayerState(QStringLiteral("show_weather_radar"), on);
}

void MapLayerController::setForecastRadar(bool on)
{
    resetLegacyLayerHealth(QStringLiteral("forecast_radar"), on);
    m_settings.forecastRadarOn = on;
    notify();
    if (m_connections.toggleForecastRadar) {
        m_connections.toggleForecastRadar(on);
    }
    m_preferences.saveLayerState(QStringLiteral("show_forecast_radar"), on);
}

void MapLayerController::setConvective(bool on)
{
    m_settings.convectiveOn = on;
    if (m_connections.toggleConvective) {
        m_connections.toggleConvective(on);
    }
    notify();
    m_preferences.saveLayerState(QStringLiteral("show_convective"), on);
}

void MapLayerController::retryConvective()
{
    if (m_connections.loadAllConvectiveOutlooks) {
        m_connections.loadAllConvectiveOutlooks();
    }
}

void MapLayerController::setMetarOverlay(bool on)
{
    // Switching on always starts with flight categories.
    m_settings.setMetarOverlayType(on ? std::optional<MetarOverlayType>(MetarOverlayType::flightCategories) : std::nullopt);
    notify();
    m_preferences.saveMetarOverlayState(m_settings.metarOverlayType);
    if (on) {
        retryMetarOverlay();
    }
}

void MapLayerController::chooseMetarType(MetarOverlayType type)
{
    m_settings.setMetarOverlayType(type);
    notify();
    m_preferences.saveMetarOverlayState(type);
    retryMetarOverlay();
}

void MapLayerController::setSigmets(bool on)
{
    setFlag(&MapLayerSwitches::showSigmets, "show_sigmets", on);
    if (on) {
        retrySigmets();
    }
}

void MapLayerController::retrySigmets()
{
    if (m_connections.loadSigmets) {
        m_connections.loadSigmets();
    }
}

void MapLayerController::setSigmetOpacity(double opacity)
{
    m_settings.switches.sigmetOpacity = opacity;
    notify();
}

void MapLayerController::saveSigmetOpacity()
{
    m_preferences.saveSigmetOpacity(m_settings.switches.sigmetOpacity);
}

void MapLayerController::setPireps(bool on)
{
    setFlag(&MapLayerSwitches::showPireps, "show_pireps", on);
    if (on) {
        loadPirepsForVisibleArea();
    }
}

void MapLayerController::setTraffic(bool on)
{
    setFlag(&MapLayerSwitches::showTraffic, "show_traffic", on);
    if (!on) {
        if (m_connections.stopTrafficTracking) {
            m_connections.stopTrafficTracking();
        }
        return;
    }
    const bool autoWithoutInternet = m_holders.trafficAutoMode && !m_holders.trafficInternetFallback;
    if (m_holders.trafficHasActiveSource && !autoWithoutInternet) {
        return;
    }
    const std::optional<MapViewport> camera = m_camera ? m_camera() : std::nullopt;
    if (camera && m_connections.startAutoTraffic) {
        m_connections.startAutoTraffic(camera->center, true);
    }
}

void MapLayerController::setAdsbRadar(bool on)
{
    m_settings.switches.showAdsbRadar = on;
    notify();
    if (m_connections.setAdsbRadarLayerVisible) {
        m_connections.setAdsbRadarLayerVisible(on);
    }
    m_preferences.saveLayerState(QStringLiteral("show_adsb_radar"), on);
}

void MapLayerController::setBreadcrumbs(bool on)
{
    if (!on) {
        Q_EMIT breadcrumbsDropped();
    }
    setFlag(&MapLayerSwitches::showBreadcrumbs, "show_breadcrumbs", on);
}

void MapLayerController::setTrackVector(bool on)
{
    setFlag(&MapLayerSwitches::showTrackVector, "show_track_vector", on);
}

void MapLayerController::setTfrs(bool on)
{
    setFlag(&MapLayerSwitches::showTfrs, "show_tfrs", on);
    if (on) {
        retryTfrs();
    }
}

void MapLayerController::retryTfrs()
{
    if (m_connections.loadTfrs) {
        m_connections.loadTfrs();
    }
}

void MapLayerController::setAirspace(bool on)
{
    setFlag(&MapLayerSwitches::showAirspace, "show_airspace", on);
    if (on && m_connections.loadAirspace) {
        m_connections.loadAirspace();
    }
}

void MapLayerController::setSua(bool on)
{
    setFlag(&MapLayerSwitches::showSua, "show_sua", on);
    if (on && m_connections.loadSua) {
        m_connections.loadSua();
    }
}

void MapLayerController::setObstacles(bool on)
{
    setFlag(&MapLayerSwitches::showObstacles, "show_obstacles", on);
    if (on) {
        loadObstaclesForViewport();
    } else {
        cancelTimer(m_obstacleDebounce);
        if (m_connections.clearObstacles) {
            m_connections.clearObstacles();
        }
    }
}

void MapLayerController::setDeclutterObstacles(bool on)
{
    setFlag(&MapLayerSwitches::declutterObstacles, "declutter_obstacles", on);
}

void MapLayerController::setTerrain(bool on)
{
    setFlag(&MapLayerSwitches::showTerrain, "show_terrain", on);
}

void MapLayerController::setInfoBoxes(bool on)
{
    setFlag(&MapLayerSwitches::showInfoBoxes, "show_info_boxes", on);
}

void MapLayerController::setUserWaypoints(bool on)
{
    setFlag(&MapLayerSwitches::showUserWaypoints, "show_user_waypoints", on);
}

void MapLayerController::setFuelPrices(bool on)
{
    setFlag(&MapLayerSwitches::showFuelPrices, "show_fuel_prices", on);
    if (on) {
        loadFuelPriceOverlay();
    }
}

void MapLayerController::chooseFuelType(const QString& type)
{
    m_settings.fuelPriceType = type;
    notify();
    m_preferences.saveFuelPriceType(type);
    loadFuelPriceOverlay();
}

} // namespace qm
