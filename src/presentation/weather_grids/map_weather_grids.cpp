/*
 * Ties the weather grid services to the map screen in two directions. As the map's wind and
 * cloud/visibility source, it answers lookups from the wind cache and the grid store and passes
 * loads on to the services as coroutines. As the maker of layers, rebuildLayers reads the layer
 * controller's settings, forecast hour and wind grid, turns them into layers and hands these to
 * the map in one update. That runs once at construction, then on the controller's changed signal
 * and whenever one of the two overlays calls back.
 */
#include "presentation/weather_grids/map_weather_grids.h"

#include "data/weather_grids/cloud_vis_grid_service.h"
#include "data/weather_grids/cloud_vis_grid_store.h"
#include "data/weather_grids/wind_grid_service.h"
#include "domain/weather/wind_grid_coverage.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_screen.h"
#include "presentation/weather_grids/cloud_vis_overlay.h"
#include "presentation/weather_overlays/map_weather_overlays.h"

namespace qm {
namespace {

// The same ids key the on/off switch and the stored opacity, and for the two cloud/visibility
// fields the retry nonces too, so they must match the ids used in the settings.
const QString kGridsCloudBasesId = QStringLiteral("cloud_bases");
const QString kGridsVisibilityId = QStringLiteral("visibility");
const QString kGridsWindId = QStringLiteral("wind");
constexpr int kGridsCloudVisMaxHour = 36;
constexpr double kGridsWindDefaultOpacity = 0.85;
constexpr double kGridsCloudVisDefaultOpacity = 0.6;

// Wraps a grid for the map without copying its data. The sampler captures its own shared pointer,
// so it keeps working after the cache has let the grid go. The grid must not be null, as its valid
// time is read at once; a point without a sample gives nullopt, not a calm wind.
std::shared_ptr<const MapWindGrid> mapWindGridOf(std::shared_ptr<const WindGrid> grid)
{
    auto mapGrid = std::make_shared<MapWindGrid>();
    mapGrid->validTime = grid->validTime;
    mapGrid->grid = grid;
    mapGrid->sampleAt = [grid](double lat, double lon) -> std::optional<MapWindSample> {
        const std::optional<WindSample> sample = grid->sampleAt(lat, lon);
        if (!sample) {
            return std::nullopt;
        }
        return MapWindSample{sample->directionDegrees(), sample->speedKnots()};
    };
    return mapGrid;
}

LatLngBounds gridsCoverageBox()
{
    LatLngBounds box;
    box.south = WindGridCoverage::kSouth;
    box.north = WindGridCoverage::kNorth;
    box.west = WindGridCoverage::kWest;
    box.east = WindGridCoverage::kEast;
    return box;
}

} // namespace

// The services are built from m_services, not from the parameter, which has been moved from by
// then; this relies on m_services being declared before them in the class. All three are QObject
// children of this object, which is itself a child of the map.
MapWeatherGrids::MapWeatherGrids(MapScreen& map, Services services)
    : QObject(&map), m_map(map), m_services(std::move(services)),
      m_store(new CloudVisGridStore(m_services.weatherApiHost, m_services.tokens, m_services.clock, this)),
      m_pointService(new CloudVisGridService(m_services.weatherApiHost, m_services.tokens, m_services.clock, this)),
      m_windService(new WindGridService(m_services.weatherApiHost, m_services.tokens, m_services.clock, this))
{
    setObjectName(QStringLiteral("map_weather_grids"));
    // Both overlays must exist before the first rebuildLayers below, which calls into each of them
    // whether its field is on or off.
    m_cloudBases = std::make_unique<CloudVisOverlay>(CloudVisField::ceiling, m_services.clock, [this] { rebuildLayers(); });
    m_visibility = std::make_unique<CloudVisOverlay>(CloudVisField::visibility, m_services.clock, [this] { rebuildLayers(); });
    // The two interfaces are private bases, so the conversion to them is made here, where the
    // class has access to it.
    MapWindGridSource* wind = this;
    MapCloudVisSource* cloudVis = this;
    map.connectLayers([wind, cloudVis](MapLayerConnections& c) {
        c.wind = wind;
        c.cloudVis = cloudVis;
    });
    connect(&map.layers(), &MapLayerController::changed, this, &MapWeatherGrids::rebuildLayers);
    connect(m_store, &CloudVisGridStore::loadingCountChanged, this, [this](int count) {
        if (MapWeatherOverlays* overlays = m_map.weatherOverlays()) {
            overlays->setGridLoadCount(count);
        }
    });
    rebuildLayers();
}

MapWeatherGrids::~MapWeatherGrids()
{
    // Runs while the overlays and the wind cache still exist. The store itself is deleted later,
    // by the QObject base, after those members are gone.
    m_store->dispose();
}

// ---------------------------------------------------------------- wind source

std::optional<LatLngBounds> MapWeatherGrids::clampToCoverage(const LatLngBounds& area) const { return WindGridCoverage::clampToCoverage(area); }

LatLngBounds MapWeatherGrids::padSnapped(const LatLngBounds& area) const { return WindGridCoverage::padSnapped(area); }

std::optional<MapWindGridSource::Cached> MapWeatherGrids::find(int hour, const QString& level, qint64 nowMs, const LatLngBounds& area,
    double zoom)
{
    const auto hit = m_windCache.find(hour, level, nowMs, area, zoom, gridsCoverageBox());
    if (!hit) {
        return std::nullopt;
    }
    return Cached{hit->value, hit->bounds, hit->zoom};
}

void MapWeatherGrids::put(std::shared_ptr<const MapWindGrid> grid, const LatLngBounds& bounds, int hour, const QString& level, qint64 nowMs,
    double zoom)
{
    m_windCache.put(std::move(grid), bounds, hour, level, nowMs, zoom);
}

// Nothing is cached here; that takes a separate call to put. After the await only the local grid
// is used, and it is moved into shared ownership so that the wrapper and its sampler hold the same
// one. An exception from the service passes through to whoever awaits this.
QCoro::Task<std::shared_ptr<const MapWindGrid>> MapWeatherGrids::getWindGrid(int hour, WindLevel level, LatLngBounds area)
{
    auto fetching = m_windService->getWindGrid(hour, level, area);
    WindGrid grid = co_await std::move(fetching);
    co_return mapWindGridOf(std::make_shared<const WindGrid>(std::move(grid)));
}

// ---------------------------------------------------------------- cloud/vis source

std::optional<CloudVisPoint> MapWeatherGrids::residentPointValues(int hour, double lat, double lon) const
{
    // Starts no load: without a resident grid the answer is nullopt. With one there is always a
    // point, whatever its two values hold.
    const CloudVisGridStore::Grid grid = m_store->resident(hour);
    if (!grid) {
        return std::nullopt;
    }
    const CloudVisPointValues values = grid->pointValues(lat, lon);
    return CloudVisPoint{values.ceilingFt, values.visibilitySm};
}

bool MapWeatherGrids::hasResident(int hour) const { return m_store->resident(hour) != nullptr; }

bool MapWeatherGrids::isAging(int hour) const { return m_store->isAging(hour); }

// Reports only whether a grid arrived; the values are then read through residentPointValues.
QCoro::Task<bool> MapWeatherGrids::get(int hour)
{
    auto loading = m_store->get(hour);
    const CloudVisGridStore::Grid grid = co_await std::move(loading);
    co_return grid != nullptr;
}

QCoro::Task<bool> MapWeatherGrids::refresh(int hour)
{
    auto loading = m_store->refresh(hour);
    const CloudVisGridStore::Grid grid = co_await std::move(loading);
    co_return grid != nullptr;
}

void MapWeatherGrids::evictAll() { m_store->evictAll(); }

// Asks the point service instead of the store, so no grid for the hour has to be resident.
QCoro::Task<CloudVisPoint> MapWeatherGrids::getPoint(int hour, double lat, double lon)
{
    auto asking = m_pointService->getPoint(hour, lat, lon);
    const CloudVisPointValues values = co_await std::move(asking);
    co_return CloudVisPoint{values.ceilingFt, values.visibilitySm};
}

// ---------------------------------------------------------------- layers

void MapWeatherGrids::rebuildLayers()
{
    if (m_rebuilding) {
        return; // a first raster reported while the inputs are being written
    }
    // Cleared only on the last line, so an early return added in between would block every later
    // rebuild.
    m_rebuilding = true;
    const MapLayerController& layers = m_map.layers();
    const MapLayerSettings& settings = layers.settings();
    // One hour serves both the store lookup and the fallback tiles, so a field shows the same time
    // whichever of them draws it.
    const int hour = MapLayerController::forecastHour(layers.holders().forecastOffsetMinutes, kGridsCloudVisMaxHour);
    MapWeatherOverlays* overlays = m_map.weatherOverlays();
    const auto opacityOf = [&](const QString& id, double fallback) { return settings.overlayOpacity.value(id, fallback); };
    // Returns a factory, so the tile layer is made only if the overlay asks for it. The factory
    // refers to locals of this function and must be called before rebuildLayers returns; id and
    // field are copied because they end with this outer call.
    const auto fallbackFor = [&](const QString& id, const QString& field) {
        return [&, id, field]() -> std::shared_ptr<MapLayer> {
            if (!overlays) {
                return nullptr;
            }
            return overlays->cloudVisTileLayer(id, field, hour, opacityOf(id, kGridsCloudVisDefaultOpacity), layers.retryNonces().value(id, 0));
        };
    };

    std::vector<std::shared_ptr<MapLayer>> cloudBases;
    std::vector<std::shared_ptr<MapLayer>> visibility;
    // resident() also drops a grid that went stale, so a stale grid is never drawn.
    const CloudVisGridStore::Grid grid = layers.cloudVisEnabled() ? m_store->resident(hour) : nullptr;
    if (settings.overlayOn(kGridsCloudBasesId)) {
        cloudBases = m_cloudBases->layers(grid, opacityOf(kGridsCloudBasesId, kGridsCloudVisDefaultOpacity),
            fallbackFor(kGridsCloudBasesId, QStringLiteral("ceiling")));
    } else {
        // Called for its effect on the overlay alone: it learns that there is no grid to show, and
        // the returned layers are dropped, leaving cloudBases empty.
        m_cloudBases->layers(nullptr, 0, [] { return nullptr; });
    }
    if (settings.overlayOn(kGridsVisibilityId)) {
        visibility = m_visibility->layers(grid, opacityOf(kGridsVisibilityId, kGridsCloudVisDefaultOpacity),
            fallbackFor(kGridsVisibilityId, QStringLiteral("visibility")));
    } else {
        m_visibility->layers(nullptr, 0, [] { return nullptr; });
    }

    std::shared_ptr<MapLayer> wind;
    const std::shared_ptr<const MapWindGrid>& shown = layers.windGrid();
    if (settings.overlayOn(kGridsWindId) && shown && shown->grid) {
        const double opacity = opacityOf(kGridsWindId, kGridsWindDefaultOpacity);
        // The layer outlives a rebuild so that its particles carry on: setInputs starts the
        // simulation and the fill afresh only when the grid pointer differs, not for a new
        // opacity.
        if (!m_windLayer) {
            m_windLayer = std::make_shared<WindParticleLayer>(shown->grid, opacity, m_services.reduceMotion, m_services.tickers);
        } else {
            m_windLayer->setInputs(shown->grid, opacity);
        }
        wind = m_windLayer;
    } else {
        m_windLayer.reset();
    }
    // All three slots are written each time, so a field that is off replaces its former layers
    // with an empty list, or a null pointer for the wind. m_rebuilding is still set here, so a
    // call back into rebuildLayers returns at once.
    m_map.updateInputs([&](MapLayerInputs& in) {
        in.features.cloudBases = std::move(cloudBases);
        in.features.visibility = std::move(visibility);
        in.features.wind = std::move(wind);
    });
    m_rebuilding = false;
}

} // namespace qm
