#include "platform/map/map_view.h"

#include "platform/map/picture_tiles.h"
#include "platform/map/shape_layer_cache.h"
#include "platform/map/turning_composite.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_loader.h"
#include "platform/map/tile_network.h"
#include "platform/map/web_mercator.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace qm {

MapView::MapView(TileNetwork& network, TileImageCache& cache, Clock& clock, QWidget* parent)
    : MapView(MapOptions{}, parent, network, cache, clock)
{
}

MapView::MapView(const MapOptions& options, QWidget* parent, TileNetwork& network, TileImageCache& cache, Clock& clock)
    : QWidget(parent), m_options(options), m_clock(clock),
      m_tiles(new TileLoader(cache, network, m_clock, this)),
      m_camera(options.initialCenter, std::clamp(options.initialZoom, options.minZoom, options.maxZoom), options.initialRotation, QSizeF()),
      m_shapeCache(std::make_unique<ShapeLayerCache>(this, [this] { update(); })),
      m_turningComposite(std::make_unique<TurningComposite>(this, [this] { update(); }))
{
    qRegisterMetaType<qm::MapCamera>();
    qRegisterMetaType<qm::TileCoordinates>();
    qRegisterMetaType<qm::LatLng>();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    setMouseTracking(false);
    setFocusPolicy(Qt::WheelFocus);
    connect(m_tiles, &TileLoader::tileArrived, this, qOverload<>(&QWidget::update));
    connect(m_tiles, &TileLoader::compositeReady, this, qOverload<>(&QWidget::update));
    connect(m_tiles, &TileLoader::tileFailed, this, &MapView::tileFailed);
}

MapView::~MapView()
{
    m_interaction.cancelTimers();
    if (m_settleTimer) {
        m_clock.cancel(*m_settleTimer);
    }
    for (const auto& layer : m_layers) {
        layer->detach(this);
    }
}

std::optional<MapCamera> MapView::camera() const
{
    if (!m_ready) {
        return std::nullopt;
    }
    return m_camera;
}

MapCamera MapView::clampZoom(const MapCamera& camera) const
{
    const double zoom = std::clamp(camera.zoom(), m_options.minZoom, m_options.maxZoom);
    return zoom == camera.zoom() ? camera : camera.withZoom(zoom);
}

void MapView::setCamera(const MapCamera& camera, bool byGesture)
{
    if (camera == m_camera) {
        return;
    }
    m_camera = camera;
    m_tiles->setCamera(m_camera);
    update();
    Q_EMIT cameraChanged(m_camera, byGesture);
}

bool MapView::move(const LatLng& center, double zoom)
{
    if (!m_ready || !std::isfinite(center.latitude) || !std::isfinite(center.longitude) || !std::isfinite(zoom)) {
        return false;
    }
    m_interaction.stopFling();
    setCamera(clampZoom(MapCamera(center, zoom, m_camera.rotation(), m_camera.size())), false);
    return true;
}

bool MapView::rotate(double degrees)
{
    if (!m_ready || !std::isfinite(degrees)) {
        return false;
    }
    setCamera(m_camera.withRotation(degrees), false);
    return true;
}

bool MapView::fitBounds(const LatLngBounds& bounds, const QMarginsF& padding)
{
    if (!m_ready) {
        return false;
    }
    m_interaction.stopFling();
    setCamera(MapCamera::fit(bounds, padding, m_camera.size(), m_camera.rotation(), m_options.minZoom, m_options.maxZoom), false);
    return true;
}

void MapView::setZoomLimits(double minZoom, double maxZoom)
{
    m_options.minZoom = minZoom;
    m_options.maxZoom = std::max(minZoom, maxZoom);
    if (m_ready) {
        setCamera(clampZoom(m_camera), false);
    } else {
        m_camera = clampZoom(m_camera);
    }
}

void MapView::setGestures(MapGestures gestures)
{
    m_options.gestures = gestures;
    if (!gestures.testFlag(MapGesture::fling)) {
        m_interaction.stopFling();
    }
}

void MapView::setBackgroundColor(const QColor& color)
{
    m_options.backgroundColor = color;
    update();
}

