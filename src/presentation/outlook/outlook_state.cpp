#include "presentation/outlook/outlook_state.h"

#include "domain/weather/weather_overlay.h"

namespace qm {

int OutlookState::dayForOffset(int offsetMinutes)
{
    if (offsetMinutes < 1440) {
        return 1;
    }
    return offsetMinutes < 2880 ? 2 : 3;
}

QString OutlookState::convectiveDayLabel() const
{
    switch (dayForOffset(selectedForecastOffsetMinutes)) {
    case 1: return QStringLiteral("Today");
    case 2: return QStringLiteral("Tomorrow");
    default: return QStringLiteral("Day 3");
    }
}

std::optional<ConvectiveOutlook> OutlookState::selectedConvective() const
{
    const auto it = convectiveByDay.find(dayForOffset(selectedForecastOffsetMinutes));
    return it == convectiveByDay.end() ? std::nullopt : std::optional<ConvectiveOutlook>(it->second);
}

std::optional<int> OutlookState::radarFrameMinutes() const
{
    return WeatherOverlay::snappedForecastMinutes(selectedForecastOffsetMinutes);
}

QString OutlookState::forecastRadarLayer() const
{
    return QStringLiteral("refd_%1").arg(selectedForecastMinutes(), 4, 10, QLatin1Char('0'));
}

QString OutlookState::forecastRadarLabel() const
{
    const std::optional<int> frame = radarFrameMinutes();
    if (!frame) {
        return QStringLiteral("unavailable >18h");
    }
    if (*frame == 0) {
        return QStringLiteral("NOW");
    }
    if (*frame % 60 == 0) {
        return QStringLiteral("+%1h").arg(*frame / 60);
    }
    return QStringLiteral("+%1h").arg(*frame / 60.0, 0, 'f', 1);
}

} // namespace qm
