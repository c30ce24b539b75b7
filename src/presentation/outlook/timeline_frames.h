#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

namespace qm {

// The fixed frame ladders of the forecast timeline, in minutes after now (the radar ladder is
// radarFrameLadder of weather_overlay.h).
inline const std::vector<int> cloudVisFrameLadder{0, 60, 120, 180, 240, 300, 360, 480, 600, 720, 1080, 1440, 2160};
inline const std::vector<int> windFrameLadder{0, 60, 120, 180, 240, 300, 360, 480, 600, 720, 1080, 1440, 2160, 2880};
inline const std::vector<int> convectiveFrameLadder{0, 1440, 2880, 4320};

// One UTC day of the timeline's span as fractions of the span.
struct TimelineDaySegment {
    double startFraction = 0.0;
    double endFraction = 0.0;
    QString label;
    bool operator==(const TimelineDaySegment&) const = default;
};

// The sorted union of the ladders of the layers that are on; the radar ladder when none is.
std::vector<int> buildTimelineFrameMinutes(bool cloudVisEnabled, bool convectiveEnabled, bool radarEnabled, bool windEnabled);
// The frame nearest the minutes; a tie goes to the earlier. frames must not be empty.
int timelineSnap(const std::vector<int>& frames, double minutes);
// "NOW · 1400Z", "+1.5h · 1532Z": now rounded to the minute (30 s and over round up), plus the
// offset, in UTC.
QString timelineOffsetLabel(int offsetMinutes, const QDateTime& now);
// The UTC days the span crosses from now: "TODAY", then "WED 17" and so on.
std::vector<TimelineDaySegment> timelineDaySegments(const QDateTime& now, int spanMinutes);

} // namespace qm
