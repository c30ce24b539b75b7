#pragma once

#include <QString>

namespace qm {

class AppRouter;
class AuthenticatedHttpClient;
class Clock;
class DatabaseHelper;

struct RouteBriefingServices {
    QString weatherApiHost;
    AuthenticatedHttpClient* tokens = nullptr;
    Clock* clock = nullptr;
    DatabaseHelper* database = nullptr;
    // The official briefing website named in the TFR sheet's warning.
    QString briefingHost;
};

// "/route-briefing": the route panel pushes it with the EditingFlightPlan being edited; the page
// makes its own RouteBriefingBloc (own weather client and airport reader), loads the plan at
// once and closes the holder with the page.
void registerRouteBriefingRoute(AppRouter& router, RouteBriefingServices services);

} // namespace qm
