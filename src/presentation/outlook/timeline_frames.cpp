#include "presentation/outlook/timeline_frames.h"

#include "domain/weather/weather_overlay.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace qm {

std::vector<int> buildTimelineFrameMinutes(bool cloudVisEnabled, bool convectiveEnabled, bool radarEnabled, bool windEnabled)
{
    std::set<int> frames;
    const auto add = [&frames](const auto& ladder) { frames.insert(ladder.begin(), ladder.end()); };
    if (radarEnabled) {
        add(radarFrameLadder);
    }
    if (cloudVisEnabled) {
        add(cloudVisFrameLadder);
    }
    if (windEnabled) {
        add(windFrameLadder);
    }
    if (convectiveEnabled) {
        add(convectiveFrameLadder);
    }
    if (frames.empty()) {
        add(radarFrameLadder);
    }
    return {frames.begin(), frames.end()};
}

int timelineSnap(const std::vector<int>& frames, double minutes)
{
    int best = frames.front();
    double bestDistance = std::abs(minutes - best);
    for (int frame : frames) {
        const double distance = std::abs(minutes - frame);
        if (distance < bestDistance) {
            best = frame;
            bestDistance = distance;
        }
    }
    return best;
}

QString timelineOffsetLabel(int offsetMinutes, const QDateTime& now)
{
    const QDateTime utc = now.toUTC();
    const QTime t = utc.time();
    QDateTime base(utc.date(), QTime(t.hour(), t.minute()), Qt::UTC);
    if (t.second() >= 30) {
        base = base.addSecs(60);
    }
    const QDateTime at = base.addSecs(static_cast<qint64>(offsetMinutes) * 60);
    const QString clock = at.toString(QStringLiteral("HHmm")) + QLatin1Char('Z');
    if (offsetMinutes == 0) {
        return QStringLiteral("NOW · ") + clock;
    }
    const QString hours = offsetMinutes % 60 == 0 ? QString::number(offsetMinutes / 60) : QString::number(offsetMinutes / 60.0, 'f', 1);
    return QLatin1Char('+') + hours + QStringLiteral("h · ") + clock;
}

std::vector<TimelineDaySegment> timelineDaySegments(const QDateTime& now, int spanMinutes)
{
    std::vector<TimelineDaySegment> segments;
    if (spanMinutes < 1) {
        return segments;
    }
    static const char* const weekdays[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
    const QDateTime start = now.toUTC();
    const QDateTime end = start.addSecs(static_cast<qint64>(spanMinutes) * 60);
    const auto fraction = [&](const QDateTime& at) {
        const qint64 minutes = start.msecsTo(at) / 60'000; // whole minutes, fraction dropped
        return static_cast<double>(minutes) / spanMinutes;
    };
    QDateTime cursor = start;
    bool first = true;
    while (cursor < end) {
        const QDateTime boundary = QDateTime(cursor.date(), QTime(0, 0), Qt::UTC).addSecs(24 * 3600);
        const QDateTime segmentEnd = std::min(boundary, end);
        const QString label = first ? QStringLiteral("TODAY")
                                    : QString::fromLatin1(weekdays[cursor.date().dayOfWeek() - 1]) + QLatin1Char(' ') +
                                          QString::number(cursor.date().day());
        segments.push_back({fraction(cursor), fraction(segmentEnd), label});
        cursor = segmentEnd;
        first = false;
    }
    return segments;
}

} // namespace qm
