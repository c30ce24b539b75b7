#pragma once

#include "domain/navigation/ownship_position.h"
#include "platform/location/device_position.h"
#include "presentation/location/gps_source.h"

#include <QString>

#include <variant>

namespace qm {

// What the location holder is asked to do, or told.

struct StartLocationTracking {
    bool operator==(const StartLocationTracking&) const = default;
};
struct StopLocationTracking {
    bool operator==(const StopLocationTracking&) const = default;
};
struct RequestLocationPermission {
    bool operator==(const RequestLocationPermission&) const = default;
};
// One position of the operating system.
struct LocationUpdated {
    DevicePosition fix;
    bool operator==(const LocationUpdated&) const = default;
};
struct LocationError {
    QString message;
    bool operator==(const LocationError&) const = default;
};
struct SetGpsSource {
    GpsSource source;
    bool operator==(const SetGpsSource&) const = default;
};
struct OwnshipUpdated {
    OwnshipPosition report;
    bool operator==(const OwnshipUpdated&) const = default;
};
struct OwnshipLost {
    bool operator==(const OwnshipLost&) const = default;
};

using LocationEvent = std::variant<StartLocationTracking, StopLocationTracking, RequestLocationPermission, LocationUpdated,
                                   LocationError, SetGpsSource, OwnshipUpdated, OwnshipLost>;

} // namespace qm
