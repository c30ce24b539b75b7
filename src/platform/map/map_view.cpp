#include "platform/map/map_view.h"

#include "platform/map/marker_layer.h"
#include "platform/map/shape_layer_cache.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_loader.h"
#include "platform/map/tile_network.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QGestureEvent>
#include <QPinchGesture>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

namespace qm {
namespace {

// A press that moves less than this stays a tap (or a long press).
constexpr double kTapSlop = 6.0;
// Zoom levels per wheel notch (120 eighths of a degree).
constexpr double kWheelZoomPerNotch = 0.5;
// Double click and drag: zoom levels per pixel moved down.
constexpr double kDragZoomPerPixel = 1.0 / 120.0;
// Flings slow down by this factor per second and stop below the last speed (pixels/s).
constexpr double kFlingFriction = 5.0;
constexpr double kFlingMinSpeed = 40.0;
constexpr double kFlingStartSpeed = 300.0;
constexpr double kFlingMaxSpeed = 6000.0;

double length(const QPointF& p) { return std::hypot(p.x(), p.y()); }

} // namespace

MapView::MapView(TileNetwork& network, TileImageCache& cache, QWidget* parent) : MapView(MapOptions{}, parent, network, cache) {}

MapView::MapView(const MapOptions& options, QWidget* parent, TileNetwork& network, TileImageCache& cache, Clock* clock)
    : QWidget(parent), m_options(options), m_clock(clock ? *clock : Clock::system()),
      m_tiles(new TileLoader(cache, network, m_clock, this)),
      m_camera(options.initialCenter, std::clamp(options.initialZoom, options.minZoom, options.maxZoom), options.initialRotation, QSizeF()),
      m_shapeCache(std::make_unique<ShapeLayerCache>())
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
    connect(m_tiles, &TileLoader::tileFailed, this, &MapView::tileFailed);
    m_flingTimer.setInterval(16);
    connect(&m_flingTimer, &QTimer::timeout, this, &MapView::flingStep);
    m_motionClock.start();
}

