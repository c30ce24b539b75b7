#pragma once

#include "flight/route_point.h"

#include <QString>

#include <vector>

namespace qm::receiver {

// A light single flying a route: taxi, take-off roll, climb, cruise, descent, a left-hand
// traffic pattern at the destination, landing roll and taxi, then parked. Moved in fixed steps
// of simulated time, so the same route and options always give the same flight.
class OwnAircraft {
public:
    enum class Phase { parked, taxiOut, takeoffRoll, climb, cruise, descent, pattern, landingRoll, taxiIn, arrived };

    struct Options {
        double cruiseAltitudeFt = 3500.0;
        double cruiseSpeedKt = 110.0;
        double climbSpeedKt = 75.0;
        double climbRateFpm = 700.0;
        double descentRateFpm = 500.0;
        double taxiSpeedKt = 10.0;
        double taxiOutSeconds = 60.0;
        double taxiInSeconds = 45.0;
    };

    struct State {
        LatLng position;
        double altitudeFt = 0.0;     // above mean sea level
        double groundSpeedKt = 0.0;
        double trackDeg = 0.0;
        double verticalSpeedFpm = 0.0;
        bool onGround = true;
        Phase phase = Phase::parked;
    };

    // At least two points; the first and last are airports.
    OwnAircraft(std::vector<RoutePoint> route, Options options);

    void start();                    // leaves the parking spot
    void advance(double seconds);    // simulated time, any length (stepped inside)
    const State& state() const { return m_state; }
    static QString phaseName(Phase phase);

private:
    void step(double dt);
    void steerTowards(LatLng target, double dt, double maxTurnRateDegPerS);
    void moveAlongTrack(double dt);
    void approachSpeedTowards(double targetKt, double dt, double accelKtPerS);
    void buildPattern();
    double remainingRouteNm() const;

    std::vector<RoutePoint> m_route;
    Options m_options;
    State m_state;
    std::vector<LatLng> m_pattern;   // downwind entry, base turn, final turn, threshold
    std::size_t m_target = 1;        // index of the route point (or pattern point) flown to
    double m_phaseSeconds = 0.0;
};

} // namespace qm::receiver
