#pragma once

#include "domain/navigation/units.h"

class QWidget;

namespace qm {

class PreferencesBloc;

// The pilot's unit choices the weather cards show values in.
struct WeatherDisplayUnits {
    AltitudeUnits altitude = AltitudeUnits::ft;
    TemperatureUnits temperature = TemperatureUnits::c;
    TimeDisplay time = TimeDisplay::zulu;

    // From the preferences holder above the widget, or the defaults when there is none.
    static WeatherDisplayUnits from(const QWidget* widget);
    static WeatherDisplayUnits from(const PreferencesBloc* preferences);

    bool operator==(const WeatherDisplayUnits&) const = default;
};

} // namespace qm
