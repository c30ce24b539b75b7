#include "presentation/logbook/logbook_routes.h"

#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/logbook/aircraft_bloc_logbook_aircraft_source.h"
#include "presentation/logbook/logbook_bloc.h"
#include "presentation/logbook/logbook_entry_edit_screen.h"
#include "presentation/logbook/logbook_screen.h"
#include "presentation/preferences/preferences_bloc.h"

namespace qm {
namespace {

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

LogbookBloc* logbookPageBloc(HolderScope& scope, const LogbookRouteServices& services)
{
    const LogbookServices data = services.services;
    Clock* clock = &services.clock;
    scope.provide<LogbookBloc>([data, clock] { return std::make_unique<LogbookBloc>(data, *clock); },
                               [](LogbookBloc& bloc) { bloc.add(LoadLogbookEntries{}); });
    return scope.local<LogbookBloc>();
}

} // namespace

void LogbookRoutes::registerAll(AppRouter& router, LogbookRouteServices services)
{
    router.registerScreen(QStringLiteral("logbook"), [services](const RouteContext& context) -> QWidget* {
        LogbookBloc* bloc = logbookPageBloc(context.scope, services);
        return new LogbookScreen(*bloc, logbookFindAbove<PreferencesBloc>(context.scope), services.share, services.clock);
    });
    router.registerScreen(QStringLiteral("logbook-edit"), [services](const RouteContext& context) -> QWidget* {
        LogbookBloc* bloc = logbookPageBloc(context.scope, services);
        std::optional<LogbookEntry> entry;
        if (const auto* given = std::any_cast<LogbookEntry>(&context.extra)) {
            entry = *given;
        }
        auto* screen = new LogbookEntryEditScreen(*bloc, nullptr, services.clock, entry);
        // The picker follows the session's aircraft holder; without one (no pilot signed in) it
        // stays hidden.
        if (AircraftBloc* aircraftBloc = logbookFindAbove<AircraftBloc>(context.scope)) {
            // The source is the screen's child; hand it over once both exist.
            screen->setAircraftSource(new AircraftBlocLogbookAircraftSource(*aircraftBloc, screen));
        }
        return screen;
    });
}

} // namespace qm
