#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace qm {

class Clock;

// A flight's date is a calendar date: the same day in every time zone, whether it is stored,
// shown, compared for duplicates or exported. It travels as the epoch milliseconds of 00:00 UTC
// on that day, the form imported flights have always used.
struct FlightDate {
    // 00:00 UTC on the date, in epoch milliseconds.
    static qint64 toEpochMs(QDate date);

    // The calendar date a stored value names. A value at exactly 00:00 UTC is that UTC day. Any
    // other instant was written by an older client as a local time (the moment a flight was
    // logged, or a local midnight), and is read as the local day the pilot saw it on.
    static QDate fromEpochMs(qint64 epochMs);

    // Today's date on this machine's calendar.
    static QDate today(const Clock& clock);

    // 00:00 local time on the date (the first valid moment of the day where a clock change
    // skips midnight).
    static QDateTime startOfLocalDay(QDate date);

    // "2024-03-05": four-digit year, two-digit month and day.
    static QString isoText(QDate date);
    // "3/5/2024": month, day and four-digit year without leading zeros.
    static QString usText(QDate date);
};

} // namespace qm
