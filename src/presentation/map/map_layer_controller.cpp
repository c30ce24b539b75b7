#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_area_weather_loader.h"
#include "presentation/map/map_fuel_price_loader.h"
#include "presentation/map/map_layer_error_indicator.h"
#include "presentation/map/map_wind_grid_loader.h"

#include "core/preferences/preferences_store.h"

#include <QMetaObject>

#include <cmath>

namespace qm {
namespace {

const QString kLayerWindId = QStringLiteral("wind");
const QString kLayerCloudBasesId = QStringLiteral("cloud_bases");
const QString kLayerVisibilityId = QStringLiteral("visibility");
constexpr int kCloudVisMaxHour = 36;

} // namespace

MapLayerController::MapLayerController(PreferencesStore& store, Clock& clock, MapLayerConnections connections,
    CameraRead camera, QObject* parent)
    : MapLayerState(store, clock, parent), m_connections(std::move(connections)), m_camera(std::move(camera))
{
    const MapLayerLoaderContext context{m_clock, m_connections, m_settings, m_holders, m_camera, [this] { notify(); }};
    m_areaWeather = std::make_unique<MapAreaWeatherLoader>(context);
    m_fuel = std::make_unique<MapFuelPriceLoader>(context);
    m_wind = std::make_unique<MapWindGridLoader>(context, m_errored, m_fetchedAt);
}

MapLayerController::~MapLayerController()
{
    *m_alive = false;
    cancelTimer(m_obstacleDebounce);
    // The loaders' answers still out are dropped before anything they would notify goes.
    m_areaWeather.reset();
    m_fuel.reset();
    m_wind.reset();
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
        m_wind->scheduleLoad(true);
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

// ---------------------------------------------------------------- health

LayerHealth MapLayerController::fuelPricesHealth() const
{
    return m_fuel->health();
}

LayerHealth MapLayerController::windHealth() const
{
    return m_wind->health();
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
    m_areaWeather->scheduleLoad();
}

void MapLayerController::loadWeatherForVisibleArea(bool force)
{
    m_areaWeather->load(force);
}

const std::optional<LatLngBounds>& MapLayerController::lastWeatherFetchBounds() const
{
    return m_areaWeather->lastFetchBounds();
}

const std::optional<QSet<QString>>& MapLayerController::significantStations() const
{
    return m_areaWeather->significantStations();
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
    m_wind->load();
}

// ---------------------------------------------------------------- camera and timeline

void MapLayerController::onCameraChanged()
{
    if (const std::optional<LatLngBounds> visible = visibleArea()) {
        updateConusCoverage(*visible);
    }
    scheduleWeatherLoad();
    if (m_settings.overlayOn(kLayerWindId)) {
        m_wind->scheduleLoad(false);
    }
    maybeRefreshCloudVisGrid();
    if (m_settings.switches.showObstacles) {
        scheduleObstacleLoad();
    }
}

void MapLayerController::onForecastOffsetChanged()
{
    if (m_settings.overlayOn(kLayerWindId)) {
        m_wind->scheduleLoad(false);
    }
    if (cloudVisEnabled()) {
        loadCloudVisGrid();
    }
    notify();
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
    m_fuel->load();
}

const std::vector<MapFuelPrice>& MapLayerController::fuelPrices() const
{
    return m_fuel->prices();
}

bool MapLayerController::fuelPricesLoading() const
{
    return m_fuel->loading();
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
    m_wind->scheduleLoad(immediate);
}

void MapLayerController::loadWindGrid()
{
    m_wind->load();
}

const std::shared_ptr<const MapWindGrid>& MapLayerController::windGrid() const
{
    return m_wind->grid();
}

const std::optional<LatLngBounds>& MapLayerController::windGridBounds() const
{
    return m_wind->bounds();
}

bool MapLayerController::windLoading() const
{
    return m_wind->loading();
}

void MapLayerController::toggleWind(bool on)
{
    m_settings.overlayEnabled[kLayerWindId] = on;
    m_errored.remove(kLayerWindId);
    if (!on) {
        m_wind->forget(false);
    }
    notify();
    m_preferences.saveLayerState(MapLayerPreferences::overlayEnabledKey(kLayerWindId), on);
    if (on) {
        m_wind->scheduleLoad(true);
    }
}

void MapLayerController::setWindLevel(WindLevel level)
{
    if (level == m_settings.windLevel) {
        return;
    }
    m_settings.windLevel = level;
    m_wind->forget(m_settings.overlayOn(kLayerWindId));
    notify();
    m_preferences.saveWindLevel(level);
    if (m_settings.overlayOn(kLayerWindId)) {
        m_wind->scheduleLoad(true);
    }
}

void MapLayerController::retryWind()
{
    m_errored.remove(kLayerWindId);
    notify();
    m_wind->scheduleLoad(true);
}

// ---------------------------------------------------------------- cloud and visibility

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

// ---------------------------------------------------------------- switches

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
