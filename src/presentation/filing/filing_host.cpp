#include "presentation/filing/filing_host.h"

#include "data/flight_plan/route_string_resolver.h"
#include "data/flight_plan/waypoint_search_service.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/message_area.h"
#include "presentation/filing/filed_plan_status_sheet.h"
#include "presentation/filing/filing_sheet.h"
#include "presentation/flight_plan/flight_plan_bloc.h"

#include <QPointer>

namespace qm {

QCoro::Task<void> FilingHost::fileCurrentRoute(QWidget* context, FilingServices services)
{
    QPointer<QWidget> where(context);
    FlightPlanBloc* plans = HolderScope::find<FlightPlanBloc>(context);
    const std::optional<EditingFlightPlan> editing = plans ? plans->state().editingFlightPlan : std::nullopt;
    std::optional<Aircraft> aircraft;
    if (AircraftBloc* fleet = HolderScope::find<AircraftBloc>(context); fleet && editing) {
        if (editing->aircraftId) {
            for (const Aircraft& a : fleet->state().aircraft) {
                if (a.id == *editing->aircraftId) {
                    aircraft = a;
                }
            }
        } else {
            aircraft = fleet->state().defaultAircraft;
        }
    }
    const std::optional<FilingSheetInputs> inputs = editing ? FilingSheetInputs::fromRoute(*editing, aircraft) : std::nullopt;
    if (!inputs) {
        if (MessageArea* area = MessageArea::of(context)) {
            area->showMessage(QStringLiteral("Build a route with a departure and a destination first — filing needs at least two waypoints."),
                              MessageArea::Kind::warning);
        }
        co_return;
    }
    auto showing = FilingSheet::show(context, *inputs, services);
    const std::optional<QString> result = co_await std::move(showing);
    if (where && result && *result == QLatin1String("plans")) {
        auto next = showFiledPlans(where, services);
        co_await std::move(next);
    }
}

QCoro::Task<void> FilingHost::showFiledPlans(QWidget* context, FilingServices services)
{
    QPointer<QWidget> where(context);
    FiledPlanSheetCallbacks callbacks;
    callbacks.onFileNew = [where, services] {
        if (where) {
            QCoro::Task<void> t = fileCurrentRoute(where, services);
            Q_UNUSED(t);
        }
    };
    callbacks.onOpenPad = [where](const ScratchpadPad& pad) {
        if (AppRouter* router = where ? AppRouter::of(where) : nullptr) {
            router->go(QStringLiteral("/scratchpad/pad"), pad);
        }
    };
    callbacks.onApplyExpectedRoute = [where, services](const QString& route) {
        if (where) {
            QCoro::Task<void> t = applyExpectedRoute(where, services, route);
            Q_UNUSED(t);
        }
    };
    auto showing = FiledPlanStatusSheet::show(context, services, callbacks);
    co_await std::move(showing);
}

QCoro::Task<void> FilingHost::applyExpectedRoute(QWidget* context, FilingServices services, QString route)
{
    QPointer<QWidget> where(context);
    FlightPlanBloc* plans = HolderScope::find<FlightPlanBloc>(context);
    const std::optional<EditingFlightPlan> editing = plans ? plans->state().editingFlightPlan : std::nullopt;
    if (!plans || !editing || editing->waypoints.size() < 2 || !services.waypointSearch) {
        if (MessageArea* area = MessageArea::of(context)) {
            area->showMessage(QStringLiteral("Open the route on the map to apply ATC's expected route."), MessageArea::Kind::warning);
        }
        co_return;
    }
    QPointer<FlightPlanBloc> holder(plans);
    RouteStringResolver resolver(services.waypointSearch());
    ResolvedRoute resolved;
    try {
        auto resolving = resolver.resolve(route, editing->waypoints.front().identifier, editing->waypoints.back().identifier);
        resolved = co_await std::move(resolving);
    } catch (const std::exception&) {
        if (where) {
            if (MessageArea* area = MessageArea::of(where)) {
                area->showError(QStringLiteral("The aviation database could not be read — the route was not changed."));
            }
        }
        co_return;
    }
    if (!where || !holder) {
        co_return;
    }
    holder->add(SetEnrouteWaypoints{std::vector<Waypoint>(resolved.waypoints.begin(), resolved.waypoints.end())});
    if (MessageArea* area = MessageArea::of(where)) {
        if (resolved.unresolved.isEmpty()) {
            area->showMessage(QStringLiteral("Route updated to ATC's expected route"), MessageArea::Kind::success);
        } else {
            area->showMessage(QStringLiteral("Route updated; not found: ") + resolved.unresolved.join(QStringLiteral(", ")), MessageArea::Kind::warning);
        }
    }
}

} // namespace qm
