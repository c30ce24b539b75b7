#include "platform/map/map_interaction.h"

#include "platform/map/map_view.h"
#include "platform/map/marker_layer.h"

#include <QApplication>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QWheelEvent>

#include <cmath>
#include <utility>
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

double pointerTravel(const QPointF& p) { return std::hypot(p.x(), p.y()); }

} // namespace

MapInteraction::MapInteraction(MapView& view) : m_view(view)
{
    m_flingTimer.setInterval(16);
    connect(&m_flingTimer, &QTimer::timeout, this, &MapInteraction::flingStep);
    m_motionClock.start();
}

MapInteraction::~MapInteraction() { cancelTimers(); }

bool MapInteraction::has(MapGesture gesture) const { return m_view.m_options.gestures.testFlag(gesture); }

void MapInteraction::layersChanged(const std::vector<std::shared_ptr<MapLayer>>& layers)
{
    if (m_captureLayer && std::find(layers.begin(), layers.end(), m_captureLayer) == layers.end()) {
        const std::shared_ptr<MapLayer> gone = std::move(m_captureLayer);
        m_drag = DragMode::none;
        gone->pointerCancelled();
    }
    if (m_watchLayer && std::find(layers.begin(), layers.end(), m_watchLayer) == layers.end()) {
        const std::shared_ptr<MapLayer> gone = std::move(m_watchLayer);
        gone->watchEnded();
    }
}

void MapInteraction::cancelTimers()
{
    if (m_longPressTimer) {
        m_view.m_clock.cancel(*m_longPressTimer);
        m_longPressTimer.reset();
    }
    if (m_tapTimer) {
        m_view.m_clock.cancel(*m_tapTimer);
        m_tapTimer.reset();
    }
}

