#pragma once

#include "data/flight_plan/flight_plan_repository.h"

namespace qm {

class AppRouter;
class Clock;

// Registers "/planning", "/flight-plans", "/flight-plans/new" and "/flight-plans/edit/:id", each
// with a flight-plan holder and an aircraft holder of its own (made with the page, loaded at once,
// closed with it). These holders neither read nor write the map's current route.
class PlanningRoutes {
public:
    static void registerAll(AppRouter& router, FlightPlanServices services, Clock& clock);
};

} // namespace qm
