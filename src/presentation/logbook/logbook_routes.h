#pragma once

#include "core/config/endpoints.h"
#include "data/logbook/logbook_repository_impl.h"

#include <memory>

namespace qm {

class AircraftModelLoader;
class AppRouter;
class Clock;
class ShareService;
class TileImageCache;
class TerrainService;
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
    // The replay's ground and aircraft; without them it shows neither.
    TerrainService* terrain = nullptr;
    std::shared_ptr<AircraftModelLoader> aircraftModel = {};
};

// "/logbook" (the tab, also the "logbook" pin) and "/logbook/edit", each page with its own
// LogbookBloc, sent LoadLogbookEntries when the page is made and closed with it. The pilot
// dates come from the session's PreferencesBloc; the editor's aircraft from the cached profiles;
// the pending flights from the session's FlightDetectorBloc. "/logbook/edit" takes a
// LogbookEntry or a PendingFlightReview; "/logbook/track" a LogbookEntry with its track;
// "/logbook/replay" a FlightReplayArgs.
struct LogbookRoutes {
    static void registerAll(AppRouter& router, LogbookRouteServices services);
    // "/logbook/replay" alone (registerAll includes it).
    static void registerReplay(AppRouter& router, Clock& clock, TerrainService* terrain, QString imageryUrlTemplate,
                               std::shared_ptr<AircraftModelLoader> aircraftModel);
};

} // namespace qm
