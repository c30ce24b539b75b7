#include "presentation/flight_plan/route_drag_layer.h"

#include "domain/flight_plan/route_drag_hit_tester.h"
#include "platform/map/map_view.h"

#include <QLineF>
#include <QPainter>

#include <cmath>

namespace qm {

RouteDragLayer::RouteDragLayer(std::function<void(bool)> onDragStateChanged, std::function<void(LatLng, int)> onDragComplete)
    : MapLayer(QStringLiteral("route_drag")), m_onDragStateChanged(std::move(onDragStateChanged)),
      m_onDragComplete(std::move(onDragComplete))
{
}

void RouteDragLayer::setRoutePoints(std::vector<LatLng> points)
{
    m_routePoints = std::move(points);
}

void RouteDragLayer::attach(MapView* view)
{
    m_view = view;
}

void RouteDragLayer::detach(MapView* view)
{
    if (m_view == view) {
        m_view = nullptr;
    }
}

void RouteDragLayer::repaint() const
{
    if (m_view) {
        m_view->update();
    }
}

bool RouteDragLayer::pointerWatched(const MapPointerEvent& event)
{
    m_pressPoint.reset();
    m_pendingSegment = -1;
    if (m_routePoints.size() <= 1 || m_dragging) {
        return false;
    }
    // Projected once per press, not per move.
    std::vector<QPointF> screen;
    screen.reserve(m_routePoints.size());
    for (const LatLng& point : m_routePoints) {
        screen.push_back(event.camera.latLngToScreen(point));
    }
    const std::optional<SegmentHitResult> hit = findNearestSegment(event.screen, screen);
    if (!hit) {
        return false;
    }
    m_pendingSegment = hit->segmentIndex;
    m_pressPoint = event.screen;
    return true;
}

bool RouteDragLayer::watchedPointerMoved(const MapPointerEvent& event)
{
    if (!m_pressPoint || m_pendingSegment < 0) {
        return false;
    }
    if (QLineF(*m_pressPoint, event.screen).length() < kDragStartPx) {
        return false;
    }
    m_dragging = true;
    m_segment = m_pendingSegment;
    m_dragPosition = event.position;
    m_pressPoint.reset();
    m_pendingSegment = -1;
    repaint();
    if (m_onDragStateChanged) {
        m_onDragStateChanged(true);
    }
    return true;
}

void RouteDragLayer::watchEnded()
{
    m_pressPoint.reset();
    m_pendingSegment = -1;
}

void RouteDragLayer::pointerMoved(const MapPointerEvent& event)
{
    if (!m_dragging) {
        return;
    }
    m_dragPosition = event.position;
    repaint();
}

void RouteDragLayer::reset()
{
    m_dragging = false;
    m_segment = -1;
    m_dragPosition.reset();
    m_pressPoint.reset();
    m_pendingSegment = -1;
    repaint();
}

void RouteDragLayer::pointerReleased(const MapPointerEvent& event)
{
    if (!m_dragging) {
        m_pressPoint.reset();
        m_pendingSegment = -1;
        return;
    }
    m_dragPosition = event.position;
    const std::optional<LatLng> dropped = m_dragPosition;
    const int segment = m_segment;
    reset();
    // Copies: either callback may replace this layer.
    const auto onState = m_onDragStateChanged;
    const auto onComplete = m_onDragComplete;
    if (onState) {
        onState(false);
    }
    if (dropped && onComplete) {
        onComplete(*dropped, segment + 1);
    }
}

void RouteDragLayer::pointerCancelled()
{
    const bool wasDragging = m_dragging;
    reset();
    if (wasDragging && m_onDragStateChanged) {
        const auto onState = m_onDragStateChanged;
        onState(false);
    }
}

std::vector<std::pair<QPointF, QPointF>> RouteDragLayer::dashes(QPointF from, QPointF to)
{
    std::vector<std::pair<QPointF, QPointF>> out;
    const QLineF line(from, to);
    const double length = line.length();
    if (length < 1.0) {
        return out;
    }
    for (double start = 0; start < length; start += 13.0) {
        const double end = std::min(start + 8.0, length);
        out.emplace_back(line.pointAt(start / length), line.pointAt(end / length));
    }
    return out;
}

void RouteDragLayer::paintPreview(QPainter& painter, QPointF start, QPointF end, QPointF drag)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xE8, 0x79, 0xF9), 3, Qt::SolidLine, Qt::FlatCap));
    for (const auto& [a, b] : dashes(start, drag)) {
        painter.drawLine(a, b);
    }
    for (const auto& [a, b] : dashes(drag, end)) {
        painter.drawLine(a, b);
    }
    QColor fill(0xD9, 0x46, 0xEF);
    fill.setAlphaF(0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(drag, 14, 14);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xE8, 0x79, 0xF9), 2));
    painter.drawEllipse(drag, 14, 14);
    QColor cross = Qt::white;
    cross.setAlphaF(0.9);
    painter.setPen(QPen(cross, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(drag + QPointF(-6, 0), drag + QPointF(6, 0));
    painter.drawLine(drag + QPointF(0, -6), drag + QPointF(0, 6));
    painter.restore();
}

void RouteDragLayer::paint(QPainter& painter, const MapPaintContext& context) const
{
    if (!m_dragging || !m_dragPosition || m_segment < 0 || m_segment + 1 >= static_cast<int>(m_routePoints.size())) {
        return;
    }
    const std::size_t s = static_cast<std::size_t>(m_segment);
    paintPreview(painter, context.camera.latLngToLocal(m_routePoints[s]), context.camera.latLngToLocal(m_routePoints[s + 1]),
                 context.camera.latLngToLocal(*m_dragPosition));
}

} // namespace qm
