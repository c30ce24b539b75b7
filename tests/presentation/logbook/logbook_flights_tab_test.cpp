/*
 * Checks the flights tab of the logbook: when the search and year chips appear, how they narrow
 * the list, what the cards show and where a click leads. Entries go in through setEntries(), and
 * the tab turns them into rows in which each month has a header followed by its cards. The tests
 * read those rows by role from the rows model, and the totals and messages from labels found by
 * key. One test calls the list-building function directly to check its dates across time zones.
 */
#include "presentation/logbook/logbook_flights_tab.h"

#include "presentation/logbook/logbook_entry_card_delegate.h"
#include "presentation/logbook/logbook_list_model.h"
#include "presentation/logbook/logbook_rows_model.h"
#include "support/time_zone_override.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace qm {
namespace {

LogbookEntry flightsTabEntry(const QString& id, QDate date, const QString& from = QStringLiteral("KPAO"), double hours = 1.3)
{
    LogbookEntry e;
    e.id = id;
    e.date = date;
    e.aircraftTailNumber = QStringLiteral("N12345");
    e.aircraftType = QStringLiteral("C172");
    e.departure = from;
    e.destination = QStringLiteral("KSQL");
    e.totalTime = hours;
    return e;
}

// One entry a day from 1 January, each 1.3 hours long. The ids restart at e0 with each call, so
// two lists joined together share ids.
std::vector<LogbookEntry> flightsTabMany(int count, int year = 2025)
{
    std::vector<LogbookEntry> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back(flightsTabEntry(QStringLiteral("e%1").arg(i), QDate(year, 1, 1).addDays(i)));
    }
    return entries;
}

struct FlightsTabHarness {
    FlightsTabHarness()
    {
        tab.resize(800, 700);
        // The tab has to be shown, since isVisible() is false for everything inside a hidden
        // widget.
        tab.show();
    }
    QLineEdit* search() const { return tab.findChild<QLineEdit*>(QStringLiteral("key_logbook_search")); }
    QLabel* label(const QString& key) const { return tab.findChild<QLabel*>(key); }
    QPushButton* chip(int year) const { return tab.findChild<QPushButton*>(QStringLiteral("key_logbook_year_%1").arg(year)); }
    int entryRows() const
    {
        int n = 0;
        for (int r = 0; r < tab.rowsModel()->rowCount(); ++r) {
            // Month headers are rows too, so rowCount() alone would overstate the number of
            // flights.
            n += tab.rowsModel()->index(r).data(LogbookRowsModel::kindRole).toString() == QStringLiteral("entry") ? 1 : 0;
        }
        return n;
    }
    LogbookFlightsTab tab;
};

TEST(LogbookFlightsTabTest, TheSearchShowsFromSixteenEntries)
{
    // The two counts sit on either side of the limit: 15 entries hide the search and 16 show it.
    for (const auto& [count, shown] : {std::pair{15, false}, std::pair{16, true}}) {
        FlightsTabHarness h;
        h.tab.setEntries(flightsTabMany(count), false);
        EXPECT_EQ(h.search()->isVisible(), shown) << count;
        // All in one year: no chips.
        EXPECT_FALSE(h.tab.findChild<QWidget*>(QStringLiteral("key_logbook_year_chips"))->isVisible());
    }
}

TEST(LogbookFlightsTabTest, ATrimmedQueryFindsTheAirportAndCountsWhatMatches)
{
    FlightsTabHarness h;
    auto entries = flightsTabMany(16);
    // One entry of sixteen gets the airport, so exactly one card and its 1.3 hours must remain.
    entries[3].destination = QStringLiteral("KSFO");
    h.tab.setEntries(entries, false);
    QTest::keyClicks(h.search(), QStringLiteral(" ksfo "));
    // The spaces are trimmed from the query, and its lower case still matches "KSFO".
    EXPECT_EQ(h.tab.query(), QStringLiteral("ksfo"));
    EXPECT_EQ(h.entryRows(), 1);
    EXPECT_TRUE(h.label(QStringLiteral("key_logbook_filter_totals"))->isVisible());
    EXPECT_EQ(h.label(QStringLiteral("key_logbook_filter_totals"))->text(), QStringLiteral("1 flight · 1.3h"));

    h.search()->setText(QStringLiteral("zzzz"));
    EXPECT_TRUE(h.label(QStringLiteral("key_logbook_no_match"))->isVisible());
    EXPECT_EQ(h.label(QStringLiteral("key_logbook_no_match"))->text(), QStringLiteral("No flights match"));
    EXPECT_FALSE(h.label(QStringLiteral("key_logbook_filter_totals"))->isVisible());
    // With no match the list itself is hidden along with the totals, leaving the message alone.
    EXPECT_FALSE(h.tab.listView()->isVisible());
}

TEST(LogbookFlightsTabTest, OneYearChipAtATime)
{
    FlightsTabHarness h;
    auto entries = flightsTabMany(3, 2024);
    auto older = flightsTabMany(2, 2023);
    entries.insert(entries.end(), older.begin(), older.end());
    h.tab.setEntries(entries, false);
    ASSERT_NE(h.chip(2024), nullptr);
    QTest::mouseClick(h.chip(2024), Qt::LeftButton);
    // Choosing a second year replaces the first instead of adding to it: 2 flights remain, with 2
    // × 1.3 = 2.6 hours.
    QTest::mouseClick(h.chip(2023), Qt::LeftButton);
    EXPECT_EQ(h.tab.selectedYear(), 2023);
    EXPECT_FALSE(h.chip(2024)->isChecked());
    EXPECT_EQ(h.entryRows(), 2);
    EXPECT_EQ(h.label(QStringLiteral("key_logbook_filter_totals"))->text(), QStringLiteral("2 flights · 2.6h"));
    // A click on the chosen chip clears the filter, which brings back all 3 + 2 = 5 flights.
    QTest::mouseClick(h.chip(2023), Qt::LeftButton);
    EXPECT_EQ(h.tab.selectedYear(), std::nullopt);
    EXPECT_EQ(h.entryRows(), 5);
}

