/*
 * Turns the aircraft's location state into a map marker whose paint callback draws one of two
 * vector symbols. The speed picks the symbol when the marker is made, so a new state needs a new
 * marker. Both painters scale their shapes from the box width and restore the pen, brush and hints
 * they change.
 */
#include "presentation/map/ownship_symbol.h"

#include "presentation/location/location_state.h"

#include <QPainter>
#include <QPainterPath>

namespace qm {
namespace {

constexpr QRgb kOwnshipBlue = 0xFF3B82F6;

// The points are offsets from the centre in design units, with y growing downwards as in QPainter;
// u is the number of pixels per unit. The first point opens the path and the last is joined back
// to it.
QPainterPath airplaneOutline(const QPointF& c, double u, std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        const QPointF at(c.x() + p.x() * u, c.y() + p.y() * u);
        if (first) {
            path.moveTo(at);
            first = false;
        } else {
            path.lineTo(at);
        }
    }
    path.closeSubpath();
    return path;
}

} // namespace

// An unknown speed counts as standing still, and so does exactly 0.5 m/s.
bool OwnshipSymbol::isMoving(const LocationState& state) { return state.speed && *state.speed > kMovingSpeedMps; }

MapMarker OwnshipSymbol::marker(const LocationState& state)
{
    MapMarker marker;
    marker.id = QStringLiteral("ownship");
    marker.position = state.position.value_or(LatLng{});
    marker.size = {kBoxSize, kBoxSize};
    if (isMoving(state)) {
        // The heading is copied into the callback, which runs after the state may be gone. Without
        // a heading the airplane points to the top.
        const double heading = state.heading.value_or(0.0);
        marker.paint = [heading](QPainter& painter, const QSizeF& size) {
            // Moves the origin to the centre, turns, and moves it back, so the airplane spins in
            // place; a heading of 90 points it to the right.
            painter.translate(size.width() / 2, size.height() / 2);
            painter.rotate(heading);
            painter.translate(-size.width() / 2, -size.height() / 2);
            paintAirplane(painter, QRectF(QPointF(0, 0), size));
        };
    } else {
        marker.paint = [](QPainter& painter, const QSizeF& size) {
            // Centres the smaller symbol: (64 - 30) / 2 = 17, so it spans 17 to 47 on both axes.
            const QRectF box((size.width() - kBullseyeSize) / 2, (size.height() - kBullseyeSize) / 2, kBullseyeSize,
                kBullseyeSize);
            paintBullseye(painter, box);
        };
    }
    return marker;
}

void OwnshipSymbol::paintBullseye(QPainter& painter, const QRectF& box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = box.width() / 2;
    const QPointF c = box.center();
    const QColor blue = QColor::fromRgba(kOwnshipBlue);
    painter.setBrush(Qt::NoBrush);
    // The wide white ring lies under the narrower blue one. With r = 15 the pens are 4.5 and 2.4
    // wide, which leaves about 1 pixel of white on either side.
    painter.setPen(QPen(Qt::white, 0.3 * r));
    painter.drawEllipse(c, 0.62 * r, 0.62 * r);
    painter.setPen(QPen(blue, 0.16 * r));
    painter.drawEllipse(c, 0.62 * r, 0.62 * r);
    painter.setPen(Qt::NoPen);
    painter.setBrush(blue);
    painter.drawEllipse(c, 0.14 * r, 0.14 * r);
    const QPointF directions[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    // The outer loop runs over the colours, so the four white ticks are down before the blue ones
    // cover their middles.
    for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 0.26}, std::pair{blue, 0.14}}) {
        painter.setPen(QPen(colour, width * r, Qt::SolidLine, Qt::RoundCap));
        for (const QPointF& d : directions) {
            painter.drawLine(c + d * (0.7 * r), c + d * (0.98 * r));
        }
    }
    painter.restore();
}

void OwnshipSymbol::paintAirplane(QPainter& painter, const QRectF& box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The outlines are drawn on a grid 48 units wide; in the 64 pixel box one unit is about 1.33
    // pixels, and the nose sits 13.3 pixels above the centre.
    const double u = box.width() / 48.0;
    const QPointF c = box.center();
    const QPainterPath outlines[] = {
        airplaneOutline(c, u, {{0, -10}, {-1.5, -4}, {-1.5, 6}, {-1, 9}, {1, 9}, {1.5, 6}, {1.5, -4}}),
        airplaneOutline(c, u, {{-1.5, -2}, {-9, 1}, {-9, 3}, {-1.5, 1}}),
        airplaneOutline(c, u, {{1.5, -2}, {9, 1}, {9, 3}, {1.5, 1}}),
        airplaneOutline(c, u, {{-1, 6}, {-5, 8}, {-5, 9.5}, {-1, 8}}),
        airplaneOutline(c, u, {{1, 6}, {5, 8}, {5, 9.5}, {1, 8}}),
    };
    // White strokes first, then the blue fill over them: half of each line shows as an outline.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1.5 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPainterPath& path : outlines) {
        painter.drawPath(path);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kOwnshipBlue));
    for (const QPainterPath& path : outlines) {
        painter.drawPath(path);
    }
    painter.restore();
}

} // namespace qm
