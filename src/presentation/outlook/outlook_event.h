#pragma once

#include <variant>

namespace qm {

// Load one outlook day (1 to 3) and merge it into the held outlooks.
struct LoadConvectiveOutlook {
    int day = 1;
    bool operator==(const LoadConvectiveOutlook&) const = default;
};
// Load all days, replacing the held outlooks; starts the 300 s refresh when some came.
struct LoadAllConvectiveOutlooks {
    bool operator==(const LoadAllConvectiveOutlooks&) const = default;
};
// The forecast timeline's offset in minutes after now.
struct SelectForecastOffset {
    int offsetMinutes = 0;
    bool operator==(const SelectForecastOffset&) const = default;
};
struct ToggleConvectiveLayer {
    bool enabled = false;
    bool operator==(const ToggleConvectiveLayer&) const = default;
};
struct ToggleForecastRadarLayer {
    bool enabled = false;
    bool operator==(const ToggleForecastRadarLayer&) const = default;
};
// Posted by the refresh timer: loads all days again while the convective layer is on.
struct RefreshOutlooks {
    bool operator==(const RefreshOutlooks&) const = default;
};
// Stops the refresh and returns to the initial state.
struct ClearOutlooks {
    bool operator==(const ClearOutlooks&) const = default;
};

using OutlookEvent = std::variant<LoadConvectiveOutlook, LoadAllConvectiveOutlooks, SelectForecastOffset, ToggleConvectiveLayer,
    ToggleForecastRadarLayer, RefreshOutlooks, ClearOutlooks>;

} // namespace qm
