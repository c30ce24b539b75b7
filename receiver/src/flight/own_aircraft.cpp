#include "flight/own_aircraft.h"

#include "flight/geo.h"

#include <algorithm>
#include <cmath>

namespace qm::receiver {
namespace {

using Nav = NavigationCalculations;

constexpr double kStepSeconds = 0.2;
constexpr double kStandardRateDegPerS = 3.0;
constexpr double kRotationSpeedKt = 55.0;
constexpr double kPatternHeightFt = 1000.0;
constexpr double kPatternEntryNm = 3.0;
constexpr double kDownwindOffsetNm = 1.0;
constexpr double kBaseTurnNm = 1.5;
// About a three-degree glide path.
constexpr double kGlideFeetPerNm = 320.0;
constexpr double kShortestCruiseFlightNm = 10.0;

} // namespace

OwnAircraft::OwnAircraft(std::vector<RoutePoint> route, Options options)
    : m_route(std::move(route))
    , m_options(options)
{
    m_state.position = m_route.front().position;
    m_state.altitudeFt = m_route.front().elevationFt;
    m_state.trackDeg = Nav::calculateBearingDegrees(m_route[0].position, m_route[1].position);
    // A flight this short (a circuit) has no room for a climb above the pattern.
    double lengthNm = 0.0;
    for (std::size_t i = 1; i < m_route.size(); ++i)
        lengthNm += Nav::calculateDistanceNm(m_route[i - 1].position, m_route[i].position);
    if (lengthNm < kShortestCruiseFlightNm)
        m_options.cruiseAltitudeFt = std::min(m_options.cruiseAltitudeFt, m_route.back().elevationFt + kPatternHeightFt);
}

QString OwnAircraft::phaseName(Phase phase)
{
    switch (phase) {
    case Phase::parked: return QStringLiteral("parked");
    case Phase::taxiOut: return QStringLiteral("taxi out");
    case Phase::takeoffRoll: return QStringLiteral("take-off roll");
    case Phase::climb: return QStringLiteral("climb");
    case Phase::cruise: return QStringLiteral("cruise");
    case Phase::descent: return QStringLiteral("descent");
    case Phase::pattern: return QStringLiteral("traffic pattern");
    case Phase::landingRoll: return QStringLiteral("landing roll");
    case Phase::taxiIn: return QStringLiteral("taxi in");
    case Phase::arrived: return QStringLiteral("arrived");
    }
    return {};
}

void OwnAircraft::start()
{
    if (m_state.phase == Phase::parked) {
        m_state.phase = Phase::taxiOut;
        m_phaseSeconds = 0.0;
    }
}

void OwnAircraft::advance(double seconds)
{
    while (seconds > 1e-9) {
        const double dt = std::min(kStepSeconds, seconds);
        step(dt);
        seconds -= dt;
    }
}

void OwnAircraft::approachSpeedTowards(double targetKt, double dt, double accelKtPerS)
{
    const double change = std::clamp(targetKt - m_state.groundSpeedKt, -accelKtPerS * dt, accelKtPerS * dt);
    m_state.groundSpeedKt += change;
}

void OwnAircraft::moveAlongTrack(double dt)
{
    const double distanceNm = m_state.groundSpeedKt * dt / 3600.0;
    if (distanceNm > 0)
        m_state.position = destinationPoint(m_state.position, m_state.trackDeg, distanceNm);
    m_state.altitudeFt += m_state.verticalSpeedFpm * dt / 60.0;
}

void OwnAircraft::steerTowards(LatLng target, double dt, double maxTurnRateDegPerS)
{
    const double wanted = Nav::calculateBearingDegrees(m_state.position, target);
    const double turn = std::clamp(turnDegrees(m_state.trackDeg, wanted), -maxTurnRateDegPerS * dt, maxTurnRateDegPerS * dt);
    m_state.trackDeg = normalizedDegrees(m_state.trackDeg + turn);
}

double OwnAircraft::remainingRouteNm() const
{
    double total = Nav::calculateDistanceNm(m_state.position, m_route[m_target].position);
    for (std::size_t i = m_target + 1; i < m_route.size(); ++i)
        total += Nav::calculateDistanceNm(m_route[i - 1].position, m_route[i].position);
    return total;
}

void OwnAircraft::buildPattern()
{
    // Landing against the direction of arrival, so the arrival joins the downwind leg
    // ahead; left-hand traffic: the downwind lies left of the final approach course.
    const LatLng field = m_route.back().position;
    const double arrival = Nav::calculateBearingDegrees(m_route[m_route.size() - 2].position, field);
    const double finalCourse = normalizedDegrees(arrival + 180.0);
    const LatLng abeam = destinationPoint(field, finalCourse - 90.0, kDownwindOffsetNm);
    m_pattern = {
        abeam,
        destinationPoint(abeam, finalCourse + 180.0, kBaseTurnNm),
        destinationPoint(field, finalCourse + 180.0, kBaseTurnNm),
        field,
    };
    m_target = 0;
}

void OwnAircraft::step(double dt)
{
    m_phaseSeconds += dt;
    auto enter = [this](Phase phase) {
        m_state.phase = phase;
        m_phaseSeconds = 0.0;
    };
    const RoutePoint& destination = m_route.back();
    const double patternAltitude = destination.elevationFt + kPatternHeightFt;

    switch (m_state.phase) {
    case Phase::parked:
    case Phase::arrived:
        m_state.groundSpeedKt = 0.0;
        m_state.verticalSpeedFpm = 0.0;
        return;
    case Phase::taxiOut:
        approachSpeedTowards(m_options.taxiSpeedKt, dt, 2.0);
        moveAlongTrack(dt);
        if (m_phaseSeconds >= m_options.taxiOutSeconds)
            enter(Phase::takeoffRoll);
        return;
    case Phase::takeoffRoll:
        approachSpeedTowards(kRotationSpeedKt + 5.0, dt, 4.0);
        moveAlongTrack(dt);
        if (m_state.groundSpeedKt >= kRotationSpeedKt) {
            m_state.onGround = false;
            enter(Phase::climb);
        }
        return;
    case Phase::landingRoll:
        m_state.verticalSpeedFpm = 0.0;
        approachSpeedTowards(m_options.taxiSpeedKt, dt, 4.0);
        moveAlongTrack(dt);
        if (m_state.groundSpeedKt <= m_options.taxiSpeedKt + 0.01)
            enter(Phase::taxiIn);
        return;
    case Phase::taxiIn:
        moveAlongTrack(dt);
        if (m_phaseSeconds >= m_options.taxiInSeconds) {
            m_state.groundSpeedKt = 0.0;
            enter(Phase::arrived);
        }
        return;
    case Phase::pattern: {
        const std::size_t leg = m_target;
        const LatLng target = m_pattern[leg];
        approachSpeedTowards(leg < 2 ? 85.0 : (leg == 2 ? 75.0 : 65.0), dt, 1.5);
        steerTowards(target, dt, kStandardRateDegPerS);
        double wantedAltitude = patternAltitude;
        const double toTarget = Nav::calculateDistanceNm(m_state.position, target);
        if (leg >= 2) {
            const double pathNm = leg == 2 ? toTarget + Nav::calculateDistanceNm(m_pattern[2], m_pattern[3]) : toTarget;
            wantedAltitude = std::min(patternAltitude, destination.elevationFt + pathNm * kGlideFeetPerNm);
        }
        m_state.verticalSpeedFpm = std::clamp((wantedAltitude - m_state.altitudeFt) * 60.0 / std::max(dt, 1.0), -900.0, 500.0);
        moveAlongTrack(dt);
        if (leg == 3) {
            if (toTarget < 0.05 || m_state.altitudeFt <= destination.elevationFt + 1.0) {
                m_state.altitudeFt = destination.elevationFt;
                m_state.onGround = true;
                m_state.verticalSpeedFpm = 0.0;
                enter(Phase::landingRoll);
            }
        } else if (toTarget < 0.25) {
            ++m_target;
        }
        return;
    }
    case Phase::climb:
    case Phase::cruise:
    case Phase::descent: {
        const LatLng target = m_route[m_target].position;
        steerTowards(target, dt, kStandardRateDegPerS);
        const bool lastLeg = m_target + 1 == m_route.size();
        const double remaining = remainingRouteNm();
        // Start down early enough to reach pattern altitude at the pattern's entry.
        const double descentNm = std::max(0.0, m_state.altitudeFt - patternAltitude) / m_options.descentRateFpm
                * (m_state.groundSpeedKt / 60.0) + kPatternEntryNm;
        if (m_state.phase != Phase::descent && remaining <= descentNm && m_state.altitudeFt > patternAltitude + 50.0)
            enter(Phase::descent);

        if (m_state.phase == Phase::climb) {
            approachSpeedTowards(m_options.climbSpeedKt, dt, 1.0);
            m_state.verticalSpeedFpm = m_options.climbRateFpm;
            if (m_state.altitudeFt >= m_options.cruiseAltitudeFt) {
                m_state.altitudeFt = m_options.cruiseAltitudeFt;
                m_state.verticalSpeedFpm = 0.0;
                enter(Phase::cruise);
            }
        } else if (m_state.phase == Phase::cruise) {
            approachSpeedTowards(m_options.cruiseSpeedKt, dt, 1.0);
            m_state.verticalSpeedFpm = 0.0;
        } else {
            approachSpeedTowards(95.0, dt, 1.0);
            m_state.verticalSpeedFpm = m_state.altitudeFt > patternAltitude ? -m_options.descentRateFpm : 0.0;
        }
        moveAlongTrack(dt);
        if (m_state.phase == Phase::descent && m_state.altitudeFt < patternAltitude)
            m_state.altitudeFt = patternAltitude;

        const double toTarget = Nav::calculateDistanceNm(m_state.position, target);
        if (lastLeg) {
            if (toTarget <= kPatternEntryNm) {
                buildPattern();
                enter(Phase::pattern);
            }
        } else if (toTarget < 0.3) {
            ++m_target;
        }
        return;
    }
    }
}

} // namespace qm::receiver
