/*
 * Converts flight dates between calendar days, epoch milliseconds and text, so that a day stored
 * by toEpochMs comes back as the same day from fromEpochMs in any time zone.
 */
#include "domain/logbook/flight_date.h"

#include "core/utils/clock.h"


namespace qm {

namespace {

constexpr qint64 msPerDay = 86'400'000;

QString year4(int year)
{
    // The sign is put in front by hand so that the padding applies to the digits alone: year -5
    // becomes -0005.
    return year < 0 ? QStringLiteral("-%1").arg(-year, 4, 10, QLatin1Char('0'))
                    : QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

} // namespace

qint64 FlightDate::toEpochMs(QDate date)
{
    return QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
}

QDate FlightDate::fromEpochMs(qint64 epochMs)
{
    // Days before 1970 pass this test too, since a negative multiple of a day also leaves 0.
    if (epochMs % msPerDay == 0) {
        return QDateTime::fromMSecsSinceEpoch(epochMs, Qt::UTC).date();
    }
    return QDateTime::fromMSecsSinceEpoch(epochMs).date();
}

QDate FlightDate::today(const Clock& clock)
{
    return QDateTime::fromMSecsSinceEpoch(clock.nowMs()).date();
}

QDateTime FlightDate::startOfLocalDay(QDate date)
{
    return date.startOfDay();
}

QString FlightDate::isoText(QDate date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(year4(date.year()))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString FlightDate::usText(QDate date)
{
    return QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(year4(date.year()));
}

} // namespace qm
