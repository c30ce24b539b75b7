/*
 * Works out whether a pilot is current from the logbook entries, the pilot's dates and a time
 * given by the caller. compute makes one pass over the entries to sum recent landings, approaches
 * and holds, turns those sums into three count checks, and adds two checks that run to the end of
 * a calendar month. calendarMonthsAgo and calendarMonthEnd fix the edges of the month-based
 * windows, while totals sums the whole logbook without a date limit. No state is kept between
 * calls.
 */
#include "domain/logbook/currency_calculator.h"

#include "domain/logbook/flight_date.h"

#include <algorithm>

namespace qm {

namespace {

constexpr qint64 secondsPerDay = 24 * 60 * 60;
// Bounds the month arithmetic of a stray validity setting to ±100,000 years.
constexpr int maxMonths = 1'200'000;

// The expiry day itself still counts: the check expires only when the next local day starts. With
// an expiry of 31 March it is expired from 1 April 00:00, and expiringSoon from 2 March, 30 × 24
// hours earlier.
CurrencyCheck expiryCheck(const QString& name, const QString& requirement, QDate expiry,
                          const QDateTime& now)
{
    const QDateTime dayAfter = FlightDate::startOfLocalDay(expiry.addDays(1));
    const QDateTime warningStart = dayAfter.addSecs(-30 * secondsPerDay);
    CurrencyStatus status = CurrencyStatus::current;
    // Expired is tested first, because a time past dayAfter is also past warningStart.
    if (now >= dayAfter) {
        status = CurrencyStatus::expired;
    } else if (now >= warningStart) {
        status = CurrencyStatus::expiringSoon;
    }
    return CurrencyCheck{name, requirement, status, expiry, QStringLiteral("Expires ") + FlightDate::usText(expiry)};
}

CurrencyCheck undatedCheck(const QString& name, const QString& requirement)
{
    return CurrencyCheck{name, requirement, CurrencyStatus::expired, std::nullopt, QStringLiteral("No date recorded")};
}

CurrencyStatus atLeast(qint64 count, qint64 required)
{
    return count < required ? CurrencyStatus::expired : CurrencyStatus::current;
}

} // namespace

CurrencyDashboard CurrencyCalculator::compute(const std::vector<LogbookEntry>& entries, const QDateTime& nowAnyZone,
                                              const CurrencyPilotDates& pilotDates)
{
    const QDateTime now = nowAnyZone.toLocalTime();
    // A flight counts from the start of its day: with 90 × 24 hours before now as the cut-off,
    // today and the 89 days before it are recent.
    const QDateTime recentAfter = now.addSecs(-90 * secondsPerDay);
    const QDate instrumentFrom = calendarMonthsAgo(now);

    qint64 dayLandings = 0;
    qint64 nightFullStops = 0;
    qint64 approaches = 0;
    qint64 holds = 0;
    for (const LogbookEntry& entry : entries) {
        if (FlightDate::startOfLocalDay(entry.date) > recentAfter) {
            dayLandings += entry.landingsDay;
            // Full stops are capped by the night landings of the same entry: 4 full stops with 2
            // night landings add 2.
            nightFullStops += std::min(entry.landingsNightFullStop, entry.landingsNight);
        }
        // This window starts on a calendar day, not a number of hours back, so the dates are
        // compared directly and the first day is included.
        if (entry.date >= instrumentFrom) {
            approaches += entry.instrumentApproaches;
            holds += entry.holds;
        }
    }

    CurrencyDashboard dashboard;
    dashboard.checks.push_back({QStringLiteral("Day Passenger"), QStringLiteral("3 takeoffs & landings in 90 days"),
                                atLeast(dayLandings, 3), std::nullopt,
                                QStringLiteral("%1 of 3 landings (90 days)").arg(dayLandings)});
    dashboard.checks.push_back({QStringLiteral("Night Passenger"), QStringLiteral("3 full-stop night landings in 90 days"),
                                atLeast(nightFullStops, 3), std::nullopt,
                                QStringLiteral("%1 of 3 full-stop night landings (90 days)").arg(nightFullStops)});
    // Both parts are needed: 6 approaches with 0 holds is still expired.
    dashboard.checks.push_back({QStringLiteral("IFR Currency"), QStringLiteral("6 approaches + holding in 6 months"),
                                approaches < 6 || holds < 1 ? CurrencyStatus::expired : CurrencyStatus::current,
                                std::nullopt,
                                QStringLiteral("%1 approaches, %2 holds (6 months)").arg(approaches).arg(holds)});

    const QString review = QStringLiteral("Flight Review");
    const QString reviewRule = QStringLiteral("Within 24 calendar months");
    // A date that is present but not valid is treated like none, so no month arithmetic runs on
    // it.
    dashboard.checks.push_back(pilotDates.flightReviewDate && pilotDates.flightReviewDate->isValid()
                                   ? expiryCheck(review, reviewRule, calendarMonthEnd(*pilotDates.flightReviewDate, 24), now)
                                   : undatedCheck(review, reviewRule));
    const QString medical = QStringLiteral("Medical");
    const QString medicalRule = QStringLiteral("Within validity period");
    dashboard.checks.push_back(
        pilotDates.medicalDate && pilotDates.medicalDate->isValid()
            ? expiryCheck(medical, medicalRule,
                          calendarMonthEnd(*pilotDates.medicalDate, pilotDates.medicalValidityCalendarMonths), now)
            : undatedCheck(medical, medicalRule));

    dashboard.totals = totals(entries);
    return dashboard;
}

// Counts from the 1st, a day that every month has, then steps back one day from the start of the
// month after the target. For 31 January 2024 and 24 months: 1 January 2024 plus 25 months is 1
// February 2026, and a day less is 31 January 2026.
QDate CurrencyCalculator::calendarMonthEnd(QDate date, int months)
{
    const int bounded = std::clamp(months, -maxMonths, maxMonths);
    return QDate(date.year(), date.month(), 1).addMonths(bounded + 1).addDays(-1);
}

// Any day in August 2024 gives 1 February 2024.
QDate CurrencyCalculator::calendarMonthsAgo(const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    return QDate(today.year(), today.month(), 1).addMonths(-6);
}

LogbookTotals CurrencyCalculator::totals(const std::vector<LogbookEntry>& entries)
{
    LogbookTotals t;
    for (const LogbookEntry& e : entries) {
        t.totalTime += e.totalTime;
        // Hours that were not recorded add 0.
        t.picTime += e.picTime.value_or(0.0);
        t.sicTime += e.sicTime.value_or(0.0);
        t.dualReceivedTime += e.dualReceivedTime.value_or(0.0);
        t.soloTime += e.soloTime.value_or(0.0);
        t.crossCountryTime += e.crossCountryTime.value_or(0.0);
        t.nightTime += e.nightTime.value_or(0.0);
        t.actualInstrumentTime += e.actualInstrumentTime.value_or(0.0);
        t.simulatedInstrumentTime += e.simulatedInstrumentTime.value_or(0.0);
        // Widened before the addition, so the sum of the two counts cannot overflow an int.
        t.totalLandings += qint64(e.landingsDay) + e.landingsNight;
        t.dayLandings += e.landingsDay;
        t.nightLandings += e.landingsNight;
        t.fullStopLandings += e.landingsFullStop;
        t.approaches += e.instrumentApproaches;
        t.holds += e.holds;
        ++t.totalFlights;
    }
    return t;
}

} // namespace qm
