#pragma once

#include "flight/own_aircraft.h"
#include "gdl90/gdl90_encoder.h"
#include "traffic_scene.h"

#include <QDateTime>

#include <cstdint>
#include <vector>

namespace qm::receiver {

// What the receiver hears around the own aircraft: the local stack's traffic scene (the same
// aircraft, in the same places, that the services' internet traffic reports) within reception
// range, and three targets only a receiver sees: one converging on the own aircraft (so that a
// traffic alert is due), one without a valid position, and the echo of the own aircraft's own
// address (which a display must never show as traffic).
class ReceivedTraffic {
public:
    static constexpr std::uint32_t kOwnAddress = traffic_scene::kOwnAddress;
    static constexpr const char* kOwnCallSign = "N172QM";
    static constexpr std::uint32_t kConvergingAddress = 0xAB1234;
    static constexpr std::uint32_t kNoPositionAddress = 0xA00FF1;
    // How far a portable receiver low over the Bay hears other aircraft.
    static constexpr double kReceptionRangeNm = 40.0;

    // seconds: simulated time since the start, which paces the converging target; utc: the
    // simulated time, which places the scene's aircraft.
    std::vector<PositionReport> at(double seconds, const QDateTime& utc, const OwnAircraft::State& own) const;
    // The own aircraft as its ownship report (and its echo) carries it.
    static PositionReport ownReport(const OwnAircraft::State& own);
};

} // namespace qm::receiver
