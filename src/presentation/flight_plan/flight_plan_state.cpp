/*
 * Derives filtered plan lists and successor states from one flight-plan state value. The three
 * getters share a filter that copies matching plans by status, so a returned list stays valid when
 * the state changes. Their status sets do not overlap, so a plan lands in at most one list.
 * copyWith overlays the given changes on a full copy and leaves the original untouched.
 */
#include "presentation/flight_plan/flight_plan_state.h"

namespace qm {
namespace {

template <typename Keep>
std::vector<FlightPlan> flightPlansWhere(const std::vector<FlightPlan>& plans, Keep keep)
{
    std::vector<FlightPlan> kept;
    for (const FlightPlan& plan : plans) {
        if (keep(plan.status)) {
            kept.push_back(plan);
        }
    }
    return kept;
}

} // namespace

std::vector<FlightPlan> FlightPlanState::draftFlightPlans() const
{
    return flightPlansWhere(flightPlans, [](FlightPlanStatus s) { return s == FlightPlanStatus::draft; });
}

std::vector<FlightPlan> FlightPlanState::activeFlightPlans() const
{
    return flightPlansWhere(flightPlans, [](FlightPlanStatus s) { return s == FlightPlanStatus::filed || s == FlightPlanStatus::active; });
}

std::vector<FlightPlan> FlightPlanState::completedFlightPlans() const
{
    return flightPlansWhere(flightPlans,
                            [](FlightPlanStatus s) { return s == FlightPlanStatus::completed || s == FlightPlanStatus::cancelled; });
}

FlightPlanState FlightPlanState::copyWith(Changes changes) const
{
    FlightPlanState next = *this;
    if (changes.status) {
        next.status = *changes.status;
    }
    if (changes.flightPlans) {
        // The changes were taken by value, so their contents can be moved out instead of copied.
        next.flightPlans = std::move(*changes.flightPlans);
    }
    // An empty optional already means "keep the old value", so emptying the field needs a flag of
    // its own.
    if (changes.clearSelectedFlightPlan) {
        next.selectedFlightPlan.reset();
    } else if (changes.selectedFlightPlan) {
        next.selectedFlightPlan = std::move(changes.selectedFlightPlan);
    }
    if (changes.clearActiveFlightPlan) {
        next.activeFlightPlan.reset();
    } else if (changes.activeFlightPlan) {
        next.activeFlightPlan = std::move(changes.activeFlightPlan);
    }
    if (changes.isInPlanningMode) {
        // The test above is for presence, not truth, so a given false is applied too.
        next.isInPlanningMode = *changes.isInPlanningMode;
    }
    if (changes.clearEditingFlightPlan) {
        next.editingFlightPlan.reset();
    } else if (changes.editingFlightPlan) {
        next.editingFlightPlan = std::move(changes.editingFlightPlan);
    }
    if (changes.isRoutePanelExpanded) {
        next.isRoutePanelExpanded = *changes.isRoutePanelExpanded;
    }
    if (changes.clearError) {
        next.errorMessage.reset();
    } else if (changes.errorMessage) {
        next.errorMessage = std::move(changes.errorMessage);
    }
    return next;
}

} // namespace qm
