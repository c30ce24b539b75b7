#pragma once

#include "domain/navigation/units.h"
#include "domain/preferences/user_preferences.h"

#include <QDateTime>

#include <optional>
#include <variant>

namespace qm {

// What the preferences holder is asked to do. The map style, weather radius, layers and default
// aircraft have no change events: nothing sends them and "preferences:update" takes none of
// those members.

struct LoadPreferences {
    bool operator==(const LoadPreferences&) const = default;
};
struct ResetPreferences {
    bool operator==(const ResetPreferences&) const = default;
};
struct UpdateDistanceUnits {
    DistanceUnits units;
    bool operator==(const UpdateDistanceUnits&) const = default;
};
struct UpdateAltitudeUnits {
    AltitudeUnits units;
    bool operator==(const UpdateAltitudeUnits&) const = default;
};
struct UpdateSpeedUnits {
    SpeedUnits units;
    bool operator==(const UpdateSpeedUnits&) const = default;
};
struct UpdateTemperatureUnits {
    TemperatureUnits units;
    bool operator==(const UpdateTemperatureUnits&) const = default;
};
struct UpdateTimeDisplay {
    TimeDisplay display;
    bool operator==(const UpdateTimeDisplay&) const = default;
};
// The pilot dates card sends one of the three at a time; an absent one is left as it is.
struct UpdatePilotDates {
    std::optional<QDateTime> flightReviewDate;
    std::optional<QDateTime> medicalDate;
    std::optional<int> medicalValidityMonths;
    bool operator==(const UpdatePilotDates&) const = default;
};
// A value of the live query; the holder sends it to itself.
struct PreferencesUpdated {
    UserPreferences preferences;
    bool operator==(const PreferencesUpdated&) const = default;
};

using PreferencesEvent = std::variant<LoadPreferences, ResetPreferences, UpdateDistanceUnits, UpdateAltitudeUnits,
                                      UpdateSpeedUnits, UpdateTemperatureUnits, UpdateTimeDisplay, UpdatePilotDates,
                                      PreferencesUpdated>;

} // namespace qm
