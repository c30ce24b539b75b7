#pragma once

#include "domain/aviation/waypoint.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

class QWidget;

namespace qm {

// Asks for a waypoint's altitude (feet MSL) in a small sheet; gives the typed text on "Set" or
// Enter, none when the pilot cancels.
class WaypointAltitudeSheet {
public:
    static QCoro::Task<std::optional<QString>> ask(QWidget* context, Waypoint waypoint);
};

} // namespace qm
