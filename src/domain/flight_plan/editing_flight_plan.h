#pragma once

#include "domain/aircraft/aircraft.h"
#include "domain/flight_plan/flight_plan.h"
#include "domain/flight_plan/flight_stats.h"
#include "domain/aviation/waypoint.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace qm {

// The route being edited on the map and in the planning screens; the flight-plan holder caches
// it after every change. Legs run from each waypoint to the next; departure and destination are
// identifiers kept beside the list, not points of it. Altitudes in feet, speeds in knots.
struct EditingFlightPlan {
    // The id of the saved plan being edited; none for a plan not yet saved.
    std::optional<QString> existingId;
    QString name;
    std::optional<QString> aircraftId;
    QString departure;
    QString destination;
    std::optional<QString> alternate;
    std::vector<Waypoint> waypoints;
    std::optional<QDateTime> departureTime;
    std::optional<int> cruiseAltitude;
    std::optional<QString> remarks;
    // The aircraft's performance profile chosen for this route.
    std::optional<QString> selectedProfileName;

    // Exactly the eleven keys, absent values as null; the departure time as ISO-8601 text ("Z"
    // for a UTC time, no offset for a local one).
    QJsonObject toJson() const;
    // Strict: a key holding a value of the wrong kind (an altitude with a fraction or written as
    // text included), or a departure time that does not parse, throws JsonFormatError; so does a
    // waypoint position that is text but no number. (Qt's JSON keeps no difference between 8500
    // and 8500.0, so the latter reads as the integer.)
    static EditingFlightPlan fromJson(const QJsonObject& json);
    // The saved plan opened for editing; no profile selected.
    static EditingFlightPlan fromFlightPlan(const FlightPlan& plan);

    struct Changes {
        std::optional<QString> name;
        std::optional<QString> aircraftId;
        std::optional<QString> departure;
        std::optional<QString> destination;
        std::optional<QString> alternate;
        std::optional<std::vector<Waypoint>> waypoints;
        std::optional<int> cruiseAltitude;
        std::optional<QString> selectedProfileName;
        // A set flag clears its field even when a value is given beside it.
        bool clearAircraftId = false;
        bool clearAlternate = false;
        bool clearCruiseAltitude = false;
        bool clearSelectedProfileName = false;
    };
    // Fields not given keep their values; the existing id, departure time and remarks are always
    // kept.
    EditingFlightPlan copyWith(const Changes& changes) const;

    // Departure, each waypoint ("DCT" for a coordinate point), destination, joined by blanks:
    // "KAPA KAPA DCT DBL KASE".
    QString routeString() const;
    // "KAPA → KASE"; "--- → KASE" or "KAPA → ---" with one end missing; "New Flight Plan" with both.
    QString shortRouteString() const;
    bool canSave() const;
    // At least two waypoints.
    bool hasValidRoute() const;

    // The time enroute given when the wind stops the aircraft on a leg.
    static constexpr std::chrono::hours noProgressEte{999};

    // The sum of the ellipsoidal leg lengths, NM; 0 for fewer than two waypoints.
    double calculateTotalDistanceNm() const;
    // Still-air time, whole minutes; zero for an airspeed not above 0.
    std::chrono::minutes calculateEte(double trueAirspeedKts) const;
    // Time with the forecast wind at the cruise altitude, leg by leg in whole minutes. Still air
    // without a cruise altitude or a wind with a direction; 999 hours when a leg's ground speed
    // comes out at 0 or less; zero for fewer than two waypoints or an airspeed not above 0.
    std::chrono::minutes calculateEteWithWind(const WindsAloftForecast& forecast, double trueAirspeedKts) const;
    // The route panel's figures; aircraft and forecast may be null. Without an aircraft only the
    // distance is known.
    FlightStats calculateStats(const Aircraft* aircraft, const WindsAloftForecast* forecast) const;

    bool operator==(const EditingFlightPlan&) const = default;
};

} // namespace qm
