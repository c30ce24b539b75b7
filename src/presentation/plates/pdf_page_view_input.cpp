// The pilot's hands on the plate: drag, wheel, double click, pinch and keys move the view.
#include "presentation/plates/pdf_page_view.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPinchGesture>
#include <QWheelEvent>

#include <cmath>

namespace qm {

void PdfPageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void PdfPageView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragFrom) {
        const QPointF now = event->position();
        panBy(now - *m_dragFrom);
        // Moving the start along makes the next delta count from here; otherwise a drag seen at 10
        // and then 15 pixels would pan by 25.
        m_dragFrom = now;
    }
}

void PdfPageView::mouseReleaseEvent(QMouseEvent*)
{
    m_dragFrom.reset();
    unsetCursor();
}

void PdfPageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double click zooms in about the point; at the top it goes back to the whole page.
    if (m_zoom >= kMaxZoom - 1e-9) {
        resetView();
    } else {
        // From zoom 1 the clicks give 2, 4 and 8, which is kMaxZoom, so the fourth returns to the
        // whole page.
        zoomAbout(m_zoom * 2.0, event->position());
    }
}

void PdfPageView::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 units for a usual wheel notch. Finer wheels give fractions, and the power
    // below makes them add up: two half steps zoom by 1.25, as one whole step does.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        zoomAbout(m_zoom * std::pow(1.25, steps), event->position());
    } else if (!event->pixelDelta().isNull()) {
        // Reached only without a vertical angle, as in a purely sideways scroll.
        panBy(event->pixelDelta());
    }
    event->accept();
}

void PdfPageView::keyPressEvent(QKeyEvent* event)
{
    const QPointF centre(width() / 2.0, height() / 2.0);
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomAbout(m_zoom * 1.5, centre);
        return;
    case Qt::Key_Minus:
        zoomAbout(m_zoom / 1.5, centre);
        return;
    case Qt::Key_0:
        resetView();
        return;
    case Qt::Key_PageDown:
        setPage(currentPage() + 1);
        return;
    case Qt::Key_PageUp:
        setPage(currentPage() - 1);
        return;
    case Qt::Key_Left:
        // A positive x moves the page right, as a rightward drag does, so the view travels left
        // over it.
        panBy({40, 0});
        return;
    case Qt::Key_Right:
        panBy({-40, 0});
        return;
    case Qt::Key_Up:
        panBy({0, 40});
        return;
    case Qt::Key_Down:
        panBy({0, -40});
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool PdfPageView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The value is the change since the last event: 0.05 multiplies the zoom by 1.05.
            zoomAbout(m_zoom * (1.0 + gesture->value()), gesture->position());
            return true;
        }
    }
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) {
                // The factor is relative to the previous update, so it is applied to the current
                // zoom. The centre is mapped from the screen because zoomAbout takes a widget
                // point.
                zoomAbout(m_zoom * pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint()));
            }
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace qm
