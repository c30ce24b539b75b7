#pragma once

#include "domain/aviation/waypoint_search_result.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace qm {

// How a search hit's kind is marked wherever hits are listed: an airport by an airplane taking
// off (green), a navaid by a radio tower (cyan), a fix by a place pin (magenta), a coordinate by
// a crosshair (blue), a user waypoint by a flag (amber).
struct WaypointKindStyle {
    QString icon;
    QColor color;

    static WaypointKindStyle of(WaypointSearchResultType type);

    // The symbol in the kind's colour, centred in `box`, `symbolPx` high; with `tinted`, on a
    // rounded tile of the same colour at 20 % opacity filling the box.
    void paint(QPainter& painter, const QRectF& box, int symbolPx, bool tinted) const;
};

} // namespace qm
