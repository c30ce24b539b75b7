/*
 * Sends events to the logbook bloc and checks the states it publishes for saves, loads, polls and
 * imports. Results arrive through the event loop, so the tests add an event and then wait for a
 * state that only the finished work can produce. The rig supplies the services, the cache and a
 * manual clock, which the tests advance to make a poll due.
 */
#include "presentation/logbook/logbook_bloc.h"

#include "data/logbook/logbook_test_rig.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace qm {
namespace {

class LogbookBlocTest : public test::LogbookTestRig {
protected:
    ~LogbookBlocTest() override
    {
        // This body runs before the members and the rig are destroyed, so the bloc closes while
        // its services and clock still exist. It is null if a test never called bloc().
        if (m_bloc) {
            m_bloc->close();
        }
    }

    LogbookBloc& bloc()
    {
        // Built on first use, so a test can go offline or fill the cache before the bloc exists.
        if (!m_bloc) {
            m_bloc = std::make_unique<LogbookBloc>(services(), m_clock);
        }
        return *m_bloc;
    }
    // An error counts as settled too, so a failed load ends the wait at once and the checks after
    // it show the cause.
    bool settled() { return bloc().state().status == LogbookStatus::loaded || bloc().state().status == LogbookStatus::error; }

    std::unique_ptr<LogbookBloc> m_bloc;
};

TEST_F(LogbookBlocTest, ACreateEndsLoadedWithTheEntryAndNoError)
{
    goOffline();
    bloc().add(UpdateLogbookEntry{QStringLiteral("missing"), fields()});
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().status == LogbookStatus::error; }));
    EXPECT_EQ(bloc().state().errorMessage, QStringLiteral("Logbook entry missing not found locally"));
    // A failed save raises the serial as well, so it counts finished saves and not successful
    // ones.
    EXPECT_EQ(bloc().state().saveSerial, 1u);

    bloc().add(CreateLogbookEntry{fields()});
    // The status is still error from the update, so settled() is true from the start; the entry
    // count is what does the waiting.
    ASSERT_TRUE(test::waitUntil([&] { return settled() && bloc().state().entries.size() == 1; }));
    EXPECT_EQ(bloc().state().status, LogbookStatus::loaded);
    EXPECT_EQ(bloc().state().errorMessage, std::nullopt);
    EXPECT_EQ(bloc().state().saveSerial, 2u);
    EXPECT_EQ(bloc().state().currencyDashboard.totals.totalFlights, 1);
}

// The poll re-reads the cache every 3 s; an unchanged list publishes nothing, a change arrives.
TEST_F(LogbookBlocTest, AnEqualPollPublishesNothing)
{
    goOffline();
    run(m_cache->cacheLogbookEntries({serverEntry(QStringLiteral("s1"), QDate(2025, 1, 2))}));
    bloc().add(LoadLogbookEntries{});
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    // Attached after the load has settled, so it counts only what the polls publish.
    QSignalSpy spy(&bloc(), &BlocBase::stateChanged);
    m_clock.advance(3000);
    // Advancing the clock only makes the poll due; the event loop has to run for the cache read to
    // finish.
    QTest::qWait(50);
    m_clock.advance(3000);
    QTest::qWait(50);
    EXPECT_EQ(spy.count(), 0);

    run(m_cache->cacheLogbookEntries({serverEntry(QStringLiteral("s1"), QDate(2025, 1, 2)), serverEntry(QStringLiteral("s2"), QDate(2025, 1, 3))}));
    m_clock.advance(3000);
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().entries.size() == 2; }));
    EXPECT_EQ(bloc().state().currencyDashboard.totals.totalFlights, 2);

    // Closed: the poll stops.
    bloc().close();
    run(m_cache->cacheLogbookEntries({}));
    m_clock.advance(3000);
    QTest::qWait(50);
    EXPECT_EQ(bloc().state().entries.size(), 2u);
}

TEST_F(LogbookBlocTest, AnImportReportsItsCountsAndTheNextStartsByClearingThem)
{
    goOffline();
    bloc().add(LoadLogbookEntries{});
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    std::vector<ImportedFlight> flights;
    for (int i = 0; i < 7; ++i) {
        flights.push_back(importedFlight(QDate(2024, 1, 1).addDays(i)));
    }
    // The first three flights again: of ten, 7 are new and 3 are duplicates, which gives the
    // outcome {3, 7}.
    for (int i = 0; i < 3; ++i) {
        flights.push_back(importedFlight(QDate(2024, 1, 1).addDays(i)));
    }
    bloc().add(ImportFlights{flights});
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().lastImportResult.has_value(); }));
    EXPECT_EQ(bloc().state().lastImportResult, (LogbookImportOutcome{3, 7}));
    EXPECT_EQ(bloc().state().status, LogbookStatus::loaded);
    EXPECT_EQ(bloc().state().entries.size(), 7u);

    bool clearedFirst = false;
    // The cleared state is short-lived and a wait could miss it, so every published state is
    // looked at as it comes.
    QObject::connect(&bloc(), &BlocBase::stateChanged, &bloc(), [&] {
        if (bloc().state().status == LogbookStatus::saving && !bloc().state().lastImportResult) {
            clearedFirst = true;
        }
    });
    bloc().add(ImportFlights{{importedFlight(QDate(2023, 5, 5))}});
    // Compares the value, because has_value() could still be true from the first import.
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().lastImportResult == LogbookImportOutcome{0, 1}; }));
    EXPECT_TRUE(clearedFirst);
}

} // namespace
} // namespace qm
