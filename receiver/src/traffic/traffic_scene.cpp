#include "traffic/traffic_scene.h"

#include "flight/geo.h"

#include <cmath>
#include <numbers>

namespace qm::receiver {
namespace {

using Nav = NavigationCalculations;

constexpr double kPatternRadiusNm = 0.8;
constexpr double kPatternSpeedKt = 80.0;
constexpr double kCrossingSpeedKt = 120.0;
constexpr double kCrossingHalfLengthNm = 10.0;
constexpr double kConvergeSeconds = 180.0;

PositionReport circling(std::uint32_t address, const char* callSign, LatLng centre, double startDeg, double seconds, double altitudeFt)
{
    // Left-hand circuit: the bearing from the centre decreases.
    const double degPerSecond = (kPatternSpeedKt / 3600.0) / kPatternRadiusNm * 180.0 / std::numbers::pi;
    const double bearing = normalizedDegrees(startDeg - degPerSecond * seconds);
    const LatLng at = destinationPoint(centre, bearing, kPatternRadiusNm);
    PositionReport r;
    r.address = address;
    r.callSign = QString::fromLatin1(callSign);
    r.latitude = at.latitude;
    r.longitude = at.longitude;
    r.pressureAltitudeFt = altitudeFt;
    r.airborne = true;
    r.groundSpeedKt = kPatternSpeedKt;
    r.verticalSpeedFpm = 0.0;
    r.trackDeg = normalizedDegrees(bearing - 90.0);
    return r;
}

} // namespace

TrafficScene::TrafficScene(const std::vector<RoutePoint>& route)
{
    const RoutePoint& departure = route.front();
    m_patternCentre = destinationPoint(departure.position, 45.0, 1.0);
    m_patternAltitudeFt = departure.elevationFt + 1000.0;
    const LatLng a = route[0].position;
    const LatLng b = route[1].position;
    const double course = Nav::calculateBearingDegrees(a, b);
    m_crossingCentre = destinationPoint(a, course, Nav::calculateDistanceNm(a, b) / 2.0);
    m_crossingCourse = normalizedDegrees(course + 90.0);
}

std::vector<PositionReport> TrafficScene::at(double seconds, const OwnAircraft::State& own) const
{
    std::vector<PositionReport> out;
    out.push_back(circling(0xA4C501, "N512QM", m_patternCentre, 0.0, seconds, m_patternAltitudeFt));
    out.push_back(circling(0xA9F2B4, "N73QM", m_patternCentre, 180.0, seconds, m_patternAltitudeFt));

    {
        // Back and forth across the route's first leg.
        const double period = 4.0 * kCrossingHalfLengthNm / kCrossingSpeedKt * 3600.0;
        const double phase = std::fmod(seconds, period) / period; // 0..1
        const double s = phase < 0.5 ? -kCrossingHalfLengthNm + phase * 4.0 * kCrossingHalfLengthNm
                                     : 3.0 * kCrossingHalfLengthNm - phase * 4.0 * kCrossingHalfLengthNm;
        const double track = phase < 0.5 ? m_crossingCourse : normalizedDegrees(m_crossingCourse + 180.0);
        const LatLng at = destinationPoint(m_crossingCentre, s >= 0 ? m_crossingCourse : m_crossingCourse + 180.0, std::abs(s));
        PositionReport r;
        r.address = 0xA3D1E7;
        r.callSign = QStringLiteral("N4417Q");
        r.latitude = at.latitude;
        r.longitude = at.longitude;
        r.pressureAltitudeFt = 5500.0;
        r.airborne = true;
        r.groundSpeedKt = kCrossingSpeedKt;
        r.verticalSpeedFpm = 0.0;
        r.trackDeg = track;
        out.push_back(r);
    }

    {
        // Closes from four miles to a fifth of a mile, 60 degrees right of the own track and
        // 200 ft above, every three minutes.
        const double fraction = std::fmod(seconds, kConvergeSeconds) / kConvergeSeconds;
        const double distanceNm = 4.0 - 3.8 * fraction;
        const LatLng at = destinationPoint(own.position, own.trackDeg + 60.0, distanceNm);
        PositionReport r;
        r.address = 0xAB1234;
        r.callSign = QStringLiteral("N88QM");
        r.alert = distanceNm < 1.0;
        r.latitude = at.latitude;
        r.longitude = at.longitude;
        r.pressureAltitudeFt = own.altitudeFt + 200.0;
        r.airborne = true;
        r.groundSpeedKt = own.groundSpeedKt + 60.0;
        r.verticalSpeedFpm = 0.0;
        r.trackDeg = Nav::calculateBearingDegrees(at, own.position);
        out.push_back(r);
    }

    {
        PositionReport r;
        r.address = 0xA00FF1;
        r.callSign = QStringLiteral("N900QM");
        r.pressureAltitudeFt = 4500.0;
        r.airborne = true;
        r.groundSpeedKt = 100.0;
        out.push_back(r);
    }

    out.push_back(ownReport(own));
    return out;
}

PositionReport TrafficScene::ownReport(const OwnAircraft::State& own)
{
    PositionReport r;
    r.address = kOwnAddress;
    r.callSign = QString::fromLatin1(kOwnCallSign);
    r.latitude = own.position.latitude;
    r.longitude = own.position.longitude;
    r.pressureAltitudeFt = own.altitudeFt;
    r.airborne = !own.onGround;
    r.groundSpeedKt = own.groundSpeedKt;
    r.verticalSpeedFpm = own.verticalSpeedFpm;
    r.trackDeg = own.trackDeg;
    return r;
}

} // namespace qm::receiver