void MapInteraction::press(QMouseEvent* event)
{
    if (!m_view.m_ready) {
        return;
    }
    m_flingTimer.stop();
    const QPointF pos = event->position();
    m_pressPos = m_lastPos = pos;
    m_pressZoom = m_view.m_camera.zoom();
    m_pressRotation = m_view.m_camera.rotation();
    m_longPressFired = false;
    m_samples.clear();
    m_samples.push_back({m_motionClock.elapsed(), pos});
    if (m_longPressTimer) {
        m_view.m_clock.cancel(*m_longPressTimer);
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
    const MapPointerEvent pointer{pos, m_view.m_camera.screenToLatLng(pos), m_view.m_camera};
    for (auto it = m_view.m_layers.rbegin(); it != m_view.m_layers.rend(); ++it) {
        if ((*it)->pointerPressed(pointer)) {
            m_captureLayer = *it;
            m_drag = DragMode::layer;
            return;
        }
    }
    m_drag = DragMode::pending;
    m_watchMoved = false;
    if (m_watchLayer) {
        std::exchange(m_watchLayer, nullptr)->watchEnded();
    }
    for (auto it = m_view.m_layers.rbegin(); it != m_view.m_layers.rend(); ++it) {
        if ((*it)->pointerWatched(pointer)) {
            m_watchLayer = *it;
            break;
        }
    }
    QPointer<MapInteraction> self(this);
    m_longPressTimer = m_view.m_clock.schedule(m_view.m_options.longPressMs, [self] {
        if (!self || self->m_drag != DragMode::pending) {
            return;
        }
        self->m_longPressTimer.reset();
        self->m_longPressFired = true;
        if (self->m_tapTimer) {
            self->m_view.m_clock.cancel(*self->m_tapTimer);
            self->m_tapTimer.reset();
        }
        Q_EMIT self->m_view.longPressed(self->m_pressPos, self->m_view.m_camera.screenToLatLng(self->m_pressPos));
    });
}

void MapInteraction::move(QMouseEvent* event)
{
    const QPointF pos = event->position();
    if (m_drag == DragMode::layer && m_captureLayer) {
        m_captureLayer->pointerMoved({pos, m_view.m_camera.screenToLatLng(pos), m_view.m_camera});
        return;
    }
    if (m_drag == DragMode::pending && m_watchLayer && !(event->buttons() & Qt::RightButton)) {
        if (m_longPressFired) {
            // The long press went to the map: the watch ends and the gesture goes on as usual.
            std::exchange(m_watchLayer, nullptr)->watchEnded();
        } else {
            const MapPointerEvent pointer{pos, m_view.m_camera.screenToLatLng(pos), m_view.m_camera};
            if (m_watchLayer->watchedPointerMoved(pointer)) {
                m_captureLayer = std::exchange(m_watchLayer, nullptr);
                m_drag = DragMode::layer;
                if (m_longPressTimer) {
                    m_view.m_clock.cancel(*m_longPressTimer);
                    m_longPressTimer.reset();
                }
            } else if (pointerTravel(pos - m_pressPos) >= kTapSlop) {
                m_watchMoved = true;
                if (m_longPressTimer) {
                    m_view.m_clock.cancel(*m_longPressTimer);
                    m_longPressTimer.reset();
                }
            }
            m_lastPos = pos;
            return;
        }
    }
    if (m_drag == DragMode::pending && !(event->buttons() & Qt::RightButton)) {
        if (pointerTravel(pos - m_pressPos) < kTapSlop) {
            return;
        }
        if (m_longPressTimer) {
            m_view.m_clock.cancel(*m_longPressTimer);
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
        m_view.setCamera(m_view.m_camera.panned(pos - m_lastPos), true);
        m_samples.push_back({m_motionClock.elapsed(), pos});
        if (m_samples.size() > 8) {
            m_samples.erase(m_samples.begin());
        }
        break;
    case DragMode::rotate: {
        const QPointF c(m_view.width() / 2.0, m_view.height() / 2.0);
        const auto angle = [&](QPointF p) { return std::atan2(p.y() - c.y(), p.x() - c.x()) * 180.0 / std::numbers::pi; };
        m_view.setCamera(m_view.m_camera.withRotation(m_pressRotation + angle(pos) - angle(m_pressPos)), true);
        break;
    }
    case DragMode::zoom:
        m_view.setCamera(m_view.clampZoom(m_view.m_camera.zoomedAround(m_pressPos, m_pressZoom + (pos.y() - m_pressPos.y()) * kDragZoomPerPixel)), true);
        break;
    default: break;
    }
    m_lastPos = pos;
}

void MapInteraction::release(QMouseEvent* event)
{
    const QPointF pos = event->position();
    const DragMode mode = m_drag;
    m_drag = DragMode::none;
    if (m_longPressTimer) {
        m_view.m_clock.cancel(*m_longPressTimer);
        m_longPressTimer.reset();
    }
    if (m_watchLayer) {
        std::exchange(m_watchLayer, nullptr)->watchEnded();
        if (m_watchMoved) {
            // Pulled a little and let go: neither a tap nor a drag.
            m_watchMoved = false;
            return;
        }
    }
    if (mode == DragMode::layer) {
        if (auto layer = std::move(m_captureLayer)) {
            layer->pointerReleased({pos, m_view.m_camera.screenToLatLng(pos), m_view.m_camera});
        }
        return;
    }
    if (mode == DragMode::pending && event->button() == Qt::RightButton && pointerTravel(pos - m_pressPos) < kTapSlop) {
        // A secondary click counts as a long press.
        Q_EMIT m_view.longPressed(m_pressPos, m_view.m_camera.screenToLatLng(m_pressPos));
        return;
    }
    if (mode == DragMode::pending && event->button() == Qt::LeftButton && !m_longPressFired) {
        if (m_afterDoubleClick) {
            m_afterDoubleClick = false;
            if (has(MapGesture::doubleTapZoom)) {
                m_view.setCamera(m_view.clampZoom(m_view.m_camera.zoomedAround(pos, std::floor(m_view.m_camera.zoom() + 1e-9) + 1.0)), true);
            }
            return;
        }
        if (!has(MapGesture::doubleTapZoom)) {
            confirmTap(m_pressPos);
            return;
        }
        // A second click may follow and make it a double click: the tap waits for that.
        const QPointF at = m_pressPos;
        QPointer<MapInteraction> self(this);
        m_tapTimer = m_view.m_clock.schedule(QApplication::doubleClickInterval(), [self, at] {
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

void MapInteraction::doubleClick(QMouseEvent* event)
{
    if (!m_view.m_ready || event->button() != Qt::LeftButton) {
        return;
    }
    if (m_tapTimer) {
        m_view.m_clock.cancel(*m_tapTimer);
        m_tapTimer.reset();
    }
    // Handled like a press; the release zooms, a drag zooms continuously.
    press(event);
    if (m_drag == DragMode::pending) {
        m_afterDoubleClick = true;
    }
}

void MapInteraction::confirmTap(const QPointF& screen)
{
    for (auto it = m_view.m_layers.rbegin(); it != m_view.m_layers.rend(); ++it) {
        if (const auto* markers = dynamic_cast<const MarkerLayer*>(it->get()); markers && markers->takesTaps()) {
            if (const MapMarker* marker = markers->markerAt(m_view.m_camera, screen)) {
                const QString layerKey = markers->key();
                const QString id = marker->id;
                if (marker->onTap) {
                    // The handler may replace the layers: call a copy.
                    const auto onTap = marker->onTap;
                    onTap();
                }
                Q_EMIT m_view.markerTapped(layerKey, id);
                return;
            }
        }
    }
    Q_EMIT m_view.tapped(screen, m_view.m_camera.screenToLatLng(screen));
}

void MapInteraction::wheel(QWheelEvent* event)
{
    if (!m_view.m_ready || !has(MapGesture::scrollWheelZoom)) {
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
    m_view.setCamera(m_view.clampZoom(m_view.m_camera.zoomedAround(event->position(), m_view.m_camera.zoom() + notches * kWheelZoomPerNotch)), true);
    event->accept();
}

void MapInteraction::startFling(const QPointF& velocity)
{
    double speed = pointerTravel(velocity);
    if (speed < kFlingStartSpeed) {
        return;
    }
    m_flingVelocity = speed > kFlingMaxSpeed ? velocity * (kFlingMaxSpeed / speed) : velocity;
    m_flingLastMs = m_motionClock.elapsed();
    m_flingTimer.start();
}

void MapInteraction::flingStep()
{
    const qint64 now = m_motionClock.elapsed();
    const double dt = std::max<qint64>(1, now - m_flingLastMs) / 1000.0;
    m_flingLastMs = now;
    m_flingVelocity *= std::exp(-kFlingFriction * dt);
    if (pointerTravel(m_flingVelocity) < kFlingMinSpeed) {
        m_flingTimer.stop();
        return;
    }
    m_view.setCamera(m_view.m_camera.panned(m_flingVelocity * dt), true);
}

// --- Touch and native gestures ------------------------------------------------------------------

bool MapInteraction::gesture(QEvent* event)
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
        if (!m_view.m_ready) {
            return true;
        }
        const QPointF at = gesture->position();
        if (gesture->gestureType() == Qt::ZoomNativeGesture && has(MapGesture::pinchZoom)) {
            m_view.setCamera(m_view.clampZoom(m_view.m_camera.zoomedAround(at, m_view.m_camera.zoom() + std::log2(1.0 + gesture->value()))), true);
        } else if (gesture->gestureType() == Qt::RotateNativeGesture && has(MapGesture::rotate)) {
            m_view.setCamera(m_view.m_camera.rotatedAround(at, m_view.m_camera.rotation() + gesture->value()), true);
        }
        return true;
    }
    default: break;
    }
    return false;
}

void MapInteraction::handlePinch(QPinchGesture* pinch)
{
    if (!m_view.m_ready) {
        return;
    }
    const QPointF center = m_view.mapFromGlobal(pinch->centerPoint());
    if (pinch->state() == Qt::GestureStarted) {
        m_drag = DragMode::none;
        cancelTimers();
        m_flingTimer.stop();
        m_pinchStart = m_view.m_camera;
        m_pinchCenter = m_view.mapFromGlobal(pinch->startCenterPoint());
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
        next = m_view.clampZoom(next.zoomedAround(m_pinchCenter, m_pinchStart.zoom() + std::log2(pinch->totalScaleFactor())));
    }
    if (has(MapGesture::pinchMove)) {
        next = next.panned(center - m_pinchCenter);
    }
    m_view.setCamera(next, true);
}

} // namespace qm
