#include "traffic/received_traffic.h"

#include "flight/geo.h"

#include <cmath>

namespace qm::receiver {
namespace {

using Nav = NavigationCalculations;

constexpr double kConvergeSeconds = 180.0;

// The emitter category a scene aircraft's type broadcasts: airliners large or heavy, the rest light.
int emitterCategory(const QString& type)
{
    if (type == QLatin1String("B77W") || type == QLatin1String("B744") || type == QLatin1String("A388"))
        return 5;
    if (type.startsWith(QLatin1Char('B')) || type.startsWith(QLatin1String("A3")))
        return 3;
    return 1;
}

PositionReport fromScene(const traffic_scene::AircraftState& a)
{
    PositionReport r;
    r.address = a.address;
    r.callSign = a.callsign;
    r.latitude = a.latitude;
    r.longitude = a.longitude;
    r.pressureAltitudeFt = a.altitudeFt;
    r.airborne = !a.onGround;
    r.groundSpeedKt = a.groundSpeedKt;
    r.verticalSpeedFpm = a.verticalSpeedFpm;
    r.trackDeg = a.trackDegrees;
    r.emitterCategory = emitterCategory(a.type);
    return r;
}

} // namespace

std::vector<PositionReport> ReceivedTraffic::at(double seconds, const QDateTime& utc, const OwnAircraft::State& own) const
{
    std::vector<PositionReport> out;
    for (const traffic_scene::AircraftState& a : traffic_scene::TrafficScene::bayArea().around(
             utc.toMSecsSinceEpoch(), own.position.latitude, own.position.longitude, kReceptionRangeNm))
        out.push_back(fromScene(a));

    {
        // Closes from four miles to a fifth of a mile, 60 degrees right of the own track and
        // 200 ft above, every three minutes.
        const double fraction = std::fmod(seconds, kConvergeSeconds) / kConvergeSeconds;
        const double distanceNm = 4.0 - 3.8 * fraction;
        const LatLng at = destinationPoint(own.position, own.trackDeg + 60.0, distanceNm);
        PositionReport r;
        r.address = kConvergingAddress;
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
        r.address = kNoPositionAddress;
        r.callSign = QStringLiteral("N900QM");
        r.pressureAltitudeFt = 4500.0;
        r.airborne = true;
        r.groundSpeedKt = 100.0;
        out.push_back(r);
    }

    out.push_back(ownReport(own));
    return out;
}

PositionReport ReceivedTraffic::ownReport(const OwnAircraft::State& own)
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
