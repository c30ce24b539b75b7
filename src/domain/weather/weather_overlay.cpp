/*
 * Turns a forecast offset in minutes into the WMS layer to show and the note for offsets beyond
 * the forecast, both resting on the ladder of forecast steps.
 */
#include "domain/weather/weather_overlay.h"

namespace qm {

std::optional<int> WeatherOverlay::snappedForecastMinutes(int offsetMinutes)
{
    // Without this test, 1081 would snap back to 1080.
    if (offsetMinutes > radarFrameLadder.back()) {
        return std::nullopt;
    }
    // Starting at the first rung makes negative offsets give 0; 100 gives 90.
    int snapped = radarFrameLadder.front();
    for (int rung : radarFrameLadder) {
        if (rung > offsetMinutes) {
            break;
        }
        snapped = rung;
    }
    return snapped;
}

std::optional<QString> WeatherOverlay::layerForOffset(int offsetMinutes) const
{
    if (timeMode == OverlayTimeMode::latest) {
        return layerName;
    }
    const std::optional<int> snapped = snappedForecastMinutes(offsetMinutes);
    if (!snapped) {
        return std::nullopt;
    }
    // Offset 100 on layer "refd" gives "refd_0090".
    return layerName + QLatin1Char('_') + QStringLiteral("%1").arg(*snapped, 4, 10, QLatin1Char('0'));
}

std::optional<QString> WeatherOverlay::forecastLimitNote(int offsetMinutes) const
{
    if (timeMode == OverlayTimeMode::latest) {
        return std::nullopt;
    }
    // An explicit limit decides alone; the ladder is not consulted.
    if (forecastLimitMinutes) {
        if (offsetMinutes > *forecastLimitMinutes) {
            return QStringLiteral("showing +%1h — end of forecast").arg(*forecastLimitMinutes / 60);
        }
        return std::nullopt;
    }
    if (!layerForOffset(offsetMinutes)) {
        return QStringLiteral("no forecast past +%1h — layer hidden").arg(radarFrameLadder.back() / 60);
    }
    return std::nullopt;
}

} // namespace qm
