#pragma once

#include "domain/logbook/currency_dashboard.h"
#include "domain/logbook/logbook_entry.h"

#include <QDate>
#include <QDateTime>

#include <optional>
#include <vector>

namespace qm {

// The pilot's dates from the preferences; absent when none is recorded.
struct CurrencyPilotDates {
    std::optional<QDate> flightReviewDate;
    std::optional<QDate> medicalDate;
    int medicalValidityCalendarMonths = 24;
};

// Currency checks and totals, computed from the entries, the current time and the pilot's
// dates. Pure: the caller passes the time.
class CurrencyCalculator {
public:
    // Checks in the order day passenger, night passenger, IFR, flight review, medical.
    static CurrencyDashboard compute(const std::vector<LogbookEntry>& entries, const QDateTime& now,
                                     const CurrencyPilotDates& pilotDates = {});

    // The last day of the calendar month that lies the given number of months after the
    // date's month.
    static QDate calendarMonthEnd(QDate date, int months);

    // The first day of the month six months before now's month, local calendar: the start of
    // the instrument currency window.
    static QDate calendarMonthsAgo(const QDateTime& now);

    static LogbookTotals totals(const std::vector<LogbookEntry>& entries);
};

} // namespace qm