MapView::~MapView()
{
    cancelTimers();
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
    m_flingTimer.stop();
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
    m_flingTimer.stop();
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
    if (!has(MapGesture::fling)) {
        m_flingTimer.stop();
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
    if (m_captureLayer && std::find(layers.begin(), layers.end(), m_captureLayer) == layers.end()) {
        m_captureLayer.reset();
        m_drag = DragMode::none;
    }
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
    // The background shows only where the bottom layer leaves a gap: a whole screen of opaque
    // tiles needs none (a fill of every pixel, every frame).
    const auto* bottom = m_ready && !m_layers.empty() ? dynamic_cast<const TileLayer*>(m_layers.front().get()) : nullptr;
    if (!bottom || !m_tiles->coversView(*bottom, m_camera)) {
        painter.fillRect(rect(), m_options.backgroundColor);
    }
    if (!m_ready) {
        return;
    }
    const QPointF corners[] = {m_camera.screenToLocal({0, 0}), m_camera.screenToLocal({double(width()), 0}),
        m_camera.screenToLocal({0, double(height())}), m_camera.screenToLocal({double(width()), double(height())})};
    const QRectF localViewport = QPolygonF({corners[0], corners[1], corners[3], corners[2]}).boundingRect();
    const bool turning = m_paintedRotation && *m_paintedRotation != m_camera.rotation();
    m_paintedRotation = m_camera.rotation();
    if (turning) {
        if (m_settleTimer) {
            m_clock.cancel(*m_settleTimer);
        }
        QPointer<MapView> self(this);
        m_settleTimer = m_clock.schedule(settleMs, [self] {
            if (self) {
                self->m_settleTimer.reset();
                self->update();
            }
        });
    }
    const MapPaintContext context{m_camera, localViewport, devicePixelRatioF(), m_tiles, turning};
    const QTransform toScreen = m_camera.localToScreenTransform();
    painter.setTransform(toScreen);
    // Consecutive line and polygon layers are drawn together through the shape cache.
    std::vector<const MapLayer*> run;
    std::size_t runIndex = 0;
    const auto flush = [&] {
        if (!run.empty()) {
            m_shapeCache->paint(painter, context, run, runIndex++);
            run.clear();
        }
    };
    for (const auto& layer : m_layers) {
        if (ShapeLayerCache::isCacheable(*layer)) {
            run.push_back(layer.get());
            continue;
        }
        flush();
        painter.save();
        layer->paint(painter, context);
        painter.restore();
    }
    flush();
}

// --- Pointer gestures -------------------------------------------------------------------------

void MapView::cancelTimers()
{
    if (m_longPressTimer) {
        m_clock.cancel(*m_longPressTimer);
        m_longPressTimer.reset();
    }
    if (m_tapTimer) {
        m_clock.cancel(*m_tapTimer);
        m_tapTimer.reset();
    }
}

void MapView::mousePressEvent(QMouseEvent* event)
{
    if (!m_ready) {
        return;
    }
    m_flingTimer.stop();
    const QPointF pos = event->position();
    m_pressPos = m_lastPos = pos;
    m_pressZoom = m_camera.zoom();
    m_pressRotation = m_camera.rotation();
    m_longPressFired = false;
    m_samples.clear();
    m_samples.push_back({m_motionClock.elapsed(), pos});
    if (m_longPressTimer) {
        m_clock.cancel(*m_longPressTimer);
        m_longPressTimer.reset();
    }
    if (event->button() == Qt::RightButton) {
        m_drag = DragMode::pending;
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Layers from the top down may take the press.
    const MapPointerEvent pointer{pos, m_camera.screenToLatLng(pos), m_camera};
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it) {
        if ((*it)->pointerPressed(pointer)) {
            m_captureLayer = *it;
            m_drag = DragMode::layer;
            return;
        }
    }
    m_drag = DragMode::pending;
    QPointer<MapView> self(this);
    m_longPressTimer = m_clock.schedule(m_options.longPressMs, [self] {
        if (!self || self->m_drag != DragMode::pending) {
            return;
        }
        self->m_longPressTimer.reset();
        self->m_longPressFired = true;
        if (self->m_tapTimer) {
            self->m_clock.cancel(*self->m_tapTimer);
            self->m_tapTimer.reset();
        }
        Q_EMIT self->longPressed(self->m_pressPos, self->m_camera.screenToLatLng(self->m_pressPos));
    });
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    if (m_drag == DragMode::layer && m_captureLayer) {
        m_captureLayer->pointerMoved({pos, m_camera.screenToLatLng(pos), m_camera});
        return;
    }
    if (m_drag == DragMode::pending && !(event->buttons() & Qt::RightButton)) {
        if (length(pos - m_pressPos) < kTapSlop) {
            return;
        }
        if (m_longPressTimer) {
            m_clock.cancel(*m_longPressTimer);
            m_longPressTimer.reset();
        }
        if (m_longPressFired) {
            m_drag = DragMode::none;
        } else if (m_afterDoubleClick && has(MapGesture::doubleTapDragZoom)) {
            m_drag = DragMode::zoom;
        } else if ((event->modifiers() & Qt::ControlModifier) && has(MapGesture::rotate)) {
            m_drag = DragMode::rotate;
        } else if (has(MapGesture::drag)) {
            m_drag = DragMode::pan;
        } else {
            m_drag = DragMode::none;
        }
        m_afterDoubleClick = false;
    }
    switch (m_drag) {
    case DragMode::pan:
        setCamera(m_camera.panned(pos - m_lastPos), true);
        m_samples.push_back({m_motionClock.elapsed(), pos});
        if (m_samples.size() > 8) {
            m_samples.erase(m_samples.begin());
        }
        break;
    case DragMode::rotate: {
        const QPointF c(width() / 2.0, height() / 2.0);
        const auto angle = [&](QPointF p) { return std::atan2(p.y() - c.y(), p.x() - c.x()) * 180.0 / std::numbers::pi; };
        setCamera(m_camera.withRotation(m_pressRotation + angle(pos) - angle(m_pressPos)), true);
        break;
    }
    case DragMode::zoom:
        setCamera(clampZoom(m_camera.zoomedAround(m_pressPos, m_pressZoom + (pos.y() - m_pressPos.y()) * kDragZoomPerPixel)), true);
        break;
    default: break;
    }
    m_lastPos = pos;
}

void MapView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    const DragMode mode = m_drag;
    m_drag = DragMode::none;
    if (m_longPressTimer) {
        m_clock.cancel(*m_longPressTimer);
        m_longPressTimer.reset();
    }
    if (mode == DragMode::layer) {
        if (auto layer = std::move(m_captureLayer)) {
            layer->pointerReleased({pos, m_camera.screenToLatLng(pos), m_camera});
        }
        return;
    }
    if (mode == DragMode::pending && event->button() == Qt::RightButton && length(pos - m_pressPos) < kTapSlop) {
        // A secondary click counts as a long press.
        Q_EMIT longPressed(m_pressPos, m_camera.screenToLatLng(m_pressPos));
        return;
    }
    if (mode == DragMode::pending && event->button() == Qt::LeftButton && !m_longPressFired) {
        if (m_afterDoubleClick) {
            m_afterDoubleClick = false;
            if (has(MapGesture::doubleTapZoom)) {
                setCamera(clampZoom(m_camera.zoomedAround(pos, std::floor(m_camera.zoom() + 1e-9) + 1.0)), true);
            }
            return;
        }
        if (!has(MapGesture::doubleTapZoom)) {
            confirmTap(m_pressPos);
            return;
        }
        // A second click may follow and make it a double click: the tap waits for that.
        const QPointF at = m_pressPos;
        QPointer<MapView> self(this);
        m_tapTimer = m_clock.schedule(QApplication::doubleClickInterval(), [self, at] {
            if (self) {
                self->m_tapTimer.reset();
                self->confirmTap(at);
            }
        });
        return;
    }
    if (mode == DragMode::pan && has(MapGesture::fling)) {
        const qint64 now = m_motionClock.elapsed();
        // Velocity over the last 100 ms of the drag.
        const Sample* first = nullptr;
        for (const Sample& s : m_samples) {
            if (now - s.ms <= 100) {
                first = &s;
                break;
            }
        }
        if (first && now - first->ms > 0) {
            startFling((pos - first->pos) * (1000.0 / static_cast<double>(now - first->ms)));
        }
    }
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_ready || event->button() != Qt::LeftButton) {
        return;
    }
    if (m_tapTimer) {
        m_clock.cancel(*m_tapTimer);
        m_tapTimer.reset();
    }
    // Handled like a press; the release zooms, a drag zooms continuously.
    mousePressEvent(event);
    if (m_drag == DragMode::pending) {
        m_afterDoubleClick = true;
    }
}

