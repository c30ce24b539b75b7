#pragma once

#include "core/utils/lat_lng.h"
#include "domain/aviation/airport.h"
#include "domain/aviation/waypoint.h"
#include "domain/flight_plan/flight_plan.h"
#include "domain/flight_plan/flight_plan_status.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace qm {

// What the flight-plan holder is asked to do. Indices are positions in the editing route's
// waypoint list, from 0. Route-editing events that do not apply (no route, an index out of
// range) are ignored without a message.

// --- Saved plans ---

struct LoadFlightPlans {
    bool operator==(const LoadFlightPlans&) const = default;
};
// Sent by the holder to itself when it starts: restores the route the pilot was editing.
struct LoadCachedRoute {
    bool operator==(const LoadCachedRoute&) const = default;
};
struct CreateFlightPlan {
    QString name;
    std::optional<QString> aircraftId;
    QString departure;
    QString destination;
    std::optional<QString> alternate;
    std::vector<Waypoint> waypoints;
    std::optional<QDateTime> departureTime;
    std::optional<int> cruiseAltitude; // feet
    std::optional<QString> remarks;
    bool operator==(const CreateFlightPlan&) const = default;
};
struct UpdateFlightPlan {
    QString id;
    QString name;
    std::optional<QString> aircraftId;
    QString departure;
    QString destination;
    std::optional<QString> alternate;
    std::vector<Waypoint> waypoints;
    std::optional<int> cruiseAltitude; // feet
    std::optional<QString> remarks;
    bool operator==(const UpdateFlightPlan&) const = default;
};
struct DeleteFlightPlan {
    QString id;
    bool operator==(const DeleteFlightPlan&) const = default;
};
struct DuplicateFlightPlan {
    QString id;
    QString newName;
    bool operator==(const DuplicateFlightPlan&) const = default;
};
struct SelectFlightPlan {
    FlightPlan flightPlan;
    bool operator==(const SelectFlightPlan&) const = default;
};
struct SetActiveFlightPlan {
    FlightPlan flightPlan;
    bool operator==(const SetActiveFlightPlan&) const = default;
};
struct UpdateFlightPlanStatus {
    QString id;
    FlightPlanStatus status = FlightPlanStatus::draft;
    bool operator==(const UpdateFlightPlanStatus&) const = default;
};
struct StartNewFlightPlan {
    bool operator==(const StartNewFlightPlan&) const = default;
};
struct ClearEditingFlightPlan {
    bool operator==(const ClearEditingFlightPlan&) const = default;
};

// --- Planning mode ---

struct EnterFlightPlanningMode {
    bool operator==(const EnterFlightPlanningMode&) const = default;
};
struct ExitFlightPlanningMode {
    bool operator==(const ExitFlightPlanningMode&) const = default;
};

// --- Route editing ---

struct AddAirportWaypoint {
    Airport airport;
    bool operator==(const AddAirportWaypoint&) const = default;
};
struct AddCoordinateWaypoint {
    LatLng position;
    // Appended when absent or at/past the end.
    std::optional<int> insertAtIndex;
    bool operator==(const AddCoordinateWaypoint&) const = default;
};
struct AddWaypoint {
    Waypoint waypoint;
    // Appended when absent or at/past the end.
    std::optional<int> insertAtIndex;
    bool operator==(const AddWaypoint&) const = default;
};
struct RemoveWaypoint {
    int index = 0;
    bool operator==(const RemoveWaypoint&) const = default;
};
// The list-view convention: the drop position counts the moved item itself.
struct ReorderWaypoints {
    int oldIndex = 0;
    int newIndex = 0;
    bool operator==(const ReorderWaypoints&) const = default;
};
struct UpdateWaypointAltitude {
    int index = 0;
    std::optional<int> altitude; // feet; none keeps the waypoint's altitude
    bool operator==(const UpdateWaypointAltitude&) const = default;
};
struct SetDeparture {
    QString departure;
    bool operator==(const SetDeparture&) const = default;
};
struct SetDestination {
    QString destination;
    bool operator==(const SetDestination&) const = default;
};
struct SetAlternate {
    std::optional<QString> alternate; // none or empty clears it
    bool operator==(const SetAlternate&) const = default;
};
struct SetFlightPlanName {
    QString name;
    bool operator==(const SetFlightPlanName&) const = default;
};
// The live list of saved plans; only the holder's own subscription sends it.
struct FlightPlansUpdated {
    std::vector<FlightPlan> flightPlans;
    bool operator==(const FlightPlansUpdated&) const = default;
};
struct SetCruiseAltitude {
    std::optional<int> cruiseAltitude; // feet; none clears it
    bool operator==(const SetCruiseAltitude&) const = default;
};
struct SelectPerformanceProfile {
    std::optional<QString> profileName;
    bool operator==(const SelectPerformanceProfile&) const = default;
};
struct SetAircraftId {
    std::optional<QString> aircraftId;
    bool operator==(const SetAircraftId&) const = default;
};
struct SwapDepartureDestination {
    bool operator==(const SwapDepartureDestination&) const = default;
};
struct ClearRoute {
    bool operator==(const ClearRoute&) const = default;
};
struct ToggleRoutePanelExpanded {
    bool isExpanded = false;
    bool operator==(const ToggleRoutePanelExpanded&) const = default;
};
// Kept for senders; the holder ignores it (the route panel keeps its own departure time).
struct SetDepartureTime {
    bool operator==(const SetDepartureTime&) const = default;
};
struct InsertProcedureWaypoints {
    std::vector<Waypoint> waypoints;
    int index = 0;
    // After `index` (a departure procedure on the first waypoint); else before it.
    bool insertAfter = false;
    bool operator==(const InsertProcedureWaypoints&) const = default;
};
struct ClearProcedureWaypoints {
    QString procedureId;
    bool operator==(const ClearProcedureWaypoints&) const = default;
};
// Replaces everything between the first and the last waypoint.
struct SetEnrouteWaypoints {
    std::vector<Waypoint> waypoints;
    bool operator==(const SetEnrouteWaypoints&) const = default;
};
struct DirectToRouteWaypoint {
    int index = 0;
    LatLng currentPosition;
    bool operator==(const DirectToRouteWaypoint&) const = default;
};
struct DirectToNewPoint {
    Waypoint target;
    LatLng currentPosition;
    bool operator==(const DirectToNewPoint&) const = default;
};

using FlightPlanEvent =
    std::variant<LoadFlightPlans, LoadCachedRoute, CreateFlightPlan, UpdateFlightPlan, DeleteFlightPlan, DuplicateFlightPlan,
                 SelectFlightPlan, SetActiveFlightPlan, UpdateFlightPlanStatus, StartNewFlightPlan, ClearEditingFlightPlan,
                 EnterFlightPlanningMode, ExitFlightPlanningMode, AddAirportWaypoint, AddCoordinateWaypoint, AddWaypoint,
                 RemoveWaypoint, ReorderWaypoints, UpdateWaypointAltitude, SetDeparture, SetDestination, SetAlternate,
                 SetFlightPlanName, FlightPlansUpdated, SetCruiseAltitude, SelectPerformanceProfile, SetAircraftId,
                 SwapDepartureDestination, ClearRoute, ToggleRoutePanelExpanded, SetDepartureTime, InsertProcedureWaypoints,
                 ClearProcedureWaypoints, SetEnrouteWaypoints, DirectToRouteWaypoint, DirectToNewPoint>;

} // namespace qm
