#pragma once

#include "domain/navigation/navigation_metrics.h"
#include "domain/navigation/units.h"
#include "domain/preferences/info_box_config.h"
#include "presentation/location/location_state.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// One figure of the info bar: a label over a value, dimmed when it has nothing live to show.
struct InfoBarMetric {
    QString label;
    QString value;
    bool isActive = false;
    bool operator==(const InfoBarMetric&) const = default;
};

// What the info bar needs of active navigation: its status and, while a route is followed, its
// figures. Kept this small so the bar does not depend on the navigation holder itself.
struct InfoBarNavigation {
    ActiveNavigationStatus status = ActiveNavigationStatus::inactive;
    std::optional<NavigationMetrics> metrics;
    // Following a route with at least two points and a next waypoint.
    bool hasValidMetrics = false;
    bool operator==(const InfoBarNavigation&) const = default;
};

// The bar's content: its figures, whether a route is being followed, and the arrival banner.
struct InfoBarContent {
    std::vector<InfoBarMetric> metrics;
    bool isNavigating = false;
    bool isArrived = false;
    bool operator==(const InfoBarContent&) const = default;
};

// The figures of the info boxes from the position and the navigation, in the pilot's units.
class InfoBoxFigures {
public:
    // Above this speed (m/s) the heading is meaningful.
    static constexpr double kHeadingSpeedMps = 0.5;

    static InfoBarMetric metric(InfoBoxType box, const LocationState& location, const InfoBarNavigation* navigation,
        SpeedUnits speedUnits, DistanceUnits distanceUnits);
    // The bar to show, or none: no boxes and no arrival.
    static std::optional<InfoBarContent> unifiedBar(const InfoBoxConfig& config, bool infoBoxesOn,
        const LocationState& location, const std::optional<InfoBarNavigation>& navigation, SpeedUnits speedUnits,
        DistanceUnits distanceUnits);

    // "12,500'", "-1,200'"
    static QString feetText(double metres);
};

} // namespace qm