void MapView::setLayers(std::vector<std::shared_ptr<MapLayer>> layers)
{
    for (const auto& old : m_layers) {
        if (std::find(layers.begin(), layers.end(), old) == layers.end()) {
            old->detach(this);
        }
    }
    for (const auto& added : layers) {
        if (std::find(m_layers.begin(), m_layers.end(), added) == m_layers.end()) {
            added->attach(this);
        }
    }
    m_interaction.layersChanged(layers);
    m_layers = std::move(layers);
    syncTileLayers();
    update();
}

void MapView::addLayer(std::shared_ptr<MapLayer> layer)
{
    auto layers = m_layers;
    auto same = layer->key().isEmpty() ? layers.end()
                                       : std::find_if(layers.begin(), layers.end(), [&](const auto& l) { return l->key() == layer->key(); });
    if (same != layers.end()) {
        *same = std::move(layer);
    } else {
        layers.push_back(std::move(layer));
    }
    setLayers(std::move(layers));
}

void MapView::removeLayer(const QString& key)
{
    auto layers = m_layers;
    std::erase_if(layers, [&](const auto& l) { return l->key() == key; });
    setLayers(std::move(layers));
}

std::shared_ptr<MapLayer> MapView::layer(const QString& key) const
{
    for (const auto& l : m_layers) {
        if (l->key() == key) {
            return l;
        }
    }
    return nullptr;
}

void MapView::syncTileLayers()
{
    std::vector<std::shared_ptr<TileLayer>> tiles;
    for (const auto& l : m_layers) {
        if (auto t = std::dynamic_pointer_cast<TileLayer>(l)) {
            tiles.push_back(std::move(t));
        }
    }
    m_tiles->setLayers(tiles);
}

void MapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (size().isEmpty()) {
        return;
    }
    const bool first = !m_ready;
    m_ready = true;
    if (first) {
        m_camera = m_camera.withSize(QSizeF(size()));
        m_tiles->setCamera(m_camera);
        Q_EMIT mapReady();
        Q_EMIT cameraChanged(m_camera, false);
    } else {
        setCamera(m_camera.withSize(QSizeF(size())), false);
    }
}

void MapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_ready) {
        painter.fillRect(rect(), m_options.backgroundColor);
        return;
    }
    const QPointF corners[] = {m_camera.screenToLocal({0, 0}), m_camera.screenToLocal({double(width()), 0}),
        m_camera.screenToLocal({0, double(height())}), m_camera.screenToLocal({double(width()), double(height())})};
    const QRectF localViewport = QPolygonF({corners[0], corners[1], corners[3], corners[2]}).boundingRect();
    const bool turned = m_paintedRotation && *m_paintedRotation != m_camera.rotation();
    const bool zoomed = m_paintedZoom && *m_paintedZoom != m_camera.zoom();
    const bool panned = m_paintedCenter && *m_paintedCenter != m_camera.centerWorld();
    // A frame asked for while a turn may still go on (a tile arriving, a picture made, a layer
    // replaced) is drawn as the turning frames are: drawn at rest, every turned symbol and tile
    // smoothed, it would hold the UI thread many times a turning frame's time.
    m_settlingTurn = turned || (m_settlingTurn && m_settleTimer.has_value());
    const bool turning = m_settlingTurn;
    m_scaledLately = turned || zoomed || (m_scaledLately && m_settleTimer.has_value());
    // Moving frames (a pan, a pinch, a turn, until the settle timer fires) draw the bottom of the
    // stack from one picture made on a worker; the frame at rest draws every layer crisp.
    m_moving = turned || zoomed || panned || (m_moving && m_settleTimer.has_value());
    m_paintedRotation = m_camera.rotation();
    m_paintedZoom = m_camera.zoom();
    m_paintedCenter = m_camera.centerWorld();
    m_turningComposite->noteFrame(m_layers);
    if (turned || zoomed || panned) {
        if (m_settleTimer) {
            m_clock.cancel(*m_settleTimer);
        }
        QPointer<MapView> self(this);
        m_settleTimer = m_clock.schedule(settleMs, [self] {
            if (self) {
                self->m_settleTimer.reset();
                self->m_settlingTurn = false;
                self->m_scaledLately = false;
                self->m_moving = false;
                self->m_tiles->setHeading(std::nullopt);
                self->update();
            }
        });
    }
    // Turning or zooming, scaled images are sampled nearest: the frame at rest draws them smooth.
    const MapPaintContext context{m_camera, localViewport, devicePixelRatioF(), &m_tiles->painter(), turning || m_scaledLately};
    const QTransform toScreen = m_camera.localToScreenTransform();
    painter.setTransform(toScreen);
    // The pan's speed with this frame's camera (a zoom or a turn starts it again from rest): the
    // next pictures are made where it takes the view.
    notePan();
    askForTilesAhead();
    // While moving, the bottom of the stack comes moved, scaled and turned from one north-up
    // picture, with the background beneath it; at rest that picture is only kept ready.
    std::size_t first = paintTurningBase(painter, context, m_moving);
    if (first == 0) {
        // The background shows only where the bottom layer leaves a gap: a whole screen of
        // opaque tiles needs none (a fill of every pixel, every frame).
        const auto* bottom = !m_layers.empty() ? dynamic_cast<const TileLayer*>(m_layers.front().get()) : nullptr;
        if (!bottom || !m_tiles->coversView(*bottom, m_camera)) {
            painter.save();
            painter.resetTransform();
            painter.fillRect(rect(), m_options.backgroundColor);
            painter.restore();
        }
    }
    // Consecutive line, polygon and marker layers are drawn together through the shape cache,
    // but for one replaced lately (traffic, the own ship): drawn straight, it leaves the picture
    // of those around it as it is.
    std::vector<std::shared_ptr<const MapLayer>> run;
    std::size_t runIndex = 0;
    const auto flush = [&] {
        if (!run.empty()) {
            m_shapeCache->paint(painter, context, run, runIndex++, m_panVelocity);
            run.clear();
        }
    };
    for (std::size_t i = first; i < m_layers.size(); ++i) {
        const MapLayer* layer = m_layers[i].get();
        if (ShapeLayerCache::isCacheable(*layer) && !m_turningComposite->isChanging(*layer)) {
            run.push_back(m_layers[i]);
            continue;
        }
        flush();
        painter.save();
        layer->paint(painter, context);
        painter.restore();
    }
    flush();
}

void MapView::notePan()
{
    // The content's motion on the screen, in pixels a millisecond, smoothed over a few frames; a
    // zoom, a turn or a pause starts it again from rest. The zoom's speed and the centre's drift
    // across it (a pinch about a point off the centre) are measured alike, through zoom changes.
    const qint64 now = m_clock.nowMs();
    const PanSample sample{now, m_camera.centerWorld(), m_camera.zoom(), m_camera.rotation(), m_camera.centerWorld() / m_camera.worldSize()};
    QPointF velocity;
    double zoomVelocity = 0.0;
    QPointF drift;
    if (m_lastPan && m_lastPan->rotation == sample.rotation) {
        const qint64 dt = now - m_lastPan->ms;
        if (dt < 250 && m_lastPan->zoom == sample.zoom && m_lastPan->centerWorld == sample.centerWorld) {
            return; // drawn again for the same camera (a tile came, a picture was made): the next move measures
        }
        const bool sameZoom = m_lastPan->zoom == sample.zoom;
        const QPointF moved = m_camera.localToScreen(m_lastPan->centerWorld - sample.centerWorld) - m_camera.localToScreen({0, 0});
        if (dt <= 0) {
            velocity = sameZoom ? m_panVelocity : QPointF();
            zoomVelocity = m_zoomVelocity;
            drift = m_driftVelocity;
            if (!moved.isNull() || !sameZoom) {
                return; // two frames in one millisecond: the next one measures
            }
        } else if (dt < 250) {
            if (sameZoom) {
                velocity = 0.5 * m_panVelocity + 0.5 * moved / static_cast<double>(dt);
            }
            zoomVelocity = 0.5 * m_zoomVelocity + 0.5 * (sample.zoom - m_lastPan->zoom) / static_cast<double>(dt);
            drift = 0.5 * m_driftVelocity + 0.5 * (sample.centerShare - m_lastPan->centerShare) / static_cast<double>(dt);
        }
    }
    m_panVelocity = velocity;
    m_zoomVelocity = zoomVelocity;
    m_driftVelocity = drift;
    m_lastPan = sample;
}

