#include "presentation/route_briefing/route_briefing_route.h"

#include "data/aviation/airport_local_data_source.h"
#include "data/weather/weather_service.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"
#include "presentation/route_briefing/route_briefing_bloc.h"
#include "presentation/route_briefing/route_briefing_screen.h"

namespace qm {

void registerRouteBriefingRoute(AppRouter& router, RouteBriefingServices services)
{
    router.registerScreen(QStringLiteral("route-briefing"), [services](const RouteContext& context) -> QWidget* {
        const auto* plan = std::any_cast<EditingFlightPlan>(&context.extra);
        if (!plan || plan->waypoints.empty()) {
            return nullptr;
        }
        const EditingFlightPlan briefed = *plan;
        context.scope.provide<RouteBriefingBloc>(
            [services] {
                return std::make_unique<RouteBriefingBloc>(std::make_unique<WeatherService>(services.weatherApiHost, *services.tokens, *services.clock),
                                                           std::make_shared<AirportLocalDataSourceImpl>(*services.database), *services.clock);
            },
            [briefed](RouteBriefingBloc& bloc) { bloc.add(LoadRouteBriefing{briefed}); });
        RouteBriefingBloc* bloc = context.scope.local<RouteBriefingBloc>();
        if (!bloc) {
            return nullptr;
        }
        return new RouteBriefingScreen(briefed, *bloc, *services.clock, services.briefingHost);
    });
}

} // namespace qm
