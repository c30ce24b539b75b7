#pragma once

#include "presentation/weight_balance/wb_calculator_screen.h"

namespace qm {

class AppRouter;
class Clock;
class ConnectivityService;
class ConvexClientProvider;
class PreferencesStore;
class UserDataCache;

// What the aircraft and weight-and-balance routes build their holders and screens from; all of
// it outlives the router.
struct AircraftRouteServices {
    ConvexClientProvider* convex = nullptr;
    UserDataCache* cache = nullptr;
    ConnectivityService* connectivity = nullptr;
    PreferencesStore* preferences = nullptr;
    Clock* clock = nullptr;
    // Builds and shares the calculator's PDF.
    WBCalculatorScreen::PdfSharer sharePdf;
};

// Registers the four "/settings/aircraft" routes, each making its own holder in the page's
// scope (closed with the page).
class AircraftRoutes {
public:
    static void registerAll(AppRouter& router, AircraftRouteServices services);
};

} // namespace qm
