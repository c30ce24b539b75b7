#pragma once

#include "flight/own_aircraft.h"
#include "gdl90/gdl90_encoder.h"

#include <cstdint>
#include <vector>

namespace qm::receiver {

// The aircraft around the own one, as functions of simulated time: two in the departure
// field's pattern, one crossing the route, one converging on the own aircraft (so that a
// traffic alert is due), one without a valid position, and one that echoes the own aircraft's
// address (which a display must never show as traffic).
class TrafficScene {
public:
    static constexpr std::uint32_t kOwnAddress = 0xA1B2C3;
    static constexpr const char* kOwnCallSign = "N172QM";

    TrafficScene(const std::vector<RoutePoint>& route);

    std::vector<PositionReport> at(double seconds, const OwnAircraft::State& own) const;
    // The own aircraft as its ownship report (and its echo) carries it.
    static PositionReport ownReport(const OwnAircraft::State& own);

private:
    LatLng m_patternCentre;
    double m_patternAltitudeFt = 1000.0;
    LatLng m_crossingCentre;
    double m_crossingCourse = 0.0;
};

} // namespace qm::receiver
