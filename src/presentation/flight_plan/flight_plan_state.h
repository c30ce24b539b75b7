#pragma once

#include "domain/common/enum_names.h"
#include "domain/flight_plan/editing_flight_plan.h"
#include "domain/flight_plan/flight_plan.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// How far the last load or save of saved plans got. Route edits never change it.
enum class FlightPlanBlocStatus { initial, loading, loaded, saving, error };

template <>
struct EnumNames<FlightPlanBlocStatus> {
    static constexpr std::string_view type = "FlightPlanBlocStatus";
    static constexpr std::array<std::string_view, 5> members = {"initial", "loading", "loaded", "saving", "error"};
};

// What the flight-plan holder shows: the pilot's saved plans and the one route being edited.
struct FlightPlanState {
    FlightPlanBlocStatus status = FlightPlanBlocStatus::initial;
    // In the order the repository gave them.
    std::vector<FlightPlan> flightPlans;
    // The saved plan last opened for editing.
    std::optional<FlightPlan> selectedFlightPlan;
    // The plan the pilot marked as being flown.
    std::optional<FlightPlan> activeFlightPlan;
    // The map shows its route-editing tools.
    bool isInPlanningMode = false;
    std::optional<EditingFlightPlan> editingFlightPlan;
    bool isRoutePanelExpanded = false;
    // The message of the last failed load or save.
    std::optional<QString> errorMessage;

    // Fresh lists in the order of flightPlans.
    std::vector<FlightPlan> draftFlightPlans() const;
    // Filed or active.
    std::vector<FlightPlan> activeFlightPlans() const;
    // Completed or cancelled.
    std::vector<FlightPlan> completedFlightPlans() const;

    struct Changes {
        std::optional<FlightPlanBlocStatus> status = std::nullopt;
        std::optional<std::vector<FlightPlan>> flightPlans = std::nullopt;
        std::optional<FlightPlan> selectedFlightPlan = std::nullopt;
        std::optional<FlightPlan> activeFlightPlan = std::nullopt;
        std::optional<bool> isInPlanningMode = std::nullopt;
        std::optional<EditingFlightPlan> editingFlightPlan = std::nullopt;
        std::optional<bool> isRoutePanelExpanded = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        // A set flag empties its field and wins over a value given beside it.
        bool clearSelectedFlightPlan = false;
        bool clearActiveFlightPlan = false;
        bool clearEditingFlightPlan = false;
        bool clearError = false;
    };
    // Replaces what the changes give and keeps the rest.
    FlightPlanState copyWith(Changes changes) const;

    bool operator==(const FlightPlanState&) const = default;
};

} // namespace qm