void MapView::confirmTap(const QPointF& screen)
{
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it) {
        if (const auto* markers = dynamic_cast<const MarkerLayer*>(it->get())) {
            if (const MapMarker* marker = markers->markerAt(m_camera, screen)) {
                const QString layerKey = markers->key();
                const QString id = marker->id;
                if (marker->onTap) {
                    // The handler may replace the layers: call a copy.
                    const auto onTap = marker->onTap;
                    onTap();
                }
                Q_EMIT markerTapped(layerKey, id);
                return;
            }
        }
    }
    Q_EMIT tapped(screen, m_camera.screenToLatLng(screen));
}

void MapView::wheelEvent(QWheelEvent* event)
{
    if (!m_ready || !has(MapGesture::scrollWheelZoom)) {
        event->ignore();
        return;
    }
    double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0 && !event->pixelDelta().isNull()) {
        notches = event->pixelDelta().y() / 50.0;
    }
    if (notches == 0.0) {
        return;
    }
    m_flingTimer.stop();
    setCamera(clampZoom(m_camera.zoomedAround(event->position(), m_camera.zoom() + notches * kWheelZoomPerNotch)), true);
    event->accept();
}

void MapView::startFling(const QPointF& velocity)
{
    double speed = length(velocity);
    if (speed < kFlingStartSpeed) {
        return;
    }
    m_flingVelocity = speed > kFlingMaxSpeed ? velocity * (kFlingMaxSpeed / speed) : velocity;
    m_flingLastMs = m_motionClock.elapsed();
    m_flingTimer.start();
}

void MapView::flingStep()
{
    const qint64 now = m_motionClock.elapsed();
    const double dt = std::max<qint64>(1, now - m_flingLastMs) / 1000.0;
    m_flingLastMs = now;
    m_flingVelocity *= std::exp(-kFlingFriction * dt);
    if (length(m_flingVelocity) < kFlingMinSpeed) {
        m_flingTimer.stop();
        return;
    }
    setCamera(m_camera.panned(m_flingVelocity * dt), true);
}

// --- Touch and native gestures ------------------------------------------------------------------

bool MapView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Gesture: {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            handlePinch(pinch);
            gestures->accept(pinch);
        }
        return true;
    }
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (!m_ready) {
            return true;
        }
        const QPointF at = gesture->position();
        if (gesture->gestureType() == Qt::ZoomNativeGesture && has(MapGesture::pinchZoom)) {
            setCamera(clampZoom(m_camera.zoomedAround(at, m_camera.zoom() + std::log2(1.0 + gesture->value()))), true);
        } else if (gesture->gestureType() == Qt::RotateNativeGesture && has(MapGesture::rotate)) {
            setCamera(m_camera.rotatedAround(at, m_camera.rotation() + gesture->value()), true);
        }
        return true;
    }
    default: break;
    }
    return QWidget::event(event);
}

void MapView::handlePinch(QPinchGesture* pinch)
{
    if (!m_ready) {
        return;
    }
    const QPointF center = mapFromGlobal(pinch->centerPoint());
    if (pinch->state() == Qt::GestureStarted) {
        m_drag = DragMode::none;
        cancelTimers();
        m_flingTimer.stop();
        m_pinchStart = m_camera;
        m_pinchCenter = mapFromGlobal(pinch->startCenterPoint());
    }
    if (pinch->state() == Qt::GestureCanceled) {
        return;
    }
    // Rebuilt from the start of the pinch each time, so rounding never accumulates.
    MapCamera next = m_pinchStart;
    if (has(MapGesture::rotate)) {
        next = next.rotatedAround(m_pinchCenter, m_pinchStart.rotation() + pinch->totalRotationAngle());
    }
    if (has(MapGesture::pinchZoom) && pinch->totalScaleFactor() > 0.0) {
        next = clampZoom(next.zoomedAround(m_pinchCenter, m_pinchStart.zoom() + std::log2(pinch->totalScaleFactor())));
    }
    if (has(MapGesture::pinchMove)) {
        next = next.panned(center - m_pinchCenter);
    }
    setCamera(next, true);
}

} // namespace qm
