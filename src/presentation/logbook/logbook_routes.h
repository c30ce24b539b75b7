#pragma once

#include "data/logbook/logbook_repository_impl.h"

namespace qm {

class AppRouter;
class Clock;
class ShareService;
class UserDataCache;

// What the logbook pages need from the composition root.
struct LogbookRouteServices {
    LogbookServices services;
    Clock& clock;
    ShareService* share;
};

// "/logbook" (the tab, also the "logbook" pin) and "/logbook/edit", each page with its own
// LogbookBloc, sent LoadLogbookEntries when the page is made and closed with it. The pilot
// dates come from the session's PreferencesBloc; the editor's aircraft from the cached profiles.
struct LogbookRoutes {
    static void registerAll(AppRouter& router, LogbookRouteServices services);
};

} // namespace qm
