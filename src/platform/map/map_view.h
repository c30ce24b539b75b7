#pragma once

#include "core/utils/clock.h"
#include "platform/map/map_camera.h"
#include "platform/map/map_gestures.h"
#include "platform/map/map_interaction.h"
#include "platform/map/map_layer.h"
#include "platform/map/tile_provider.h"

#include <QColor>
#include <QMarginsF>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class TileImageCache;
class TileLoader;
class TileNetwork;
class MarkerLayer;
class ShapeLayerCache;
class TurningComposite;

struct MapOptions {
    LatLng initialCenter{39.8283, -98.5795};
    double initialZoom = 6.0;
    double initialRotation = 0.0;
    double minZoom = 3.0;
    double maxZoom = 18.0;
    // Shown where no tile is drawn.
    QColor backgroundColor = QColor::fromRgba(0xFF1E293B);
    MapGestures gestures = MapGestureSets::all();
    int longPressMs = 500;
};

// The tiled map widget: a Web Mercator camera (centre, fractional zoom, rotation) over layers
// drawn bottom first in the order given (tile layers from URL templates, WMS or custom
// providers; polylines, polygons, markers, images on three corners; any MapLayer). Gestures
// move the camera; taps, long presses and camera changes come out as signals. Features add
// layers; they never subclass the view.
//
// Until the view has been laid out once it has no camera: camera() gives none and move,
// rotate and fitBounds refuse (false); callers keep their move and apply it on mapReady().
class MapView : public QWidget {
    Q_OBJECT
public:
    // The tile scheduler and image cache are shared by every view of the process; their owner
    // keeps them alive longer than the view. The clock times tile retries and gestures.
    MapView(TileNetwork& network, TileImageCache& cache, Clock& clock, QWidget* parent = nullptr);
    MapView(const MapOptions& options, QWidget* parent, TileNetwork& network, TileImageCache& cache, Clock& clock);
    ~MapView() override;

    bool isReady() const { return m_ready; }
    std::optional<MapCamera> camera() const;

    // The zoom is clamped to the view's limits. False before the first layout.
    bool move(const LatLng& center, double zoom);
    bool rotate(double degrees);
    bool fitBounds(const LatLngBounds& bounds, const QMarginsF& padding = {});

    void setZoomLimits(double minZoom, double maxZoom);
    double minZoom() const { return m_options.minZoom; }
    double maxZoom() const { return m_options.maxZoom; }
    void setGestures(MapGestures gestures);
    MapGestures gestures() const { return m_options.gestures; }
    void setBackgroundColor(const QColor& color);

    // The layers, bottom first. Tile layers whose key and source are unchanged keep their
    // tiles; the requests of tile layers that went away are cancelled.
    void setLayers(std::vector<std::shared_ptr<MapLayer>> layers);
    const std::vector<std::shared_ptr<MapLayer>>& layers() const { return m_layers; }
    // Adds on top, or replaces the layer with the same (non-empty) key in its place.
    void addLayer(std::shared_ptr<MapLayer> layer);
    void removeLayer(const QString& key);
    std::shared_ptr<MapLayer> layer(const QString& key) const;

    // Frames drawn while the map turns or zooms sample images nearest; this long after the last of them,
    // the view draws itself again at rest.
    static constexpr qint64 settleMs = 120;
    // Whether the last frame was a moving one (the camera moved within settleMs of it): its
    // bottom layers may come from a picture of the zoom before, scaled.
    bool isMoving() const { return m_moving || m_settlingTurn; }

    TileLoader& tileLoader() const { return *m_tiles; }
    const ShapeLayerCache& shapeCache() const { return *m_shapeCache; }
    const TurningComposite& turningComposite() const { return *m_turningComposite; }

Q_SIGNALS:
    // Once, when the view has been laid out and has a camera.
    void mapReady();
    // Every change of centre, zoom, rotation or size; byGesture when the pilot moved it.
    void cameraChanged(const qm::MapCamera& camera, bool byGesture);
    // A tap on the map where no marker took it.
    void tapped(const QPointF& screen, const qm::LatLng& position);
    // A press held still, or a right click.
    void longPressed(const QPointF& screen, const qm::LatLng& position);
    // A tap on a marker (its onTap has run).
    void markerTapped(const QString& layerKey, const QString& markerId);
    // A tile of a layer that reports errors failed for good.
    void tileFailed(const QString& layerKey, const qm::TileCoordinates& tile, const QString& error);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Paints a moving frame's bottom layers from the turning composite; how many it painted.
    // Without draw, only has the picture kept ready for the next gesture.
    std::size_t paintTurningBase(QPainter& painter, const MapPaintContext& context, bool draw);
    // The gestures move the camera and send the pointer signals.
    friend class MapInteraction;

    void setCamera(const MapCamera& camera, bool byGesture);
    MapCamera clampZoom(const MapCamera& camera) const;
    void syncTileLayers();

    MapOptions m_options;
    Clock& m_clock;
    TileLoader* m_tiles;
    MapCamera m_camera;
    bool m_ready = false;
    std::vector<std::shared_ptr<MapLayer>> m_layers;
    std::unique_ptr<ShapeLayerCache> m_shapeCache;
    std::unique_ptr<TurningComposite> m_turningComposite;
    std::optional<double> m_paintedRotation; // of the last frame
    std::optional<double> m_paintedZoom;
    std::optional<QPointF> m_paintedCenter; // world pixels
    bool m_settlingTurn = false; // the frames until the settle timer fires are turning frames
    bool m_scaledLately = false; // turned or zoomed since the settle timer last fired
    bool m_moving = false;       // turned, zoomed or panned since then
    // The camera at the last frame, for the pan's speed.
    struct PanSample {
        qint64 ms = 0;
        QPointF centerWorld;
        double zoom = 0.0;
        double rotation = 0.0;
        QPointF centerShare; // the centre in world widths, the same at every zoom
    };
    void notePan();
    // While a pinch heads to another tile level, has that level's tiles asked for ahead.
    void askForTilesAhead();
    std::optional<PanSample> m_lastPan;
    QPointF m_panVelocity; // screen pixels a millisecond
    double m_zoomVelocity = 0.0; // levels a millisecond
    QPointF m_driftVelocity; // the centre across a zoom, world widths a millisecond
    std::optional<Clock::TimerId> m_settleTimer;
    MapInteraction m_interaction{*this};
};

} // namespace qm
