#pragma once

#include "domain/preferences/user_preferences.h"
#include "presentation/map/map_sheet_connections.h"

#include <functional>

namespace qm {

class Clock;

// The detail sheets the map opens for a tapped TFR, SIGMET or PIREP, and the hazard names and
// icons of the SIGMET picker; `preferences` gives the pilot's distance units.
MapSheetConnections defaultMapSheets(const Clock& clock, std::function<UserPreferences()> preferences);

} // namespace qm
