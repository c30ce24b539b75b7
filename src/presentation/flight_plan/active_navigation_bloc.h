#pragma once

#include "core/bloc/bloc.h"
#include "core/utils/lat_lng.h"
#include "presentation/flight_plan/active_navigation_event.h"
#include "presentation/flight_plan/active_navigation_state.h"

#include <QMetaObject>
#include <QPointer>

#include <optional>
#include <vector>

namespace qm {

class FlightPlanBloc;
class LocationBloc;
struct LocationState;

// Follows the aircraft along the route being edited in the flight-plan holder: which leg is being
// flown, whether the aircraft is off the route or has arrived, which waypoints are passed, and
// the live figures of the info boxes and route markers. Navigation starts by itself whenever the
// route has at least two waypoints. At most one fix per 500 ms is used; a fix more than 10 s old
// only marks the position stale; below 5 kt the figures follow the fix but the legs do not move.
// Owns neither holder it watches; both must outlive it or close first.
class ActiveNavigationBloc : public Bloc<ActiveNavigationEvent, ActiveNavigationState> {
public:
    static constexpr qint64 kThrottleMs = 500;
    static constexpr qint64 kStaleFixMs = 10'000;
    // Below this ground speed legs are not sequenced.
    static constexpr double kSequencingSpeedKt = 5.0;
    static constexpr double kKnotsPerMetrePerSecond = 1.94384;

    ActiveNavigationBloc(FlightPlanBloc& flightPlans, LocationBloc& location, Clock& clock, QObject* parent = nullptr);
    ~ActiveNavigationBloc() override;

    // Ends both subscriptions.
    void close() override;

private:
    void onStart(StartNavigation e);
    void onStop();
    void onPositionUpdated(const PositionUpdated& e);
    void onWaypointsUpdated(WaypointsUpdated e);
    void onAdvance();
    void onGoBack();

    void subscribeToLocation();
    void cancelLocation();
    std::optional<PositionUpdated> fixFrom(const LocationState& location) const;
    void setRoute(const std::vector<Waypoint>& waypoints);
    NavigationMetrics metricsFor(int leg, LatLng position, double groundSpeedKt) const;

    QPointer<FlightPlanBloc> m_flightPlans;
    QPointer<LocationBloc> m_location;
    QMetaObject::Connection m_locationConnection;
    std::optional<qint64> m_lastAcceptedMs;
    // The positions of the followed waypoints, kept beside the state so a fix allocates nothing.
    std::vector<LatLng> m_routePoints;
};

} // namespace qm
