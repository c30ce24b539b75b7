#pragma once

#include "domain/weather/convective_outlook.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>

namespace qm {

enum class OutlookStatus { initial, loading, loaded, error };

// The map's convective outlooks by day, the forecast timeline's offset and the two switches that
// follow it (convective outlook, forecast radar), with what they answer for the offset.
struct OutlookState {
    std::map<int, ConvectiveOutlook> convectiveByDay;
    int selectedForecastOffsetMinutes = 0;
    bool convectiveEnabled = false;
    bool forecastRadarEnabled = false;
    OutlookStatus status = OutlookStatus::initial;
    std::optional<QString> errorMessage;
    // Local time of the last load that brought outlooks; replaced, never cleared.
    std::optional<QDateTime> lastUpdated;

    bool operator==(const OutlookState&) const = default;

    // Outlook day of an offset: 1 up to 1439 minutes (negative included), 2 up to 2879, then 3.
    static int dayForOffset(int offsetMinutes);

    bool hasData() const { return !convectiveByDay.empty(); }
    // "Today", "Tomorrow" or "Day 3".
    QString convectiveDayLabel() const;
    std::optional<ConvectiveOutlook> selectedConvective() const;
    // The largest radar frame not above the offset (0 below 0); none past 1080 minutes.
    std::optional<int> radarFrameMinutes() const;
    bool forecastRadarAvailable() const { return radarFrameMinutes().has_value(); }
    // The radar frame, or the last (1080) past the ladder.
    int selectedForecastMinutes() const { return radarFrameMinutes().value_or(1080); }
    // "refd_0000" to "refd_1080".
    QString forecastRadarLayer() const;
    // "NOW", "+0.5h", "+18h", or "unavailable >18h".
    QString forecastRadarLabel() const;
};

} // namespace qm
