#pragma once

#include "core/utils/lat_lng.h"
#include "core/utils/lat_lng_bounds.h"
#include "domain/adsb/traffic.h"
#include "domain/adsb/traffic_map.h"
#include "domain/adsb/traffic_source.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace qm {

// The map starts automatic source selection: the receiver always, the internet service while
// the receiver delivers nothing (when internetFallback and the machine is online).
struct StartAutoTraffic {
    LatLng center;
    bool internetFallback = true;
    bool operator==(const StartAutoTraffic&) const = default;
};
// The ADS-B settings screen picks one source (the port only for the receiver).
struct StartTrafficTracking {
    TrafficSource source = TrafficSource::openSky;
    std::optional<int> port; // any number the pilot typed; the receiver reports one it can't use
    bool operator==(const StartTrafficTracking&) const = default;
};
struct StopTrafficTracking {
    bool operator==(const StopTrafficTracking&) const = default;
};
// The map after camera moves: the centre and the visible box.
struct UpdateTrafficCenter {
    LatLng center;
    LatLngBounds bounds;
    bool operator==(const UpdateTrafficCenter&) const = default;
};
// The 60 s retry (force false) and the application's return from minimised (force true).
struct ProbeReceiver {
    bool force = false;
    bool operator==(const ProbeReceiver&) const = default;
};

// Sent by the holder's own subscriptions and timers.
struct TrafficUpdated {
    Traffic traffic;
    bool operator==(const TrafficUpdated&) const = default;
};
struct ClearStaleTraffic {
    bool operator==(const ClearStaleTraffic&) const = default;
};
struct TrafficConnectionChanged {
    bool connected = false;
    std::optional<QString> error;
    bool operator==(const TrafficConnectionChanged&) const = default;
};
struct HeartbeatReceived {
    bool gpsValid = false;
    QDateTime time;
    std::optional<QString> receiverAddress;
    bool operator==(const HeartbeatReceived&) const = default;
};
struct OpenSkyTrafficReceived {
    TrafficMap traffic;
    bool operator==(const OpenSkyTrafficReceived&) const = default;
};
struct InterpolationTick {
    QDateTime time;
    bool operator==(const InterpolationTick&) const = default;
};
// The receiver told the own aircraft's address.
struct OwnshipAddressLearned {
    QString address;
    bool operator==(const OwnshipAddressLearned&) const = default;
};

using TrafficEvent = std::variant<StartAutoTraffic, StartTrafficTracking, StopTrafficTracking, UpdateTrafficCenter, ProbeReceiver,
                                  TrafficUpdated, ClearStaleTraffic, TrafficConnectionChanged, HeartbeatReceived,
                                  OpenSkyTrafficReceived, InterpolationTick, OwnshipAddressLearned>;

} // namespace qm
