#pragma once

#include "core/utils/clock.h"
#include "platform/map/map_camera.h"
#include "platform/map/map_gestures.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QEvent;
class QMouseEvent;
class QPinchGesture;
class QWheelEvent;

namespace qm {

class MapLayer;
class MapView;

// The pointer and touch gestures of one map view: pan with fling, wheel zoom, double click zoom
// and double click drag zoom, Ctrl + drag rotation, pinch and native zoom and rotation, tap, long
// press (or right click), and presses taken by a layer (dragging a route point). It moves the
// view's camera and sends the view's tapped, longPressed and markerTapped signals.
class MapInteraction : public QObject {
    Q_OBJECT
public:
    explicit MapInteraction(MapView& view);
    ~MapInteraction() override;

    void press(QMouseEvent* event);
    void move(QMouseEvent* event);
    void release(QMouseEvent* event);
    void doubleClick(QMouseEvent* event);
    void wheel(QWheelEvent* event);
    // Pinch and native zoom and rotate; false for any other event.
    bool gesture(QEvent* event);

    // A camera move from outside ends a fling.
    void stopFling() { m_flingTimer.stop(); }
    void cancelTimers();
    // Forgets a layer that took the press and is no longer among the view's layers.
    void layersChanged(const std::vector<std::shared_ptr<MapLayer>>& layers);

private:
    enum class DragMode { none, pending, pan, rotate, zoom, layer };

    bool has(MapGesture gesture) const;
    void confirmTap(const QPointF& screen);
    void startFling(const QPointF& velocity);
    void flingStep();
    void handlePinch(QPinchGesture* pinch);

    MapView& m_view;

    // Pointer state.
    DragMode m_drag = DragMode::none;
    QPointF m_pressPos;
    QPointF m_lastPos;
    double m_pressZoom = 0.0;
    double m_pressRotation = 0.0;
    bool m_afterDoubleClick = false;
    bool m_longPressFired = false;
    std::shared_ptr<MapLayer> m_captureLayer;
    // A layer watching the press (see MapLayer::pointerWatched), and whether the pointer has left
    // the tap slop while it watched (the press is then neither a tap nor a pan).
    std::shared_ptr<MapLayer> m_watchLayer;
    bool m_watchMoved = false;
    std::optional<Clock::TimerId> m_longPressTimer;
    std::optional<Clock::TimerId> m_tapTimer;
    struct Sample {
        qint64 ms;
        QPointF pos;
    };
    std::vector<Sample> m_samples;
    QElapsedTimer m_motionClock;

    // Fling.
    QTimer m_flingTimer;
    QPointF m_flingVelocity; // pixels per second
    qint64 m_flingLastMs = 0;

    // Two-finger gestures, rebuilt from the camera at their start.
    MapCamera m_pinchStart;
    QPointF m_pinchCenter;
};

} // namespace qm
