#pragma once

#include "core/utils/clock.h"
#include "domain/weather/grid_lru_cache.h"
#include "domain/weather/wind_grid.h"
#include "presentation/map/map_layer_connections.h"
#include "presentation/weather_grids/wind_particle_layer.h"

#include <QObject>
#include <QString>

#include <memory>

namespace qm {

class AuthenticatedHttpClient;
class CloudVisGridService;
class CloudVisGridStore;
class CloudVisOverlay;
class MapScreen;
class WindGridService;

// The map screen's cloud-base, visibility and wind grids in one place: the cloud/visibility
// store and point service, the wind client and its store of recent grids (behind the layer
// controller's loaders through MapCloudVisSource / MapWindGridSource), and the layers they draw:
// a CloudVisOverlay per switched-on field (over the server's tiles until its first raster) and
// the animated WindParticleLayer above them. The store's count of loads goes to the forecast
// controls. Made by the map screen, a child of it.
class MapWeatherGrids : public QObject, private MapWindGridSource, private MapCloudVisSource {
    Q_OBJECT
public:
    struct Services {
        QString weatherApiHost;
        AuthenticatedHttpClient& tokens;
        Clock& clock;
        // Animations off: the wind particles stand still.
        bool reduceMotion = false;
        WindParticleLayer::TickerFactory tickers = {};
    };

    MapWeatherGrids(MapScreen& map, Services services);
    ~MapWeatherGrids() override;

    CloudVisGridStore& cloudVisStore() const { return *m_store; }
    const std::shared_ptr<WindParticleLayer>& windLayer() const { return m_windLayer; }
    CloudVisOverlay& cloudBases() const { return *m_cloudBases; }
    CloudVisOverlay& visibility() const { return *m_visibility; }

private:
    // MapWindGridSource
    std::optional<LatLngBounds> clampToCoverage(const LatLngBounds& area) const override;
    LatLngBounds padSnapped(const LatLngBounds& area) const override;
    std::optional<Cached> find(int hour, const QString& level, qint64 nowMs, const LatLngBounds& area, double zoom) override;
    void put(std::shared_ptr<const MapWindGrid> grid, const LatLngBounds& bounds, int hour, const QString& level, qint64 nowMs,
        double zoom) override;
    QCoro::Task<std::shared_ptr<const MapWindGrid>> getWindGrid(int hour, WindLevel level, LatLngBounds area) override;
    // MapCloudVisSource
    std::optional<CloudVisPoint> residentPointValues(int hour, double lat, double lon) const override;
    bool hasResident(int hour) const override;
    bool isAging(int hour) const override;
    QCoro::Task<bool> get(int hour) override;
    QCoro::Task<bool> refresh(int hour) override;
    void evictAll() override;
    QCoro::Task<CloudVisPoint> getPoint(int hour, double lat, double lon) override;

    void rebuildLayers();

    MapScreen& m_map;
    Services m_services;
    CloudVisGridStore* m_store;
    CloudVisGridService* m_pointService;
    WindGridService* m_windService;
    GridLruCache<std::shared_ptr<const MapWindGrid>> m_windCache;
    std::unique_ptr<CloudVisOverlay> m_cloudBases;
    std::unique_ptr<CloudVisOverlay> m_visibility;
    std::shared_ptr<WindParticleLayer> m_windLayer;
    bool m_rebuilding = false;
};

} // namespace qm
