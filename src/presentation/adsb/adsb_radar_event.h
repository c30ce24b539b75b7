#pragma once

#include "data/adsb/fisb_nexrad_frame.h"

#include <variant>

namespace qm {

// The map's receiver radar switch (and its stored value at map start).
struct SetAdsbRadarLayerVisible {
    bool visible = false;
    bool operator==(const SetAdsbRadarLayerVisible&) const = default;
};
// The ADS-B settings screen, when the pilot leaves the receiver as traffic source.
struct ClearAdsbRadar {
    bool operator==(const ClearAdsbRadar&) const = default;
};

// Sent by the holder's own subscriptions and timers.
struct NexradFrameReceived {
    FisbNexradFrame frame;
    bool operator==(const NexradFrameReceived&) const = default;
};
struct FlushRadarSnapshot {
    bool operator==(const FlushRadarSnapshot&) const = default;
};
struct RadarReceiverConnectionChanged {
    bool connected = false;
    bool operator==(const RadarReceiverConnectionChanged&) const = default;
};
struct RadarAgePulse {
    bool operator==(const RadarAgePulse&) const = default;
};

using AdsbRadarEvent = std::variant<SetAdsbRadarLayerVisible, ClearAdsbRadar, NexradFrameReceived, FlushRadarSnapshot,
                                    RadarReceiverConnectionChanged, RadarAgePulse>;

} // namespace qm
