#include "presentation/map/map_layer_state.h"

#include "domain/weather/grid_lru_cache.h"
#include "domain/weather/wind_grid_coverage.h"

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

const QString kLayerStateWindId = QStringLiteral("wind");
const QString kLayerStateCloudBasesId = QStringLiteral("cloud_bases");
const QString kLayerStateVisibilityId = QStringLiteral("visibility");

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

MapLayerState::MapLayerState(PreferencesStore& store, Clock& clock, QObject* parent)
    : QObject(parent), m_preferences(store), m_clock(clock)
{
}

void MapLayerState::cancelTimer(std::optional<Clock::TimerId>& timer)
{
    if (timer) {
        m_clock.cancel(*timer);
        timer.reset();
    }
}

void MapLayerState::setOverlays(std::vector<MapOverlayInfo> overlays)
{
    m_overlays = std::move(overlays);
    notify();
}

void MapLayerState::toggleSection(Section section)
{
    m_sections[section] = !m_sections[section];
    notify();
}

std::optional<QDateTime> MapLayerState::fetchedAt(const QString& id) const
{
    const auto it = m_fetchedAt.constFind(id);
    return it == m_fetchedAt.constEnd() ? std::nullopt : std::optional<QDateTime>(*it);
}

bool MapLayerState::recordTileError(const QString& id)
{
    if (!m_tileErrors.record(id, m_clock.nowMs())) {
        return false;
    }
    m_errored.insert(id);
    notify();
    return true;
}

void MapLayerState::clearErrored(const QString& id)
{
    m_errored.remove(id);
    m_tileErrors.clear(id);
}

void MapLayerState::resetLegacyLayerHealth(const QString& id, bool on)
{
    clearErrored(id);
    if (on) {
        m_fetchedAt.insert(id, m_clock.now().toLocalTime());
        m_nonce[id] = m_nonce.value(id, 0) + 1;
    }
}

LayerHealth MapLayerState::metarHealth() const
{
    return mapReportHealth(m_holders.metarStatus, m_holders.metarsEmpty);
}

LayerHealth MapLayerState::sigmetHealth() const
{
    return mapReportHealth(m_holders.sigmetStatus, m_holders.sigmetsEmpty);
}

LayerHealth MapLayerState::pirepHealth() const
{
    return mapReportHealth(m_holders.pirepStatus, m_holders.pirepsEmpty);
}

LayerHealth MapLayerState::convectiveHealth() const
{
    return mapReportHealth(m_holders.outlookStatus, m_holders.outlooksEmpty);
}

LayerHealth MapLayerState::tfrHealth() const
{
    // TFRs still held stay drawn and count as healthy through a failed refresh.
    if (m_holders.tfrStatus == MapHolderStatus::error) {
        return m_holders.tfrsEmpty ? LayerHealth::error : LayerHealth::ok;
    }
    return mapReportHealth(m_holders.tfrStatus, m_holders.tfrsEmpty);
}

LayerHealth MapLayerState::overlayHealth(const QString& id) const
{
    return m_errored.contains(id) ? LayerHealth::error : LayerHealth::ok;
}

bool MapLayerState::isOutsideConus(const LatLngBounds& v)
{
    return v.north < 21.0 || v.south > 53.0 || v.east < -127.5 || v.west > -65.0;
}

void MapLayerState::updateConusCoverage(const LatLngBounds& visible)
{
    const bool outside = isOutsideConus(visible);
    if (outside != m_outsideConus) {
        m_outsideConus = outside;
        notify();
    }
}

int MapLayerState::forecastHour(int offsetMinutes, int maxHour)
{
    const int hour = static_cast<int>(std::round(offsetMinutes / 60.0));
    return std::clamp(hour, 0, maxHour);
}

LatLngBounds MapLayerState::obstacleArea(const LatLngBounds& v)
{
    const double latPad = (v.north - v.south) * 0.2;
    const double lonPad = (v.east - v.west) * 0.2;
    return {v.south - latPad, v.west - lonPad, v.north + latPad, v.east + lonPad};
}

bool MapLayerState::windGridStillCovers(const LatLngBounds& b, const LatLngBounds& area)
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

bool MapLayerState::cloudVisEnabled() const
{
    return m_settings.overlayOn(kLayerStateCloudBasesId) || m_settings.overlayOn(kLayerStateVisibilityId);
}

int MapLayerState::enabledTileOverlayCount() const
{
    int count = 0;
    for (const MapOverlayInfo& overlay : m_overlays) {
        if (overlay.tiles && m_settings.overlayOn(overlay.id)) {
            ++count;
        }
    }
    return count;
}

void MapLayerState::setOverlayOpacity(const QString& id, double opacity)
{
    m_settings.overlayOpacity[id] = opacity;
    notify();
}

void MapLayerState::saveOverlayOpacity(const QString& id)
{
    m_preferences.saveOverlayOpacity(id, m_settings.overlayOpacity);
}

void MapLayerState::adoptSwitches(const MapLayerSwitches& switches)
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

void MapLayerState::setFlag(bool MapLayerSwitches::*member, const char* key, bool on)
{
    m_settings.switches.*member = on;
    notify();
    m_preferences.saveLayerState(QString::fromLatin1(key), on);
}

void MapLayerState::setSigmetOpacity(double opacity)
{
    m_settings.switches.sigmetOpacity = opacity;
    notify();
}

void MapLayerState::saveSigmetOpacity()
{
    m_preferences.saveSigmetOpacity(m_settings.switches.sigmetOpacity);
}

void MapLayerState::setBreadcrumbs(bool on)
{
    if (!on) {
        Q_EMIT breadcrumbsDropped();
    }
    setFlag(&MapLayerSwitches::showBreadcrumbs, "show_breadcrumbs", on);
}

void MapLayerState::setTrackVector(bool on)
{
    setFlag(&MapLayerSwitches::showTrackVector, "show_track_vector", on);
}

void MapLayerState::setDeclutterObstacles(bool on)
{
    setFlag(&MapLayerSwitches::declutterObstacles, "declutter_obstacles", on);
}

void MapLayerState::setTerrain(bool on)
{
    setFlag(&MapLayerSwitches::showTerrain, "show_terrain", on);
}

void MapLayerState::setInfoBoxes(bool on)
{
    setFlag(&MapLayerSwitches::showInfoBoxes, "show_info_boxes", on);
}

void MapLayerState::setUserWaypoints(bool on)
{
    setFlag(&MapLayerSwitches::showUserWaypoints, "show_user_waypoints", on);
}

} // namespace qm
