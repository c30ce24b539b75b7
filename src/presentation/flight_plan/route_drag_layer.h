#pragma once

#include "core/utils/lat_lng.h"
#include "platform/map/map_layer.h"

#include <QPointer>
#include <QPointF>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace qm {

class MapView;

// Pulls a new point out of a route leg: a press within 20 px of a leg is watched (taps and long
// presses there still reach the map), a move of 20 px from the press starts the drag, which draws a
// live preview and keeps the map from panning; the release hands the dropped position and the index
// where it belongs (segment + 1) to onDragComplete. A cancelled drag inserts nothing.
//
// The map keeps one layer for as long as the route has two points and hands it new points with
// setRoutePoints, so a drag in progress survives the layer stack being rebuilt.
class RouteDragLayer : public MapLayer {
public:
    static constexpr double kDragStartPx = 20.0;

    RouteDragLayer(std::function<void(bool dragging)> onDragStateChanged, std::function<void(LatLng position, int insertIndex)> onDragComplete);

    void setRoutePoints(std::vector<LatLng> points);
    const std::vector<LatLng>& routePoints() const { return m_routePoints; }

    bool isDragging() const { return m_dragging; }
    int draggedSegment() const { return m_segment; }
    int pendingSegment() const { return m_pendingSegment; }
    const std::optional<LatLng>& dragPosition() const { return m_dragPosition; }

    void paint(QPainter& painter, const MapPaintContext& context) const override;
    bool pointerWatched(const MapPointerEvent& event) override;
    bool watchedPointerMoved(const MapPointerEvent& event) override;
    void watchEnded() override;
    void pointerMoved(const MapPointerEvent& event) override;
    void pointerReleased(const MapPointerEvent& event) override;
    void pointerCancelled() override;
    void attach(MapView* view) override;
    void detach(MapView* view) override;

    // The preview in screen (local) points: two dashed lines through the drag point in #E879F9,
    // 3 wide; a 14 px circle at the drag point (#D946EF at 40 %, ringed #E879F9); a white crosshair.
    static void paintPreview(QPainter& painter, QPointF start, QPointF end, QPointF drag);
    // Dashes of 8 px every 13 px from the start, the last cut at the end; nothing under 1 px.
    static std::vector<std::pair<QPointF, QPointF>> dashes(QPointF from, QPointF to);

private:
    void repaint() const;
    void reset();

    std::function<void(bool)> m_onDragStateChanged;
    std::function<void(LatLng, int)> m_onDragComplete;
    std::vector<LatLng> m_routePoints;
    bool m_dragging = false;
    int m_segment = -1;
    std::optional<LatLng> m_dragPosition;
    int m_pendingSegment = -1;
    std::optional<QPointF> m_pressPoint;
    QPointer<MapView> m_view;
};

} // namespace qm
