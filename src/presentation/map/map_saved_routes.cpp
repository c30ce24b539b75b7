#include "presentation/map/map_saved_routes.h"

#include "presentation/common/message_area.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/route/load_route_sheet.h"
#include "presentation/route/save_route_dialog.h"

#include <QPointer>

#include <memory>

namespace qm {

CreateFlightPlan MapSavedRoutes::createEvent(const QString& name, const EditingFlightPlan& route)
{
    CreateFlightPlan event;
    event.name = name;
    event.aircraftId = route.aircraftId;
    event.departure = route.waypoints.empty() ? QString() : route.waypoints.front().identifier;
    event.destination = route.waypoints.empty() ? QString() : route.waypoints.back().identifier;
    event.waypoints = route.waypoints;
    event.cruiseAltitude = route.cruiseAltitude;
    return event;
}

QCoro::Task<> MapSavedRoutes::showLoadRouteSheet(QWidget* context, FlightPlanBloc* plans)
{
    if (!context || !plans) {
        co_return;
    }
    QPointer<QWidget> where(context);
    QPointer<FlightPlanBloc> holder(plans);
    plans->add(LoadFlightPlans{});
    const FlightPlanState state = plans->state();
    auto choosing = LoadRouteSheet::show(context, state.flightPlans, state.status == FlightPlanBlocStatus::loading,
                                         [holder](const FlightPlan& plan) {
                                             if (holder) {
                                                 holder->add(DeleteFlightPlan{plan.id});
                                             }
                                         });
    const std::optional<FlightPlan> chosen = co_await std::move(choosing);
    if (!chosen || !where || !holder) {
        co_return;
    }
    holder->add(SelectFlightPlan{*chosen});
    if (MessageArea* area = MessageArea::of(where)) {
        area->showStyled(QStringLiteral("Route \"") + chosen->name + QStringLiteral("\" loaded"), QColor(0x25, 0x63, 0xEB), Qt::white, 2000, false);
    }
}

QCoro::Task<> MapSavedRoutes::showSaveRouteDialog(QWidget* context, FlightPlanBloc* plans, EditingFlightPlan route)
{
    if (!context || !plans || route.waypoints.size() < 2) {
        co_return;
    }
    QPointer<QWidget> where(context);
    QPointer<FlightPlanBloc> holder(plans);
    auto asking = SaveRouteDialog::show(context, route);
    const std::optional<QString> name = co_await std::move(asking);
    if (!name || !where || !holder) {
        co_return;
    }
    // The bar tells what became of the save: the holder goes through saving to loaded, or to its
    // error, which the pilot reads instead of a "saved" that did not happen.
    const QString savedName = *name;
    auto* watcher = new QObject(holder);
    auto seenSaving = std::make_shared<bool>(false);
    QObject::connect(holder, &BlocBase::stateChanged, watcher, [watcher, holder, where, savedName, seenSaving] {
        if (!holder) {
            return;
        }
        const FlightPlanState& state = holder->state();
        if (state.status == FlightPlanBlocStatus::saving) {
            *seenSaving = true;
            return;
        }
        if (!*seenSaving) {
            return;
        }
        watcher->deleteLater();
        MessageArea* area = where ? MessageArea::of(where) : nullptr;
        if (!area) {
            return;
        }
        if (state.status == FlightPlanBlocStatus::error) {
            area->showError(QStringLiteral("Route \"") + savedName + QStringLiteral("\" was not saved: ") +
                            state.errorMessage.value_or(QStringLiteral("unknown error")));
        } else {
            area->showStyled(QStringLiteral("Route \"") + savedName + QStringLiteral("\" saved"), QColor(0x16, 0xA3, 0x4A), Qt::white, 2000, false);
        }
    });
    holder->add(createEvent(savedName, route));
}

} // namespace qm
