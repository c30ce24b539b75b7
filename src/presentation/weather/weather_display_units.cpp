#include "presentation/weather/weather_display_units.h"

#include "presentation/common/holder_scope.h"
#include "presentation/preferences/preferences_bloc.h"

namespace qm {

WeatherDisplayUnits WeatherDisplayUnits::from(const PreferencesBloc* preferences)
{
    if (!preferences) {
        return {};
    }
    const UserPreferences& p = preferences->state().preferences;
    return {p.altitudeUnits, p.temperatureUnits, p.timeDisplay};
}

WeatherDisplayUnits WeatherDisplayUnits::from(const QWidget* widget)
{
    return from(widget ? HolderScope::find<PreferencesBloc>(widget) : nullptr);
}

} // namespace qm
