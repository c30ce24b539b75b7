/*
 * Paints the replay through a reusable off-screen image and turns mouse drags, wheel turns and
 * pinches into two signals. scaleStarted marks a gesture's focal point, and scaleUpdated follows
 * with the current point and the scale since that start. No camera state is kept here and no
 * repaint is requested, so the listener must apply the gesture and trigger the next paint.
 */
#include "presentation/flight_replay/flight_replay_view.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QWheelEvent>

#include <cmath>

namespace qm {

FlightReplayView::FlightReplayView(SnapshotSource source, QWidget* parent) : QWidget(parent), m_source(std::move(source))
{
    setObjectName(QStringLiteral("key_replay_view"));
    // Qt then skips clearing the background, so each paint has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    grabGesture(Qt::PinchGesture);
}

void FlightReplayView::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (pixels.isEmpty()) {
        return;
    }
    // The buffer is sized in device pixels: a 400x300 widget at ratio 2 needs 800x600.
    if (m_frame.size() != pixels) {
        m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    m_frame.setDevicePixelRatio(dpr);
    FlightReplayPainter(m_source(QSizeF(size()))).paint(m_frame);
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_frame);
}

void FlightReplayView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        Q_EMIT scaleStarted(event->position());
    }
}

void FlightReplayView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        // A scale of 1.0 means no zoom, so only the movement of the point counts.
        Q_EMIT scaleUpdated(event->position(), 1.0);
    }
}

void FlightReplayView::wheelEvent(QWheelEvent* event)
{
    // One notch (120) zooms by 1.2; a gesture of its own so that no drag is implied.
    const double scale = std::pow(1.2, event->angleDelta().y() / 120.0);
    Q_EMIT scaleStarted(event->position());
    Q_EMIT scaleUpdated(event->position(), scale);
    event->accept();
}

bool FlightReplayView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::BeginNativeGesture) {
            m_nativeScale = 1.0;
            Q_EMIT scaleStarted(gesture->position());
        } else if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // A native zoom event carries only its own change, so the total is built by
            // multiplying: two values of 0.1 give 1.1 * 1.1 = 1.21.
            m_nativeScale *= 1.0 + gesture->value();
            Q_EMIT scaleUpdated(gesture->position(), m_nativeScale);
        }
        return true;
    }
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            const QPointF centre = mapFromGlobal(pinch->centerPoint());
            if (pinch->state() == Qt::GestureStarted) {
                Q_EMIT scaleStarted(centre);
            }
            // Qt measures this factor from the start of the pinch, so nothing is accumulated here.
            Q_EMIT scaleUpdated(centre, pinch->totalScaleFactor());
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace qm
