/*
 * Wires logbook repositories to the sync fixture's services and supplies ready-made flights in
 * three shapes: a backend document, an imported flight and a set of entry fields. The factory
 * waits for the boot sweep, so a test can act on the repository straight away and then inspect the
 * logbook operations left in the sync queue. Construction clears a refresh mark that repositories
 * share, so it has to come before the first repository is made.
 */
#pragma once

#include "data/logbook/logbook_repository_impl.h"
#include "data/sync/sync_test_fixture.h"
#include "domain/logbook/flight_date.h"

#include <QJsonArray>

#include <memory>

namespace qm::test {

// Logbook repositories over a real "user_data.db" and a fake backend on 127.0.0.1, online
// unless a test goes offline, on a manual clock.
class LogbookTestRig : public SyncTestFixture {
protected:
    // The mark is reset through a static call, so it belongs to no single repository; left set, it
    // would carry over into the next test of the same process.
    LogbookTestRig() { LogbookRepositoryImpl::resetRefreshedThisSession(); }

    LogbookServices services() { return LogbookServices{*m_convex, *m_cache, *m_connectivity, *m_sync}; }

    // A repository whose boot sweep has ended.
    std::unique_ptr<LogbookRepositoryImpl> makeRepository()
    {
        auto repository = std::make_unique<LogbookRepositoryImpl>(services(), m_clock);
        // EXPECT is used because ASSERT can't leave a function that returns a value: on a timeout
        // the failure is recorded and the repository is still returned.
        EXPECT_TRUE(waitUntil([&] { return repository->bootSweepFinished(); }));
        return repository;
    }

    void goOffline()
    {
        // The interfaces have to be emptied before the check, since the check is what makes the
        // connectivity service notice the change.
        m_monitor->interfaces = {};
        run(m_connectivity->checkConnectivity());
        ASSERT_FALSE(m_connectivity->isConnected());
    }

    // A backend document of a synced entry.
    static QJsonObject serverEntry(const QString& id, QDate date, const QString& tail = QStringLiteral("N123AB"),
                                   const QString& from = QStringLiteral("KPAO"), const QString& to = QStringLiteral("KSQL"),
                                   double hours = 1.5)
    {
        return QJsonObject{{QStringLiteral("_id"), id},
                           {QStringLiteral("date"), FlightDate::toEpochMs(date)},
                           {QStringLiteral("aircraftTailNumber"), tail},
                           {QStringLiteral("aircraftType"), QStringLiteral("C172")},
                           {QStringLiteral("departure"), from},
                           {QStringLiteral("destination"), to},
                           {QStringLiteral("totalTime"), hours},
                           {QStringLiteral("landingsDay"), 1},
                           {QStringLiteral("flightRules"), QStringLiteral("vfr")},
                           {QStringLiteral("createdAt"), qint64(1'700'000'000'000)},
                           {QStringLiteral("updatedAt"), qint64(1'700'000'000'000)}};
    }

    // The defaults match those of serverEntry (N123AB, C172, KPAO to KSQL, 1.5 hours), so with the
    // same date both describe one flight.
    static ImportedFlight importedFlight(QDate date, const QString& tail = QStringLiteral("N123AB"), double hours = 1.5)
    {
        ImportedFlight flight;
        flight.date = date;
        flight.aircraftTailNumber = tail;
        flight.aircraftType = QStringLiteral("C172");
        flight.departure = QStringLiteral("KPAO");
        flight.destination = QStringLiteral("KSQL");
        flight.totalTime = hours;
        return flight;
    }

    // Tail, route and hours differ from the defaults of the two builders above, so this entry is
    // not mistaken for theirs.
    static LogbookEntryFields fields(const QString& from = QStringLiteral("KSFO"), double hours = 1.3)
    {
        LogbookEntryFields f;
        f.date = QDate(2025, 3, 7);
        f.aircraftTailNumber = QStringLiteral("N12345");
        f.aircraftType = QStringLiteral("C172");
        f.departure = from;
        f.destination = QStringLiteral("KLAX");
        f.totalTime = hours;
        f.landingsDay = 2;
        return f;
    }

    std::vector<SyncOperation> logbookQueue()
    {
        std::vector<SyncOperation> ops;
        for (SyncOperation& op : queue()) {
            if (op.entityType == QStringLiteral("logbook")) {
                ops.push_back(std::move(op));
            }
        }
        return ops;
    }
};

} // namespace qm::test
