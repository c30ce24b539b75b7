#pragma once

#include "core/config/endpoints.h"
#include "data/logbook/logbook_repository_impl.h"

namespace qm {

class AppRouter;
class Clock;
class ShareService;
class TileImageCache;
class TileNetwork;
class UserDataCache;

// What the logbook pages need from the composition root.
struct LogbookRouteServices {
    LogbookServices services;
    Clock& clock;
    ShareService* share;
    // The track screen's map; without them "/logbook/track" stays unavailable.
    TileNetwork* tileNetwork = nullptr;
    TileImageCache* tileImageCache = nullptr;
    Endpoints endpoints = {};
};

// "/logbook" (the tab, also the "logbook" pin) and "/logbook/edit", each page with its own
// LogbookBloc, sent LoadLogbookEntries when the page is made and closed with it. The pilot
// dates come from the session's PreferencesBloc; the editor's aircraft from the cached profiles;
// the pending flights from the session's FlightDetectorBloc. "/logbook/edit" takes a
// LogbookEntry or a PendingFlightReview; "/logbook/track" a LogbookEntry with its track.
struct LogbookRoutes {
    static void registerAll(AppRouter& router, LogbookRouteServices services);
};

} // namespace qm
