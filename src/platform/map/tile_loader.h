#pragma once

#include "platform/map/tile_fetcher.h"
#include "platform/map/tile_painter.h"
#include "platform/map/tile_provider.h"

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class Clock;
class MapCamera;
class TileImageCache;
class TileLayer;
class TileNetwork;

// The running side of a map view's tile layers: the fetcher that requests the tiles the camera
// needs, and the painter that draws them from the image cache. Both follow the same layers. A
// second fetcher asks, while a pinch heads to another tile level, for that level's tiles before
// the camera gets there, so that they are in when it does.
class TileLoader : public QObject {
    Q_OBJECT
public:
    TileLoader(TileImageCache& cache, TileNetwork& network, Clock& clock, QObject* parent = nullptr);
    ~TileLoader() override;

    // The tile layers of the view, in any order. Layers whose identity is unchanged keep their
    // tiles and requests; the requests of layers that went away are cancelled.
    void setLayers(const std::vector<std::shared_ptr<TileLayer>>& layers);
    // Remembers the camera and asks for tiles on the next turn of the event loop.
    void setCamera(const MapCamera& camera) { m_fetcher.setCamera(camera); }
    // Requests what the current camera needs and cancels what it no longer needs, at once.
    void updateNow() { m_fetcher.updateNow(); }
    // Where the camera is heading (a pinch towards another tile level): its tiles are asked for
    // too, on the next turn of the event loop. None: those requests are cancelled.
    void setHeading(const std::optional<MapCamera>& camera);

    // What tile layers draw through (MapPaintContext::tilePainter).
    const TilePainter& painter() const { return m_painter; }
    // Whether the layer's tiles cover the whole view opaquely (see TilePainter::coversView).
    bool coversView(const TileLayer& layer, const MapCamera& camera) const { return m_painter.coversView(layer, camera); }

    int pendingCount() const { return m_fetcher.pendingCount(); }
    TileImageCache& cache() const { return m_cache; }

Q_SIGNALS:
    // A tile arrived: the view repaints.
    void tileArrived();
    // A composite made on a worker is ready: the view repaints to show it.
    void compositeReady();
    // A tile failed for good (after its retries); only for layers that report errors.
    void tileFailed(const QString& layerKey, const qm::TileCoordinates& tile, const QString& error);

private:
    TileImageCache& m_cache;
    TileFetcher m_fetcher;
    TileFetcher m_ahead; // the heading's tiles, as long as there is one
    bool m_aheadOn = false;
    std::vector<std::shared_ptr<TileLayer>> m_layers;
    TilePainter m_painter;
};

} // namespace qm
