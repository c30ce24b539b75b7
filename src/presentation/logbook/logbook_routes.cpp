/*
 * Tells the router how to build the logbook screens. The list and edit builders put a LogbookBloc
 * into the route's own scope and look for session-wide holders through the enclosing scopes; the
 * track builder needs neither. What a screen opens with travels in context.extra and is recognised
 * by its type.
 */
#include "presentation/logbook/logbook_routes.h"

#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/logbook/aircraft_bloc_logbook_aircraft_source.h"
#include "presentation/logbook/flight_track_screen.h"
#include "presentation/logbook/pending_flight_review.h"
#include "presentation/logbook/logbook_bloc.h"
#include "presentation/logbook/logbook_entry_edit_screen.h"
#include "presentation/logbook/logbook_screen.h"
#include "presentation/preferences/preferences_bloc.h"

namespace qm {
namespace {

// Searches from the given scope outwards, so the nearest holder of the type wins. Gives null when
// no scope provides one, which callers have to allow for.
template <typename H>
H* logbookFindAbove(HolderScope& scope)
{
    for (HolderScope* s = &scope; s; s = s->enclosing()) {
        if (s->provides(std::type_index(typeid(H)))) {
            return s->local<H>();
        }
    }
    return nullptr;
}

// Registers the holder in the page's scope, with a callback that asks it to load the entries, and
// returns it. The factory captures a copy of the data services and the address of the clock, not
// the services parameter, which is only a reference.
LogbookBloc* logbookPageBloc(HolderScope& scope, const LogbookRouteServices& services)
{
    const LogbookServices data = services.services;
    Clock* clock = &services.clock;
    scope.provide<LogbookBloc>([data, clock] { return std::make_unique<LogbookBloc>(data, *clock); },
                               [](LogbookBloc& bloc) { bloc.add(LoadLogbookEntries{}); });
    return scope.local<LogbookBloc>();
}

} // namespace

// Each builder captures its own copy of services, because it runs after this call has returned.
void LogbookRoutes::registerAll(AppRouter& router, LogbookRouteServices services)
{
    router.registerScreen(QStringLiteral("logbook"), [services](const RouteContext& context) -> QWidget* {
        LogbookBloc* bloc = logbookPageBloc(context.scope, services);
        auto* screen = new LogbookScreen(*bloc, logbookFindAbove<PreferencesBloc>(context.scope), services.share, services.clock);
        screen->setFlightDetector(logbookFindAbove<FlightDetectorBloc>(context.scope));
        return screen;
    });
    router.registerScreen(QStringLiteral("logbook-edit"), [services](const RouteContext& context) -> QWidget* {
        LogbookBloc* bloc = logbookPageBloc(context.scope, services);
        std::optional<LogbookEntry> entry;
        std::optional<QString> pendingFlightId;
        // The pointer form of any_cast gives null on another type instead of throwing. A
        // LogbookEntry fills the form, a PendingFlightReview also brings the flight's id, and
        // anything else leaves entry empty for a blank form.
        if (const auto* given = std::any_cast<LogbookEntry>(&context.extra)) {
            entry = *given;
        } else if (const auto* review = std::any_cast<PendingFlightReview>(&context.extra)) {
            entry = review->entry;
            pendingFlightId = review->pendingFlightId;
        }
        auto* screen = new LogbookEntryEditScreen(*bloc, nullptr, services.clock, entry);
        if (pendingFlightId) {
            screen->setPendingFlight(*pendingFlightId, logbookFindAbove<FlightDetectorBloc>(context.scope));
        }
        // The picker follows the session's aircraft holder; without one (no pilot signed in) it
        // stays hidden.
        if (AircraftBloc* aircraftBloc = logbookFindAbove<AircraftBloc>(context.scope)) {
            // The source is the screen's child; hand it over once both exist.
            screen->setAircraftSource(new AircraftBlocLogbookAircraftSource(*aircraftBloc, screen));
        }
        return screen;
    });
    // Both are dereferenced in the builder, so the route is registered only when both are present;
    // otherwise "logbook-track" is not registered here.
    if (services.tileNetwork && services.tileImageCache) {
        router.registerScreen(QStringLiteral("logbook-track"), [services](const RouteContext& context) -> QWidget* {
            // Stays default-constructed when the route is opened without an entry.
            LogbookEntry entry;
            if (const auto* given = std::any_cast<LogbookEntry>(&context.extra)) {
                entry = *given;
            }
            return new FlightTrackScreen(entry, FlightTrackServices{*services.tileNetwork, *services.tileImageCache, services.clock,
                                                                    services.endpoints, services.share});
        });
    }
}

} // namespace qm
