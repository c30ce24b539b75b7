#include "domain/logbook/currency_calculator.h"

#include "support/time_zone_override.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

LogbookEntry flight(QDate date)
{
    LogbookEntry e;
    e.date = date;
    e.totalTime = 1.0;
    return e;
}

const CurrencyCheck& check(const CurrencyDashboard& dashboard, const char* name)
{
    for (const CurrencyCheck& c : dashboard.checks) {
        if (c.name == QLatin1String(name)) {
            return c;
        }
    }
    throw std::runtime_error(name);
}

} // namespace

TEST(CurrencyCalculatorTest, NoEntriesGivesEverythingExpired)
{
    const CurrencyDashboard d = CurrencyCalculator::compute({}, local(2025, 3, 10, 12));
    ASSERT_EQ(d.checks.size(), 5u);
    const std::pair<const char*, const char*> expected[] = {
        {"Day Passenger", "0 of 3 landings (90 days)"},
        {"Night Passenger", "0 of 3 full-stop night landings (90 days)"},
        {"IFR Currency", "0 approaches, 0 holds (6 months)"},
        {"Flight Review", "No date recorded"},
        {"Medical", "No date recorded"},
    };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(d.checks[i].name, expected[i].first);
        EXPECT_EQ(d.checks[i].detail, expected[i].second);
        EXPECT_EQ(d.checks[i].status, CurrencyStatus::expired);
        EXPECT_EQ(d.checks[i].expiresAt, std::nullopt);
    }
    EXPECT_EQ(d.checks[0].requirement, "3 takeoffs & landings in 90 days");
    EXPECT_EQ(d.checks[2].requirement, "6 approaches + holding in 6 months");
    EXPECT_EQ(d.totals, LogbookTotals{});
}

TEST(CurrencyCalculatorTest, PassengerCurrencyCountsRecentLandings)
{
    const QDateTime now = local(2025, 3, 10, 12);
    LogbookEntry a = flight(QDate(2025, 3, 1));
    a.landingsDay = 2;
    a.landingsNight = 5;
    a.landingsNightFullStop = 2;
    LogbookEntry b = flight(QDate(2025, 2, 1));
    b.landingsDay = 1;
    b.landingsNight = 1;
    b.landingsNightFullStop = 3;
    const CurrencyDashboard d = CurrencyCalculator::compute({a, b}, now);
    EXPECT_EQ(check(d, "Day Passenger").status, CurrencyStatus::current);
    EXPECT_EQ(check(d, "Day Passenger").detail, "3 of 3 landings (90 days)");
    // min(2 full stop, 5 night) + min(3 full stop, 1 night)
    EXPECT_EQ(check(d, "Night Passenger").detail, "3 of 3 full-stop night landings (90 days)");
    EXPECT_EQ(check(d, "Night Passenger").status, CurrencyStatus::current);
}

