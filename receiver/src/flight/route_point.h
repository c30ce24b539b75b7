#pragma once

#include "core/utils/lat_lng.h"

#include <QString>

namespace qm::receiver {

// One point of the flown route: an airport (with its field elevation) or a navaid or fix.
struct RoutePoint {
    QString ident;
    LatLng position;
    double elevationFt = 0.0;
    bool isAirport = false;
};

} // namespace qm::receiver
