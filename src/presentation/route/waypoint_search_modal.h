#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng.h"
#include "domain/aviation/waypoint_search_result.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace qm {

class AdaptiveSheet;
class WaypointSearchService;

// Opens the waypoint search sheet (WaypointSearchContent) through AdaptiveSheet: a dialog of at
// most 520 by 600 on a wide window, else a bottom sheet at 0.92 of the height (0.5 to 0.95).
// Distances are written in the pilot's distance unit, read from the preferences holder above
// `context` when the sheet opens (nautical miles without one).
class WaypointSearchModal {
public:
    static AdaptiveSheet* open(QWidget* context, std::shared_ptr<WaypointSearchService> searchService,
                               std::optional<LatLng> nearLocation, Clock& clock);
    // Completes with the chosen hit, or with nothing when the sheet is dismissed.
    static QCoro::Task<std::optional<WaypointSearchResult>> show(QWidget* context, std::shared_ptr<WaypointSearchService> searchService,
                                                                 std::optional<LatLng> nearLocation, Clock& clock);
};

} // namespace qm