TEST(LogbookFlightsTabTest, ACardShowsTheDateLandingsRulesAndSyncState)
{
    FlightsTabHarness h;
    auto local = flightsTabEntry(QStringLiteral("local_1"), QDate(2025, 3, 7));
    local.landingsDay = 1;
    local.landingsNight = 1;
    local.flightRules = LogbookEntry::FlightRules::ifr;
    auto imported = flightsTabEntry(QStringLiteral("import_1"), QDate(2025, 3, 6));
    h.tab.setEntries({local, imported}, false);
    // Both flights are in March 2025, so row 0 is the only header and rows 1 and 2 are the cards,
    // newest first.
    const QModelIndex header = h.tab.rowsModel()->index(0);
    EXPECT_EQ(header.data().toString(), QStringLiteral("March 2025"));
    const QModelIndex card = h.tab.rowsModel()->index(1);
    EXPECT_EQ(card.data().toString(), QStringLiteral("3/7/2025"));
    EXPECT_EQ(card.data(LogbookRowsModel::hoursRole).toString(), QStringLiteral("1.3h"));
    EXPECT_EQ(card.data(LogbookRowsModel::airportsRole).toString(), QStringLiteral("KPAO → KSQL"));
    // The card adds day and night landings: 1 + 1 = 2.
    EXPECT_TRUE(card.data(LogbookRowsModel::tailLineRole).toString().endsWith(QStringLiteral("2 ldg")));
    EXPECT_TRUE(card.data(LogbookRowsModel::ifrRole).toBool());
    EXPECT_TRUE(card.data(LogbookRowsModel::syncPendingRole).toBool());
    // The entry with the id import_1 is not marked as waiting for sync, unlike local_1 above it.
    EXPECT_FALSE(h.tab.rowsModel()->index(2).data(LogbookRowsModel::syncPendingRole).toBool());
    EXPECT_FALSE(h.tab.rowsModel()->index(2).data(LogbookRowsModel::ifrRole).toBool());
}

// The one calendar date: a flight of 1 June is 6/1 under "June 2025", whatever the zone.
TEST(LogbookFlightsTabTest, GroupingAndCardsUseTheSameCalendarDateInEveryZone)
{
    for (const char* zone : {"Asia/Tokyo", "America/Los_Angeles", "UTC"}) {
        // Set anew in each pass and before the list is built, so grouping and formatting both run
        // under this zone.
        test::TimeZoneOverride tz(zone);
        // The dates lie on both sides of a month's end, so a shift of even one day would put both
        // flights in one month and leave 3 rows instead of 4.
        const LogbookListModel model = buildLogbookListModel({flightsTabEntry(QStringLiteral("a"), QDate(2025, 6, 1)),
                                                              flightsTabEntry(QStringLiteral("b"), QDate(2025, 5, 31))},
                                                             QString(), 2025);
        ASSERT_EQ(model.rows.size(), 4u) << zone;
        EXPECT_EQ(std::get<LogbookMonthHeader>(model.rows[0]).label, QStringLiteral("June 2025")) << zone;
        EXPECT_EQ(std::get<LogbookEntry>(model.rows[1]).dateFormatted(), QStringLiteral("6/1/2025")) << zone;
        // A header carries the number of flights and the hours of its own month.
        EXPECT_EQ(std::get<LogbookMonthHeader>(model.rows[2]), (LogbookMonthHeader{QStringLiteral("May 2025"), 1, 1.3})) << zone;
    }
}

// A card opens the entry; its map icon opens the track only.
TEST(LogbookFlightsTabTest, TheMapIconOpensTheTrackAndNotTheEditor)
{
    FlightsTabHarness h;
    auto entry = flightsTabEntry(QStringLiteral("s1"), QDate(2025, 3, 7));
    entry.hasTrack = true;
    h.tab.setEntries({entry}, false);
    int opened = 0;
    int tracks = 0;
    QObject::connect(&h.tab, &LogbookFlightsTab::entryActivated, [&](const LogbookEntry&) { ++opened; });
    QObject::connect(&h.tab, &LogbookFlightsTab::trackRequested, [&](const LogbookEntry&) { ++tracks; });
    // Row 0 is the month header, so the only card is row 1.
    const QRect card = h.tab.listView()->visualRect(h.tab.rowsModel()->index(1));
    // The rectangle is in viewport coordinates, so the click has to go to the viewport and not to
    // the list view.
    QTest::mouseClick(h.tab.listView()->viewport(), Qt::LeftButton, {}, LogbookEntryCardDelegate::trackIconRect(card).center());
    EXPECT_EQ(tracks, 1);
    EXPECT_EQ(opened, 0);
    QTest::qWait(10);
    // Well to the left of the card's centre and away from the icon, so this click counts as
    // opening the card and the track count stays at 1.
    QTest::mouseClick(h.tab.listView()->viewport(), Qt::LeftButton, {}, card.center() - QPoint(200, 0));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(tracks, 1);
}

TEST(LogbookFlightsTabTest, ALongListKeepsItsScrollBar)
{
    FlightsTabHarness h;
    // The 61 days run from 1 January to 2 March 2025, far more cards than the 700 pixel high tab
    // can show at once.
    h.tab.setEntries(flightsTabMany(61), false);
    EXPECT_EQ(h.tab.listView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

} // namespace
} // namespace qm
