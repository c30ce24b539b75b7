#include "presentation/map/map_wind_grid_loader.h"

#include "core/log/app_logger.h"
#include "presentation/map/map_layer_controller.h"

#include <cmath>

namespace qm {
namespace {

const QString kWindLoaderLog = QStringLiteral("MapScreen");
const QString kWindLoaderId = QStringLiteral("wind");
constexpr int kWindLoaderMaxHour = 48;

} // namespace

MapWindGridLoader::MapWindGridLoader(MapLayerLoaderContext context, QSet<QString>& errored, QHash<QString, QDateTime>& fetchedAt)
    : m_context(std::move(context)), m_errored(errored), m_fetchedAt(fetchedAt)
{
}

MapWindGridLoader::~MapWindGridLoader()
{
    *m_alive = false;
    cancelDebounce();
}

void MapWindGridLoader::cancelDebounce()
{
    if (m_debounce) {
        m_context.clock.cancel(*m_debounce);
        m_debounce.reset();
    }
}

LayerHealth MapWindGridLoader::health() const
{
    if (m_errored.contains(kWindLoaderId)) {
        return LayerHealth::error;
    }
    return m_loading && !m_grid ? LayerHealth::loading : LayerHealth::ok;
}

void MapWindGridLoader::forget(bool loading)
{
    m_grid.reset();
    m_bounds.reset();
    m_hour = -1;
    m_level.reset();
    m_loading = loading;
}

void MapWindGridLoader::scheduleLoad(bool immediate)
{
    cancelDebounce();
    if (immediate) {
        load();
        return;
    }
    m_debounce = m_context.clock.schedule(MapLayerController::kWindDebounceMs, [this] {
        m_debounce.reset();
        load();
    });
}

void MapWindGridLoader::load()
{
    MapWindGridSource* source = m_context.connections.wind;
    const std::optional<MapViewport> camera = m_context.viewport();
    const MapLayerSettings& settings = m_context.settings;
    if (!settings.overlayOn(kWindLoaderId) || !source || !camera) {
        return;
    }
    const std::optional<LatLngBounds> area = source->clampToCoverage(camera->visible);
    if (!area) {
        return;
    }
    const double zoom = camera->zoom;
    const int hour = MapLayerController::forecastHour(m_context.holders.forecastOffsetMinutes, kWindLoaderMaxHour);
    const QString level = storedText(settings.windLevel);
    const bool errored = m_errored.contains(kWindLoaderId);
    if (m_grid && !errored && m_hour == hour && m_level == level && std::abs(zoom - m_zoom) < 1.5 && m_bounds &&
        MapLayerController::windGridStillCovers(*m_bounds, *area)) {
        return;
    }
    const QDateTime now = m_context.clock.now().toLocalTime();
    if (!errored) {
        if (const std::optional<MapWindGridSource::Cached> hit = source->find(hour, level, m_context.clock.nowMs(), *area, zoom)) {
            m_grid = hit->grid;
            m_bounds = hit->bounds;
            m_zoom = hit->zoom;
            m_hour = hour;
            m_level = level;
            m_loading = false;
            m_fetchedAt.insert(kWindLoaderId, now);
            m_context.notify();
            return;
        }
    }
    const LatLngBounds request = source->padSnapped(*area);
    const int seq = ++m_requestSeq;
    m_loading = true;
    m_context.notify();
    fetch(seq, hour, settings.windLevel, request, zoom);
}

QCoro::Task<void> MapWindGridLoader::fetch(int seq, int hour, WindLevel level, LatLngBounds request, double zoom)
{
    const std::shared_ptr<bool> alive = m_alive;
    MapWindGridSource* source = m_context.connections.wind;
    std::shared_ptr<const MapWindGrid> grid;
    bool failed = false;
    try {
        auto fetching = source->getWindGrid(hour, level, request);
        grid = co_await std::move(fetching);
    } catch (const std::exception& error) {
        failed = true;
        if (*alive) {
            AppLogger::debug(kWindLoaderLog, QStringLiteral("Wind grid failed: ") + QString::fromUtf8(error.what()));
        }
    }
    // An answer to an older request, or after the screen went, is dropped.
    if (!*alive || seq != m_requestSeq) {
        co_return;
    }
    m_loading = false;
    if (failed || !grid) {
        m_errored.insert(kWindLoaderId);
        forget(false);
        m_zoom = -1;
        m_context.notify();
        co_return;
    }
    const QString levelValue = storedText(level);
    source->put(grid, request, hour, levelValue, m_context.clock.nowMs(), zoom);
    m_grid = std::move(grid);
    m_bounds = request;
    m_zoom = zoom;
    m_hour = hour;
    m_level = levelValue;
    m_errored.remove(kWindLoaderId);
    m_fetchedAt.insert(kWindLoaderId, m_context.clock.now().toLocalTime());
    m_context.notify();
}

} // namespace qm
