#pragma once

namespace qm {

class AppRouter;
class Clock;
class ConvexClientProvider;
class PreferencesStore;
class SyncService;
class UserDataCache;

struct PadRouteServices {
    ConvexClientProvider& convex;
    UserDataCache& cache;
    SyncService& sync;
    PreferencesStore& preferences;
    Clock& clock;
};

// "/scratchpad" (the pad list with its own ScratchpadPadsBloc) and "/scratchpad/pad" (the ink or
// text editor of the pad given as the extra, else the list).
void registerPadRoutes(AppRouter& router, PadRouteServices services);

} // namespace qm
