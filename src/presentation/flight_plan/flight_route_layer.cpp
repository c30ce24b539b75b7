/*
 * Turns a route, and the navigation progress along it if there is one, into lines and markers on
 * the map. The constructor picks the route, hands finished markers to the base layer and builds
 * the lines with their styles, so painting just projects and strokes what was fixed at
 * construction. A route of fewer than two points gets no lines but keeps its marker. paint draws
 * the lines first, from a stored picture where possible, and then lets the base layer draw the
 * markers.
 */
#include "presentation/flight_plan/flight_route_layer.h"

#include "platform/map/stroke_rasterizer.h"
#include "presentation/common/material_icons.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

constexpr QRgb kRouteMagenta = 0xFFD946EF;
constexpr QRgb kRouteBright = 0xFFE879F9;
constexpr QRgb kRouteFlown = 0xFF64748B;
constexpr QRgb kRouteBorder = 0xFF701A75;

std::vector<Waypoint> routeLayerChosen(const std::optional<FlightPlan>& plan, const std::optional<std::vector<Waypoint>>& waypoints)
{
    // Tests presence, not emptiness: an empty list given here does not fall through to the saved
    // plan.
    if (waypoints) {
        return *waypoints;
    }
    if (plan) {
        return plan->waypoints;
    }
    return {};
}

QColor routeLayerWithAlpha(QRgb rgb, double alpha)
{
    QColor colour = QColor::fromRgba(rgb);
    colour.setAlphaF(alpha);
    return colour;
}

// Dashes of 8 and gaps of 4, stretched so that a whole number of pairs fills the leg.
void routeLayerDashes(QPainter& painter, QPointF a, QPointF b)
{
    const QLineF line(a, b);
    const double length = line.length();
    // Skipping very short legs also keeps the divisions by length below away from zero.
    if (length < 1.0) {
        return;
    }
    // A leg of 100 gives round(8.33) = 8 pairs, so the step is 12.5 with a dash of 8.33 and a gap
    // of 4.17. The minimum of one pair means a leg of 3 still shows a dash of 2.
    const double pairs = std::max(1.0, std::round(length / 12.0));
    const double step = length / pairs;
    const double dash = step * (8.0 / 12.0);
    for (int i = 0; i < static_cast<int>(pairs); ++i) {
        const double s = i * step;
        // pointAt takes a fraction of the line from 0 to 1, hence the division by length.
        painter.drawLine(line.pointAt(s / length), line.pointAt((s + dash) / length));
    }
}

} // namespace

// The route is chosen twice because the base class is initialised before m_route and needs its
// markers by then. Both calls read the same parameters, which must not be moved from in between,
// so markers and route agree index by index.
FlightRouteLayer::FlightRouteLayer(std::optional<FlightPlan> flightPlan, std::optional<std::vector<Waypoint>> waypoints,
                                   std::optional<ActiveNavigationState> navigationState)
    : MarkerLayer(QStringLiteral("flight_route"), buildMarkers(routeLayerChosen(flightPlan, waypoints), navigationState)),
      m_route(routeLayerChosen(flightPlan, waypoints))
{
    // Kept index for index with the route, even for a route too short to have lines.
    for (int i = 0; i < static_cast<int>(m_route.size()); ++i) {
        m_statuses.push_back(navigationState ? std::optional<WaypointStatus>(navigationState->getWaypointStatus(i)) : std::nullopt);
    }
    if (m_route.size() < 2) {
        return;
    }
    // Without live guidance one style fits the whole route, so a single polyline carries it; legs
    // are split below because their styles can differ.
    if (!isNavigating(navigationState)) {
        RouteLine line;
        for (const Waypoint& w : m_route) {
            line.points.push_back(w.location);
        }
        line.style = {QColor::fromRgba(kRouteMagenta), 3.0, false, 1.0};
        line.outline = QColor::fromRgba(kRouteBorder);
        m_lines.push_back(std::move(line));
        return;
    }
    // Leg i runs from point i to point i + 1, so a route of 4 points has legs 0 to 2.
    for (int leg = 0; leg + 1 < static_cast<int>(m_route.size()); ++leg) {
        RouteLine line;
        line.points = {m_route[static_cast<std::size_t>(leg)].location, m_route[static_cast<std::size_t>(leg + 1)].location};
        line.style = legStyle(legStatus(leg, navigationState));
        QColor outline = line.style.color;
        outline.setAlphaF(0.3);
        line.outline = outline;
        m_lines.push_back(std::move(line));
    }
}

// Governs the legs alone: a navigation state in another status leaves the route a single plain
// line, while the markers still take their statuses from it.
bool FlightRouteLayer::isNavigating(const std::optional<ActiveNavigationState>& navigation)
{
    return navigation &&
           (navigation->status == ActiveNavigationStatus::tracking || navigation->status == ActiveNavigationStatus::offRoute);
}

