#pragma once

#include "platform/map/marker_layer.h"

#include <QRectF>

namespace qm {

struct LocationState;

// The own aircraft on the moving map: a bullseye while it stands still, an airplane turned along
// its heading while it moves (above 0.5 m/s).
class OwnshipSymbol {
public:
    static constexpr double kMovingSpeedMps = 0.5;
    static constexpr double kBoxSize = 64.0;
    static constexpr double kBullseyeSize = 30.0;

    static bool isMoving(const LocationState& state);
    // The 64 x 64 marker at the state's position (which the caller has checked).
    static MapMarker marker(const LocationState& state);

    // A blue ring with a dot and four ticks, white-edged, filling the box.
    static void paintBullseye(QPainter& painter, const QRectF& box);
    // A blue airplane with a white outline pointing to the top of the box.
    static void paintAirplane(QPainter& painter, const QRectF& box);
};

} // namespace qm