void MapView::askForTilesAhead()
{
    // As far as the pinch gets in the time three pictures take: the tiles are in before the
    // picture of that level is made.
    if (!m_moving || std::abs(m_zoomVelocity) <= 1e-5) {
        return;
    }
    const double lead = std::clamp(1.5 * m_turningComposite->pictureMs(), TurningComposite::leadMs, 4 * TurningComposite::leadMs);
    MapCamera heading = clampZoom(m_camera.withZoom(m_camera.zoom() + std::clamp(3 * m_zoomVelocity * lead, -1.0, 1.0)));
    for (const auto& layer : m_layers) {
        const auto* tiles = dynamic_cast<const TileLayer*>(layer.get());
        if (tiles && tiles->isShownAt(heading.zoom()) && tiles->fetchZoom(heading.zoom()) != tiles->fetchZoom(m_camera.zoom())) {
            if (m_zoomVelocity > 0) {
                // A pinch in asks for the view where it first draws the next level: the widest
                // view of it, holding the tiles of the frames past it (the centre drifting as the
                // pinch goes), which the picture of that level is made from before it gets there.
                const double after = PictureTiles::crossing(m_camera.zoom(), heading.zoom(), [&](double zoom) {
                    return tiles->fetchZoom(zoom) == tiles->fetchZoom(m_camera.zoom());
                }).second;
                const double ms = (after - m_camera.zoom()) / m_zoomVelocity;
                const QPointF share = m_camera.centerWorld() / m_camera.worldSize() + m_driftVelocity * ms;
                const MapCamera there = m_camera.withZoom(after);
                heading = MapCamera(WebMercator::unproject(share * there.worldSize(), after), after, m_camera.rotation(), m_camera.size());
            }
            m_tiles->setHeading(heading);
            return;
        }
    }
}

std::size_t MapView::paintTurningBase(QPainter& painter, const MapPaintContext& context, bool draw)
{
    std::vector<std::shared_ptr<const MapLayer>> base;
    std::vector<quint64> revisions;
    for (const auto& layer : m_layers) {
        // A layer replaced lately (traffic, the own ship) is drawn straight over the picture with
        // those above it, so that its next change does not paint every layer beneath anew.
        if (!TurningComposite::isComposable(*layer) || m_turningComposite->isChanging(*layer)) {
            break;
        }
        base.push_back(layer);
        const auto* tiles = dynamic_cast<const TileLayer*>(layer.get());
        revisions.push_back(tiles ? m_tiles->painter().revision(*tiles) : 0);
    }
    if (!draw) {
        m_turningComposite->prepare(context, base, revisions, m_options.backgroundColor);
        return 0;
    }
    return m_turningComposite->paint(painter, context, base, revisions, m_options.backgroundColor, {m_panVelocity, m_zoomVelocity, m_driftVelocity}) ? base.size() : 0;
}

// --- Pointer and touch input: see MapInteraction ----------------------------------------------

void MapView::mousePressEvent(QMouseEvent* event) { m_interaction.press(event); }

void MapView::mouseMoveEvent(QMouseEvent* event) { m_interaction.move(event); }

void MapView::mouseReleaseEvent(QMouseEvent* event) { m_interaction.release(event); }

void MapView::mouseDoubleClickEvent(QMouseEvent* event) { m_interaction.doubleClick(event); }

void MapView::wheelEvent(QWheelEvent* event) { m_interaction.wheel(event); }

bool MapView::event(QEvent* event)
{
    // Only gestures go on: the view gets events (a child added) before its members are built.
    const bool gesture = event->type() == QEvent::Gesture || event->type() == QEvent::NativeGesture;
    return gesture ? m_interaction.gesture(event) : QWidget::event(event);
}

} // namespace qm
