#pragma once

#include "core/utils/lat_lng.h"

#include <QDateTime>

namespace qm {

// One position report of the aircraft that carries the ADS-B receiver.
struct OwnshipPosition {
    LatLng position;
    double altitudeFt = 0.0;       // pressure altitude
    double groundSpeedKts = 0.0;   // 0 when the receiver reports it unavailable
    double trackDeg = 0.0;         // degrees true
    double verticalSpeedFpm = 0.0;
    bool isValid = false;          // true for every report built from a received ownship message
    int nic = 0;                   // navigation integrity category, 0-15
    int nacp = 0;                  // navigation accuracy category for position, 0-15
    QDateTime timestamp;           // local time of receipt

    bool operator==(const OwnshipPosition&) const = default;
};

} // namespace qm