TEST(CurrencyCalculatorTest, NinetyDayWindowBoundary)
{
    for (const char* zone : {"UTC0", "<-05>5"}) {
        SCOPED_TRACE(zone);
        test::TimeZoneOverride tz(zone);
        const QDateTime now = local(2025, 3, 10);
        LogbookEntry edge = flight(QDate(2024, 12, 10)); // its day starts exactly 90 × 24 h before now
        edge.landingsDay = 3;
        EXPECT_EQ(check(CurrencyCalculator::compute({edge}, now), "Day Passenger").status, CurrencyStatus::expired);
        EXPECT_EQ(check(CurrencyCalculator::compute({edge}, now.addSecs(-1)), "Day Passenger").status,
                  CurrencyStatus::current);
        LogbookEntry inside = edge.copyWith({.date = QDate(2024, 12, 11)});
        EXPECT_EQ(check(CurrencyCalculator::compute({inside}, now.addSecs(86'399)), "Day Passenger").status,
                  CurrencyStatus::current);
    }
}

TEST(CurrencyCalculatorTest, InstrumentWindowStartsOnTheFirstOfTheMonthSixMonthsBack)
{
    EXPECT_EQ(CurrencyCalculator::calendarMonthsAgo(local(2025, 3, 10, 9)), QDate(2024, 9, 1));
    EXPECT_EQ(CurrencyCalculator::calendarMonthsAgo(local(2025, 7, 15)), QDate(2025, 1, 1));

    const QDateTime now = local(2025, 3, 10, 9);
    LogbookEntry before = flight(QDate(2024, 8, 31));
    before.instrumentApproaches = 6;
    before.holds = 1;
    EXPECT_EQ(check(CurrencyCalculator::compute({before}, now), "IFR Currency").detail, "0 approaches, 0 holds (6 months)");

    LogbookEntry first = before.copyWith({.date = QDate(2024, 9, 1), .holds = 0});
    const CurrencyDashboard noHold = CurrencyCalculator::compute({first}, now);
    EXPECT_EQ(check(noHold, "IFR Currency").status, CurrencyStatus::expired);
    EXPECT_EQ(check(noHold, "IFR Currency").detail, "6 approaches, 0 holds (6 months)");

    LogbookEntry hold = flight(QDate(2025, 3, 10));
    hold.holds = 1;
    EXPECT_EQ(check(CurrencyCalculator::compute({first, hold}, now), "IFR Currency").status, CurrencyStatus::current);
}

TEST(CurrencyCalculatorTest, FlightReviewExpiresAtTheEndOfTheTwentyFourthMonth)
{
    const CurrencyPilotDates dates{.flightReviewDate = QDate(2024, 1, 15)};
    const struct {
        QDateTime now;
        CurrencyStatus status;
    } cases[] = {
        {local(2026, 1, 2).addMSecs(-1), CurrencyStatus::current},
        {local(2026, 1, 2), CurrencyStatus::expiringSoon},
        {local(2026, 1, 31, 23, 59), CurrencyStatus::expiringSoon},
        {local(2026, 2, 1).addMSecs(-1), CurrencyStatus::expiringSoon},
        {local(2026, 2, 1), CurrencyStatus::expired},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODateWithMs).toStdString());
        const CurrencyCheck review = check(CurrencyCalculator::compute({}, c.now, dates), "Flight Review");
        EXPECT_EQ(review.status, c.status);
        EXPECT_EQ(review.detail, "Expires 1/31/2026");
        EXPECT_EQ(review.expiresAt, QDate(2026, 1, 31));
        EXPECT_EQ(review.requirement, "Within 24 calendar months");
    }
}

TEST(CurrencyCalculatorTest, MedicalUsesItsValidityInCalendarMonths)
{
    const QDateTime now = local(2024, 6, 1);
    const auto medical = [&](int months) {
        return check(CurrencyCalculator::compute({}, now, {.medicalDate = QDate(2023, 11, 30), .medicalValidityCalendarMonths = months}),
                     "Medical");
    };
    EXPECT_EQ(medical(12).expiresAt, QDate(2024, 11, 30));
    EXPECT_EQ(medical(12).status, CurrencyStatus::current);
    EXPECT_EQ(medical(60).expiresAt, QDate(2028, 11, 30));
    EXPECT_EQ(medical(60).detail, "Expires 11/30/2028");
    EXPECT_EQ(medical(6).status, CurrencyStatus::expired);

    EXPECT_EQ(CurrencyCalculator::calendarMonthEnd(QDate(2023, 12, 31), 2), QDate(2024, 2, 29));
    EXPECT_EQ(CurrencyCalculator::calendarMonthEnd(QDate(2024, 3, 15), -1), QDate(2024, 2, 29));
    EXPECT_TRUE(CurrencyCalculator::calendarMonthEnd(QDate(2024, 3, 15), std::numeric_limits<int>::max()).isValid());
}

TEST(CurrencyCalculatorTest, TotalsSumEveryEntry)
{
    LogbookEntry a = flight(QDate(2010, 1, 1));
    a.totalTime = 1.5;
    a.picTime = 1.5;
    a.nightTime = 0.5;
    a.landingsDay = 2;
    a.landingsNight = 1;
    a.landingsFullStop = 3;
    a.instrumentApproaches = 2;
    a.holds = 1;
    LogbookEntry b = flight(QDate(2025, 1, 1));
    b.totalTime = 2.25;
    b.dualReceivedTime = 2.25;
    const LogbookTotals t = CurrencyCalculator::compute({a, b}, local(2025, 3, 10)).totals;
    EXPECT_DOUBLE_EQ(t.totalTime, 3.75);
    EXPECT_DOUBLE_EQ(t.picTime, 1.5);
    EXPECT_DOUBLE_EQ(t.dualReceivedTime, 2.25);
    EXPECT_DOUBLE_EQ(t.nightTime, 0.5);
    EXPECT_EQ(t.totalLandings, 3);
    EXPECT_EQ(t.dayLandings, 2);
    EXPECT_EQ(t.nightLandings, 1);
    EXPECT_EQ(t.fullStopLandings, 3);
    EXPECT_EQ(t.approaches, 2);
    EXPECT_EQ(t.holds, 1);
    EXPECT_EQ(t.totalFlights, 2);
}
