/*
 * Draws the state outlines, zooms and pans them, and turns a tap into a state code. Outline points
 * are in units of the map's width; painting scales them to pixels, and hit testing runs the same
 * transform backwards. Wheel, pinch and drag all change the view through one setter, which limits
 * the scale, keeps the map within bounds and repaints. Two scales are kept: the exact one places
 * the map, while a second follows in coarser steps and decides on labels, tap tolerance and
 * panning. Without geometry only a spinner shows and the aspect is a fixed placeholder.
 */
#include "presentation/settings/us_state_picker_map.h"

#include "presentation/common/circular_progress_indicator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>

namespace qm {
namespace {
constexpr double kPickerPlaceholderAspect = 1.39;
constexpr double kPickerScaleStep = 0.05;
constexpr double kPickerPanFromScale = 1.05;
constexpr double kPickerTapSlop = 6.0;
} // namespace

UsStatePickerMap::UsStatePickerMap(FillColorFor fillColorFor, OnStateTap onStateTap, OnMultiTouchChanged onMultiTouchChanged,
                                   std::shared_ptr<const UsStatesGeometry> geometry, QWidget* parent)
    : QWidget(parent),
      m_fillColorFor(std::move(fillColorFor)),
      m_onStateTap(std::move(onStateTap)),
      m_onMultiTouchChanged(std::move(onMultiTouchChanged)),
      m_geometry(std::move(geometry))
{
    setObjectName(QStringLiteral("us_state_picker_map"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMouseTracking(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts ask heightForWidth only if the policy says so too; overriding the method is not
    // enough.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumSize(240, 160);
    if (!m_geometry) {
        // The asset could not be read: the placeholder stays, taps do nothing.
        m_spinner = new CircularProgressIndicator(QColor(0x94, 0xA3, 0xB8), this);
        m_spinner->setFixedSize(24, 24);
    }
}

// With the placeholder aspect a width of 600 gives 600 / 1.39, rounded to 432.
int UsStatePickerMap::heightForWidth(int width) const
{
    const double aspect = m_geometry ? m_geometry->aspect() : kPickerPlaceholderAspect;
    return static_cast<int>(std::lround(width / aspect));
}

QSize UsStatePickerMap::sizeHint() const { return {600, heightForWidth(600)}; }

double UsStatePickerMap::mapWidth() const
{
    // The map fills the width, or the height when the widget is wider than the map's aspect.
    const double aspect = m_geometry ? m_geometry->aspect() : kPickerPlaceholderAspect;
    return std::min(static_cast<double>(width()), height() * aspect);
}

// Inverse of the paint transform. With a map width of 600, scale 2 and offset (-100, -50), the
// widget point (500, 250) becomes (600, 300) / 2 / 600 = (0.5, 0.25).
QPointF UsStatePickerMap::toMap(QPointF widgetPoint) const
{
    const double w = mapWidth();
    return (widgetPoint - m_offset) / m_viewScale / w;
}

void UsStatePickerMap::resizeEvent(QResizeEvent*)
{
    if (m_spinner) {
        m_spinner->move(width() / 2 - 12, height() / 2 - 12);
    }
    clampOffset();
}

// The view scale must be set before clampOffset, which reads it. The acted-upon scale lags by at
// most 0.05: from 1.0, a view scale of 1.04 leaves it alone and 1.06 moves it to 1.06.
void UsStatePickerMap::setView(double scale, QPointF offset)
{
    m_viewScale = std::clamp(scale, kMinScale, kMaxScale);
    m_offset = offset;
    clampOffset();
    if (std::abs(m_viewScale - m_scale) > kPickerScaleStep) {
        m_scale = m_viewScale;
    }
    update();
}

void UsStatePickerMap::clampOffset()
{
    // Keep some of the map in view: it may not leave the widget by more than its own size.
    const double w = mapWidth() * m_viewScale;
    const double h = w / (m_geometry ? m_geometry->aspect() : kPickerPlaceholderAspect);
    // In a widget 600 wide, a map of 1200 may sit from -600 to 0, so no gap opens at its sides; a
    // map of 480 may sit from 0 to 120 and stays wholly inside.
    m_offset.setX(std::clamp(m_offset.x(), std::min(0.0, width() - w), std::max(0.0, width() - w)));
    m_offset.setY(std::clamp(m_offset.y(), std::min(0.0, height() - h), std::max(0.0, height() - h)));
}

void UsStatePickerMap::zoomAt(QPointF widgetPoint, double factor)
{
    // The offset must use the factor left after limiting, or the map would slide at the ends of
    // the range: at scale 10 a factor of 2 gives 12, so 1.2 is applied. The point under the
    // pointer then stays in place unless clampOffset moves the map.
    const double next = std::clamp(m_viewScale * factor, kMinScale, kMaxScale);
    const double applied = next / m_viewScale;
    setView(next, widgetPoint - (widgetPoint - m_offset) * applied);
}

std::optional<QString> UsStatePickerMap::stateAt(QPointF widgetPoint) const
{
    if (!m_geometry) {
        return std::nullopt;
    }
    const double w = mapWidth();
    const QPointF p = toMap(widgetPoint);
    // Converts pixels to map units, so that the help for small states shrinks as the map grows. At
    // width 600 and scale 1 the tolerance 20 / 600 is cut to 0.012 and states narrower than 0.04
    // count as small; at scale 4 the values are 0.0083 and 0.01.
    const double screenPerUnit = w * m_scale;
    const double tolerance = std::clamp(20.0 / screenPerUnit, 0.0, 0.012);
    const double smallWidth = 24.0 / screenPerUnit;
    return m_geometry->stateAtPoint(p, tolerance, smallWidth);
}

// The callback runs only when the count crosses between one and two, and after the flag is set, so
// it can already read isMultiTouch.
void UsStatePickerMap::updatePointers(int delta)
{
    m_pointerCount = std::clamp(m_pointerCount + delta, 0, 10);
    const bool multi = m_pointerCount >= 2;
    if (multi != m_multiTouch) {
        m_multiTouch = multi;
        if (m_onMultiTouchChanged) {
            m_onMultiTouchChanged(multi);
        }
    }
}

void UsStatePickerMap::paintEvent(QPaintEvent*)
{
    if (!m_geometry) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = mapWidth();
    const double s = m_scale;
    painter.translate(m_offset);
    painter.scale(m_viewScale, m_viewScale);
    QPen outline(QColor(0x64, 0x74, 0x8B));
    outline.setCosmetic(true); // one screen pixel at any zoom
    outline.setWidthF(1.0);
    for (const UsStatesGeometry::State& state : m_geometry->states()) {
        QPainterPath path;
        // Under the default odd-even rule, an area covered by two rings of a state would stay
        // unfilled.
        path.setFillRule(Qt::WindingFill);
        for (const UsStatesGeometry::Ring& ring : state.rings) {
            if (ring.empty()) {
                continue;
            }
            path.moveTo(ring.front() * w);
            for (std::size_t i = 1; i < ring.size(); ++i) {
                path.lineTo(ring[i] * w);
            }
            path.closeSubpath();
        }
        painter.fillPath(path, m_fillColorFor ? m_fillColorFor(state.code) : QColor(0x1E, 0x29, 0x3B));
        painter.strokePath(path, outline);
    }
    QFont font = painter.font();
    font.setWeight(QFont::DemiBold);
    // Follows the unzoomed map width, so labels keep their size while zooming: a width of 400
    // gives 8.8, rounded to 9, and 600 gives 13.2, cut to 13.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::clamp(0.022 * w, 8.0, 13.0)))));
    // Labels are placed in plain widget pixels; under the map's transform the text would be scaled
    // with it.
    painter.resetTransform();
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 230));
    for (const UsStatesGeometry::State& state : m_geometry->states()) {
        if (state.label.width < 0.045 / s) {
            continue; // narrower on screen than 4.5 % of the view
        }
        const QPointF centre = m_offset + state.label.center * w * m_viewScale;
        const QRectF box(centre.x() - 30, centre.y() - 10, 60, 20);
        painter.drawText(box, Qt::AlignCenter, state.code);
    }
}

void UsStatePickerMap::wheelEvent(QWheelEvent* event)
{
    // A common wheel notch is 120, so one notch zooms by 1.2 and two by 1.44; turning back divides
    // by the same amounts.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        zoomAt(event->position(), std::pow(1.2, steps));
    }
    event->accept();
}

void UsStatePickerMap::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_dragging = true;
    m_moved = false;
    m_pressPos = m_lastPos = event->position();
}