// A leg counts as flown once its end point is completed: with completed indices 0 and 1, leg 0 is
// completed and leg 1 is not. This is tested before the current leg, so a leg that is both is
// drawn as flown.
RouteLegStatus FlightRouteLayer::legStatus(int leg, const std::optional<ActiveNavigationState>& navigation)
{
    if (!isNavigating(navigation)) {
        return RouteLegStatus::future;
    }
    const std::vector<int>& done = navigation->completedWaypointIndices;
    if (std::find(done.begin(), done.end(), leg + 1) != done.end()) {
        return RouteLegStatus::completed;
    }
    if (leg == navigation->metrics.currentLegIndex) {
        return RouteLegStatus::current;
    }
    return RouteLegStatus::future;
}

LegStyle FlightRouteLayer::legStyle(RouteLegStatus status)
{
    switch (status) {
    case RouteLegStatus::completed: return {QColor::fromRgba(kRouteFlown), 2.0, true, 0.0};
    case RouteLegStatus::current: return {QColor::fromRgba(kRouteBright), 4.0, false, 1.0};
    case RouteLegStatus::future: return {QColor::fromRgba(kRouteMagenta), 3.0, false, 1.0};
    }
    return {QColor::fromRgba(kRouteMagenta), 3.0, false, 1.0};
}

// Must stay free of members: it runs while the base class is being initialised, before this
// class's own fields exist.
std::vector<MapMarker> FlightRouteLayer::buildMarkers(const std::vector<Waypoint>& route, const std::optional<ActiveNavigationState>& navigation)
{
    std::vector<MapMarker> markers;
    markers.reserve(route.size());
    for (int i = 0; i < static_cast<int>(route.size()); ++i) {
        const Waypoint& w = route[static_cast<std::size_t>(i)];
        const std::optional<WaypointStatus> status =
            navigation ? std::optional<WaypointStatus>(navigation->getWaypointStatus(i)) : std::nullopt;
        MapMarker marker;
        // The index keeps ids distinct when a route passes the same waypoint twice.
        marker.id = QStringLiteral("route_waypoint_%1").arg(i);
        marker.position = w.location;
        // paintWaypointMarker centres the circle 16 above the bottom edge, so the anchor is 30 /
        // 46, about 0.65 of the height. Changing the box height or that offset in one place alone
        // would move the circle off its point.
        marker.size = QSizeF(36, 46);
        // The circle, not the box, stands on the point: the label rides above it.
        marker.anchor = QPointF(0.5, (46.0 - 16.0) / 46.0);
        // Enters the look below just for coordinates, the one kind whose marker can show it; a 0
        // for other kinds lets the same waypoint share a picture at different places in the route.
        const int number = i + 1;
        // Markers that look alike share one picture across rebuilt layers.
        marker.look = QStringLiteral("route|%1|%2|%3|%4")
                          .arg(static_cast<int>(w.type))
                          .arg(status ? static_cast<int>(*status) : -1)
                          .arg(w.identifier)
                          .arg(w.type == WaypointType::coordinate ? number : 0);
        // The route is a temporary of the constructor's initialiser, so the closure copies the
        // waypoint; a captured reference would dangle by the time it paints.
        marker.paint = [w, number, status](QPainter& painter, const QSizeF& box) { paintWaypointMarker(painter, box, w, number, status); };
        markers.push_back(std::move(marker));
    }
    return markers;
}

