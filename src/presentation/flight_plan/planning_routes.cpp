#include "presentation/flight_plan/planning_routes.h"

#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/flight_plan/flight_plan_edit_screen.h"
#include "presentation/flight_plan/flight_plan_list_screen.h"
#include "presentation/flight_plan/planning_screen.h"

namespace qm {
namespace {

struct PlanningRouteHolders {
    FlightPlanBloc* plans = nullptr;
    AircraftBloc* aircraft = nullptr;
};

PlanningRouteHolders planningRouteHolders(const RouteContext& context, FlightPlanServices services, Clock& clock)
{
    HolderScope* scope = &context.scope;
    context.scope.provide<FlightPlanBloc>(
        [services, &clock, scope] {
            auto bloc = std::make_unique<FlightPlanBloc>(services, FlightPlanBloc::CurrentRouteRow::ignored, clock);
            // The scope owns the holder, so it is there whenever the holder asks. The session's
            // holder is the nearest one above the page's own.
            bloc->handChosenPlansTo([scope] { return scope->findEnclosing<FlightPlanBloc>(); });
            return bloc;
        },
        [](FlightPlanBloc& bloc) { bloc.add(LoadFlightPlans{}); });
    ConvexClientProvider& convex = services.convex;
    UserDataCache& cache = services.cache;
    context.scope.provide<AircraftBloc>([&convex, &cache, &clock] { return std::make_unique<AircraftBloc>(convex, cache, clock); },
                                        [](AircraftBloc& bloc) { bloc.add(LoadAircraft{}); });
    return {context.scope.local<FlightPlanBloc>(), context.scope.local<AircraftBloc>()};
}

} // namespace

void PlanningRoutes::registerAll(AppRouter& router, FlightPlanServices services, Clock& clock)
{
    router.registerScreen(QStringLiteral("planning"), [services, &clock](const RouteContext& context) -> QWidget* {
        const PlanningRouteHolders holders = planningRouteHolders(context, services, clock);
        return new PlanningScreen(*holders.plans);
    });
    router.registerScreen(QStringLiteral("flight-plans"), [services, &clock](const RouteContext& context) -> QWidget* {
        const PlanningRouteHolders holders = planningRouteHolders(context, services, clock);
        return new FlightPlanListScreen(*holders.plans);
    });
    router.registerScreen(QStringLiteral("flight-plan-new"), [services, &clock](const RouteContext& context) -> QWidget* {
        const PlanningRouteHolders holders = planningRouteHolders(context, services, clock);
        return new FlightPlanEditScreen(*holders.plans, holders.aircraft, QString());
    });
    router.registerScreen(QStringLiteral("flight-plan-edit"), [services, &clock](const RouteContext& context) -> QWidget* {
        const PlanningRouteHolders holders = planningRouteHolders(context, services, clock);
        return new FlightPlanEditScreen(*holders.plans, holders.aircraft, context.location.params().value(QStringLiteral("id")));
    });
}

} // namespace qm
