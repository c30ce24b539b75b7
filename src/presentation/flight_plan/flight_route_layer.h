#pragma once

#include "domain/aviation/waypoint.h"
#include "domain/flight_plan/flight_plan.h"
#include "platform/map/camera_picture.h"
#include "platform/map/marker_layer.h"
#include "presentation/flight_plan/active_navigation_state.h"

#include <QColor>

#include <optional>
#include <vector>

namespace qm {

// The state of one leg while the route is followed.
enum class RouteLegStatus { completed, current, future };

// How a leg is stroked: the leg's colour, width and dashing, with a thin outline of it.
struct LegStyle {
    QColor color;
    double width = 3.0;
    bool dashed = false;
    double outlineWidth = 0.0;
    bool operator==(const LegStyle&) const = default;
};

// One stroked line of the route as the layer draws it.
struct RouteLine {
    std::vector<LatLng> points;
    LegStyle style;
    QColor outline;
};

// The route on the moving map: magenta lines with a marker on every point, numbered from 1. While
// the route is followed (tracking or off route) each leg is drawn on its own: flown legs grey and
// dashed, the current leg brighter and 4 px wide, the rest magenta; markers of passed points show a
// check, the next point glows. The route is the editing route's points when given (an empty list
// draws nothing), else the saved plan's. Markers take no taps.
class FlightRouteLayer : public MarkerLayer {
public:
    FlightRouteLayer(std::optional<FlightPlan> flightPlan, std::optional<std::vector<Waypoint>> waypoints,
                     std::optional<ActiveNavigationState> navigationState);

    static RouteLegStatus legStatus(int leg, const std::optional<ActiveNavigationState>& navigation);
    static LegStyle legStyle(RouteLegStatus status);
    static bool isNavigating(const std::optional<ActiveNavigationState>& navigation);
    // Draws one point's marker (36 x 46): the identifier label over a 28 px circle with its status
    // colours and the kind's symbol, the number for a coordinate, a check when passed.
    static void paintWaypointMarker(QPainter& painter, const QSizeF& box, const Waypoint& waypoint, int number,
                                    std::optional<WaypointStatus> status);

    const std::vector<Waypoint>& route() const { return m_route; }
    const std::vector<RouteLine>& lines() const { return m_lines; }
    const std::vector<std::optional<WaypointStatus>>& markerStatuses() const { return m_statuses; }

    void paint(QPainter& painter, const MapPaintContext& context) const override;
    // How often the lines' picture was drawn anew (for tests).
    int linesPictures() const { return m_linesPicture.renders(); }
    // A tap on a waypoint reaches the map (the airport, navaid or shape under it).
    bool takesTaps() const override { return false; }

private:
    static std::vector<MapMarker> buildMarkers(const std::vector<Waypoint>& route, const std::optional<ActiveNavigationState>& navigation);

    void paintLines(QPainter& painter, const MapCamera& camera) const;

    std::vector<Waypoint> m_route;
    std::vector<RouteLine> m_lines;
    // The lines as last stroked: a gesture's frames copy them instead of stroking them anew.
    mutable CameraPicture m_linesPicture;
    std::vector<std::optional<WaypointStatus>> m_statuses;
};

} // namespace qm