void FlightRouteLayer::paintWaypointMarker(QPainter& painter, const QSizeF& box, const Waypoint& waypoint, int number,
                                           std::optional<WaypointStatus> status)
{
    // These defaults serve points still ahead and points without a status: an empty optional
    // equals neither value tested below.
    QRgb label = 0xFFA21CAF;
    QRgb fill = kRouteMagenta;
    double glow = 0.4;
    double spread = 1;
    double blur = 6;
    double opacity = 1.0;
    if (status == WaypointStatus::next) {
        label = 0xFFC026D3;
        fill = kRouteBright;
        glow = 0.6;
        spread = 2;
        blur = 10;
    } else if (status == WaypointStatus::completed) {
        label = 0xFF475569;
        fill = kRouteFlown;
        glow = 0.2;
        opacity = 0.7;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied into the painter's current opacity, so a fade set by the caller still applies to
    // the marker.
    painter.setOpacity(painter.opacity() * opacity);
    const QPointF centre(box.width() / 2.0, box.height() - 14.0 - 2.0);
    // The glow: a few soft rings out to spread + blur around the circle.
    for (int ring = 0; ring < 4; ++ring) {
        // With spread 1 and blur 6 the radii are 15.75, 16.5, 17.25 and 18, at alphas falling from
        // 0.14 to 0.044. The discs overlap, so the glow is strongest near the circle.
        const double radius = 14.0 + spread + blur * (ring + 1) / 4.0 * 0.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(routeLayerWithAlpha(fill, glow * (0.35 - ring * 0.08)));
        painter.drawEllipse(centre, radius, radius);
    }
    painter.setBrush(QColor::fromRgba(fill));
    painter.setPen(QPen(Qt::white, 2));
    // The 2 px pen straddles the radius of 13, so the circle reaches 14, the radius the glow
    // starts from.
    painter.drawEllipse(centre, 13, 13);
    // Tested before the kind, so a passed coordinate shows the check instead of its number.
    if (status == WaypointStatus::completed) {
        painter.setFont(MaterialIcons::font(16));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(centre.x() - 12, centre.y() - 12, 24, 24), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("check")));
    } else if (waypoint.type == WaypointType::coordinate) {
        QFont font;
        font.setPixelSize(12);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(centre.x() - 12, centre.y() - 12, 24, 24), Qt::AlignCenter, QString::number(number));
    } else {
        QString icon = QStringLiteral("place");
        if (waypoint.type == WaypointType::airport) {
            icon = QStringLiteral("local_airport");
        } else if (waypoint.type == WaypointType::navaid) {
            icon = QStringLiteral("radio_button_checked");
        }
        painter.setFont(MaterialIcons::font(14));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(centre.x() - 12, centre.y() - 12, 24, 24), Qt::AlignCenter, MaterialIcons::glyph(icon));
    }
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(9);
    mono.setBold(true);
    const QFontMetricsF metrics(mono);
    const QString text = metrics.elidedText(waypoint.displayName(), Qt::ElideRight, box.width() - 4);
    // Text is cut at 32 in a box of 36, and adding 6 of padding would make 38; the cap keeps such
    // a label inside the box.
    const double labelWidth = std::min(box.width(), metrics.horizontalAdvance(text) + 6);
    const QRectF labelRect((box.width() - labelWidth) / 2.0, 0, labelWidth, 13);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(label));
    painter.drawRoundedRect(labelRect, 3, 3);
    painter.setFont(mono);
    painter.setPen(Qt::white);
    painter.drawText(labelRect, Qt::AlignCenter, text);
    painter.restore();
}

void FlightRouteLayer::paintLines(QPainter& painter, const MapCamera& camera) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * opacity());
    for (const RouteLine& line : m_lines) {
        std::vector<QPointF> local;
        local.reserve(line.points.size());
        for (const LatLng& point : line.points) {
            local.push_back(camera.latLngToLocal(point));
        }
        if (line.style.dashed) {
            // The pen is solid because the helper places the dashes itself, starting afresh on
            // each leg. Round caps lengthen each dash by half the pen width at both ends, so the
            // visible gaps are a little shorter than computed.
            painter.setPen(QPen(line.style.color, line.style.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            for (std::size_t i = 0; i + 1 < local.size(); ++i) {
                routeLayerDashes(painter, local[i], local[i + 1]);
            }
            continue;
        }
        // Written into the pixels as the map's shape layers stroke theirs (a wide antialiased
        // QPainter pen builds each outline and fills it: a turning frame strokes the route anew).
        StrokeRasterizer stroker(painter);
        // The outline goes down first as a wider stroke: a line of 3 with an outline of 1 is
        // stroked at 5, and the line on top leaves 1 showing on either side.
        if (line.style.outlineWidth > 0) {
            stroker.strokePolyline(local.data(), static_cast<qsizetype>(local.size()), line.style.width + 2 * line.style.outlineWidth, line.outline);
        }
        stroker.strokePolyline(local.data(), static_cast<qsizetype>(local.size()), line.style.width, line.style.color);
    }
    painter.restore();
}

void FlightRouteLayer::paint(QPainter& painter, const MapPaintContext& context) const
{
    if (!m_lines.empty()) {
        // Everything the lines cover, their pens' reach included.
        double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
        double reach = 0;
        for (const RouteLine& line : m_lines) {
            for (const LatLng& point : line.points) {
                const QPointF at = context.camera.latLngToLocal(point);
                left = std::min(left, at.x());
                right = std::max(right, at.x());
                top = std::min(top, at.y());
                bottom = std::max(bottom, at.y());
            }
            // The widest case is the current leg: 4 / 2 + 1 = 3 beyond its points.
            reach = std::max(reach, line.style.width / 2 + line.style.outlineWidth);
        }
        // With a reach of 3 the rectangle grows by 5 on each side. If no point was seen, left is
        // still above right and an empty rectangle is passed on.
        const QRectF bounds = left <= right ? QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-reach - 2, -reach - 2, reach + 2, reach + 2)
                                            : QRectF();
        const auto draw = [&](QPainter& p) { paintLines(p, context.camera); };
        // The stored picture is tried at full opacity only; otherwise, or when it reports that it
        // did not paint, the lines are stroked directly, and paintLines applies the layer's
        // opacity.
        if (opacity() != 1.0 || !m_linesPicture.paint(painter, context, bounds, draw)) {
            paintLines(painter, context.camera);
        }
    }
    // Last, so that the markers cover the line ends beneath them.
    MarkerLayer::paint(painter, context);
}

} // namespace qm
