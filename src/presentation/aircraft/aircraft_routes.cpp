/*
 * Ties four screen names to builders that the router calls with a route context. A builder first
 * puts a holder into the context's scope and then hands it by reference to the new screen, so the
 * scope owns the holder and the screen merely uses it. The aircraft to work on travels in the
 * context's untyped extra, which the edit route may lack but the weight-and-balance routes need.
 */
#include "presentation/aircraft/aircraft_routes.h"

#include "data/filing/filing_profile_store.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/aircraft/aircraft_edit_screen.h"
#include "presentation/aircraft/aircraft_list_screen.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"
#include "presentation/weight_balance/wb_profile_screen.h"
#include "presentation/weight_balance/weight_balance_bloc.h"

namespace qm {
namespace {

// Provides first and looks up second, since the lookup relies on the holder being registered. The
// factory copies the services, so it does not depend on the caller's reference; convex, cache and
// clock must not be null, as it dereferences them.
AircraftBloc* aircraftRouteBloc(const RouteContext& context, const AircraftRouteServices& s)
{
    context.scope.provide<AircraftBloc>([s] { return std::make_unique<AircraftBloc>(*s.convex, *s.cache, *s.clock); });
    return context.scope.local<AircraftBloc>();
}

// Works like aircraftRouteBloc() but needs connectivity as well.
WeightBalanceBloc* weightBalanceRouteBloc(const RouteContext& context, const AircraftRouteServices& s)
{
    context.scope.provide<WeightBalanceBloc>(
        [s] { return std::make_unique<WeightBalanceBloc>(*s.convex, *s.cache, *s.connectivity, *s.clock); });
    return context.scope.local<WeightBalanceBloc>();
}

} // namespace

// Each builder captures its own copy of the services, because the parameter ends when this call
// returns while the router keeps the builders.
void AircraftRoutes::registerAll(AppRouter& router, AircraftRouteServices services)
{
    router.registerScreen(QStringLiteral("aircraft-list"), [services](const RouteContext& context) -> QWidget* {
        return new AircraftListScreen(*aircraftRouteBloc(context, services));
    });
    router.registerScreen(QStringLiteral("aircraft-edit"), [services](const RouteContext& context) -> QWidget* {
        // The pointer form of any_cast gives null for an empty or differently typed extra instead
        // of throwing; here null means a new aircraft.
        const Aircraft* aircraft = std::any_cast<Aircraft>(&context.extra);
        return new AircraftEditScreen(*aircraftRouteBloc(context, services), FilingProfileStore(*services.preferences),
                                      aircraft ? std::optional<Aircraft>(*aircraft) : std::nullopt);
    });
    router.registerScreen(QStringLiteral("weight-balance-profile"), [services](const RouteContext& context) -> QWidget* {
        const Aircraft* aircraft = std::any_cast<Aircraft>(&context.extra);
        // There is no profile without an aircraft, so a route opened without the extra yields no
        // widget.
        if (!aircraft) {
            return nullptr;
        }
        return new WBProfileScreen(*weightBalanceRouteBloc(context, services), *aircraft);
    });
    router.registerScreen(QStringLiteral("weight-balance-calculator"), [services](const RouteContext& context) -> QWidget* {
        const Aircraft* aircraft = std::any_cast<Aircraft>(&context.extra);
        if (!aircraft) {
            return nullptr;
        }
        return new WBCalculatorScreen(*weightBalanceRouteBloc(context, services), *aircraft, services.sharePdf);
    });
}

} // namespace qm
