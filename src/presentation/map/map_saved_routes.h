#pragma once

#include "domain/flight_plan/editing_flight_plan.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace qm {

class FlightPlanBloc;

// The route panel's Load and Save on the map: the saved plans brought onto the map, and the route
// being edited stored as a new saved plan, both through the map's flight-plan holder.
class MapSavedRoutes {
public:
    // Reloads the plans, lists them as the holder has them now, and makes the chosen one the route
    // ("Route "name" loaded"); a confirmed delete goes to the holder.
    static QCoro::Task<> showLoadRouteSheet(QWidget* context, FlightPlanBloc* plans);
    // Asks a name and creates a new saved plan from the route ("Route "name" saved"); a route of
    // fewer than two waypoints does nothing.
    static QCoro::Task<> showSaveRouteDialog(QWidget* context, FlightPlanBloc* plans, EditingFlightPlan route);
    // The new plan made from the route under the name: its aircraft, its first and last identifiers
    // as the ends, its waypoints and cruise altitude.
    static struct CreateFlightPlan createEvent(const QString& name, const EditingFlightPlan& route);
};

} // namespace qm