void UsStatePickerMap::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        return;
    }
    const QPointF pos = event->position();
    // Stays set until the next press, so a drag that returns to its start is not taken for a tap.
    if ((pos - m_pressPos).manhattanLength() > kPickerTapSlop) {
        m_moved = true;
    }
    // A drag at a lower scale moves nothing but still cancels the tap. With two pointers down,
    // panning stops so that it does not work against the pinch.
    if (m_moved && m_scale > kPickerPanFromScale && m_pointerCount < 2) {
        setView(m_viewScale, m_offset + (pos - m_lastPos));
        setCursor(Qt::ClosedHandCursor);
    }
    m_lastPos = pos;
}

void UsStatePickerMap::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging) {
        return;
    }
    m_dragging = false;
    unsetCursor();
    if (!m_moved && m_onStateTap) {
        if (const auto code = stateAt(event->position())) {
            m_onStateTap(*code);
        }
    }
}

bool UsStatePickerMap::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        for (const QEventPoint& point : touch->points()) {
            if (point.state() == QEventPoint::Pressed) {
                updatePointers(+1);
            } else if (point.state() == QEventPoint::Released || event->type() == QEvent::TouchCancel) {
                updatePointers(-1);
            }
        }
        const auto& points = touch->points();
        if (points.size() >= 2) {
            const QPointF a = points[0].position();
            const QPointF b = points[1].position();
            const double distance = std::hypot(a.x() - b.x(), a.y() - b.y());
            // A new finger changes the distance abruptly, so the pinch starts afresh from the
            // current scale instead of jumping. A start distance of 0 also lands here and is never
            // divided by.
            if (m_pinchStartDistance <= 0 || points[0].state() == QEventPoint::Pressed || points[1].state() == QEventPoint::Pressed) {
                m_pinchStartDistance = distance;
                m_pinchStartScale = m_viewScale;
            } else if (distance > 0) {
                // zoomAt wants a factor relative to the current view. A pinch begun at 100 pixels
                // and scale 2, now at 150 pixels with the view at 2.5, gives 2 * 150 / 100 / 2.5 =
                // 1.2, which leads to scale 3.
                zoomAt((a + b) / 2, m_pinchStartScale * distance / m_pinchStartDistance / m_viewScale);
            }
        } else {
            m_pinchStartDistance = 0;
        }
        if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) {
            m_pinchStartDistance = 0;
        }
        // One finger still reaches the mouse handlers (tap and pan) as synthesized events.
        event->setAccepted(points.size() >= 2);
        return points.size() >= 2;
    }
    default:
        // The mouse, wheel, paint and resize handlers are reached through this call.
        return QWidget::event(event);
    }
}

} // namespace qm
