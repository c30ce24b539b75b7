/*
 * Tests of a database store for pending flights and their tracks, run against a real file in a
 * temporary folder. Flights go in through insertFlight() and come back through the getters, while
 * direct SQL on the same database shows the stored text or plants values that the enums cannot
 * express. The clock is set by hand, so a flight's age at cleanup is exact. One test puts an old
 * file in place before the store first touches it and checks the upgrade.
 */
#include "data/flight_detection/pending_flight_local_data_source.h"

#include "core/database/database.h"
#include "core/utils/clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

const qint64 kStoreNow = 1'714'572'000'000;

// Departure is 3,599,000 ms before landing, which equals the total of 59 min 59 s. One second
// short of an hour tells cutting to whole minutes (59) from rounding (60). Departure is in UTC and
// the other two times are local, so a test can see whether each kind survives storage.
PendingFlight localFlight(const QString& id, qint64 createdMs, PendingFlightStatus status = PendingFlightStatus::pending)
{
    PendingFlight f;
    f.id = id;
    f.departureTime = QDateTime::fromMSecsSinceEpoch(createdMs - 3'599'000, Qt::UTC);
    f.landingTime = QDateTime::fromMSecsSinceEpoch(createdMs).toLocalTime();
    f.departureAirportId = QStringLiteral("KPAO");
    f.totalFlightTimeMs = 59 * 60'000 + 59'000;
    f.status = status;
    f.createdAt = QDateTime::fromMSecsSinceEpoch(createdMs).toLocalTime();
    return f;
}

class PendingFlightLocalDataSourceTest : public ::testing::Test {
protected:
    test::TempDir m_dir;
    // Declared before m_store, which takes it in its constructor.
    ManualClock m_clock{kStoreNow};
    PendingFlightLocalDataSource m_store{m_dir.path(), m_clock};
};

TEST_F(PendingFlightLocalDataSourceTest, AFlightReadsBackAsStoredInWholeMinutes)
{
    const PendingFlight flight = localFlight(QStringLiteral("a"), kStoreNow);
    m_store.insertFlight(flight);
    const std::optional<PendingFlight> read = m_store.getFlightById(QStringLiteral("a"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->totalFlightTimeMinutes(), 59);
    EXPECT_EQ(read->flightTimeFormatted(), QStringLiteral("59m"));
    EXPECT_EQ(read->departureTime, flight.departureTime);
    EXPECT_EQ(read->departureTime.timeSpec(), Qt::UTC);
    EXPECT_EQ(read->createdAt.timeSpec(), Qt::LocalTime);
    // No track was inserted, which reads as no value and not as an empty text.
    EXPECT_FALSE(m_store.getTrack(QStringLiteral("a")).has_value());
    const Row row = *m_store.database().queryOne(QStringLiteral("SELECT departureTime FROM pending_flights"));
    // The Z suffix marks the stored text as UTC, which lets the time read back as UTC and not as
    // local time.
    EXPECT_TRUE(row.text(QStringLiteral("departureTime")).endsWith(QLatin1Char('Z')));

    // Replacing the row sets synced back to 0.
    m_store.markSynced(QStringLiteral("a"));
    EXPECT_TRUE(m_store.getUnsyncedFlights().empty());
    m_store.insertFlight(flight);
    EXPECT_EQ(m_store.getUnsyncedFlights().size(), 1u);
}

TEST_F(PendingFlightLocalDataSourceTest, UnknownEnumTextsReadAsTheFirstValue)
{
    m_store.insertFlight(localFlight(QStringLiteral("a"), kStoreNow));
    // A known source sits beside an unknown status, which shows that one unreadable field falls
    // back alone and does not reset the other.
    m_store.database().execute(QStringLiteral("UPDATE pending_flights SET source = 'flightPlanCompleted', status = 'archived'"));
    const PendingFlight read = *m_store.getFlightById(QStringLiteral("a"));
    EXPECT_EQ(read.source, PendingFlightSource::flightPlanCompleted);
    EXPECT_EQ(read.status, PendingFlightStatus::pending);
    m_store.database().execute(QStringLiteral("UPDATE pending_flights SET source = 'satellite'"));
    EXPECT_EQ(m_store.getFlightById(QStringLiteral("a"))->source, PendingFlightSource::gpsAutoDetect);
}

TEST_F(PendingFlightLocalDataSourceTest, AVersionOneFileGainsTracksAndSyncedZero)
{
    {
        // This relies on m_store not opening its file when constructed: had it made the table
        // already, CREATE TABLE would fail. The inner scope drops this connection before the store
        // opens the file.
        auto db = Database::open(m_store.path());
        db->executeScript(QStringLiteral(
            "CREATE TABLE pending_flights (id TEXT PRIMARY KEY, departureTime TEXT NOT NULL, landingTime TEXT NOT NULL, "
            "departureAirportId TEXT, departureAirportName TEXT, destinationAirportId TEXT, destinationAirportName TEXT, "
            "totalFlightTimeMinutes INTEGER NOT NULL, flightPlanId TEXT, aircraftId TEXT, source TEXT NOT NULL, status TEXT NOT NULL, "
            "createdAt TEXT NOT NULL);"
            "INSERT INTO pending_flights VALUES ('old', '2024-05-01T14:00:00.000Z', '2024-05-01T15:00:00.000Z', NULL, NULL, NULL, NULL, "
            "60, NULL, NULL, 'gpsAutoDetect', 'pending', '2024-05-01T15:00:00.000');"));
        // The stored version tells the store which upgrades are due. The first database() call
        // below takes the file from 1 to 3.
        db->setUserVersion(1);
    }
    EXPECT_EQ(m_store.database().userVersion(), 3);
    EXPECT_TRUE(m_store.database().tableExists(QStringLiteral("flight_tracks")));
    // The old row had no synced column, and after the upgrade it counts as not yet synced.
    ASSERT_EQ(m_store.getUnsyncedFlights().size(), 1u);
    EXPECT_EQ(m_store.getUnsyncedFlights().front().flightTimeFormatted(), QStringLiteral("1h00m"));
    m_store.insertTrack(QStringLiteral("old"), QStringLiteral("[[1.0,2.0,0.0,3.0]]"));
    EXPECT_EQ(m_store.getTrack(QStringLiteral("old")), QStringLiteral("[[1.0,2.0,0.0,3.0]]"));
}

TEST_F(PendingFlightLocalDataSourceTest, CleanupAtThirtyDaysKeepsPendingFlightsAndTheirTracks)
{
    const qint64 day = 24LL * 3600 * 1000;
    // Inside this test the name hides the Row that queryOne() returns in the first test.
    struct Row {
        const char* id;
        qint64 ageDays;
        PendingFlightStatus status;
        bool stays;
    };
    // Ages of 31 and 29 days lie on either side of the limit. Only accepted and dismissed flights
    // expire; a pending one stays even at 90 days.
    const Row rows[] = {
        {"pending_old", 90, PendingFlightStatus::pending, true},
        {"accepted_old", 31, PendingFlightStatus::accepted, false},
        {"dismissed_old", 31, PendingFlightStatus::dismissed, false},
        {"accepted_recent", 29, PendingFlightStatus::accepted, true},
    };
    for (const Row& r : rows) {
        // 90 days are 7,776,000,000 ms, more than 32 bits hold, so the product has to be computed
        // in qint64.
        m_store.insertFlight(localFlight(QString::fromLatin1(r.id), kStoreNow - r.ageDays * day, r.status));
        m_store.insertTrack(QString::fromLatin1(r.id), QStringLiteral("[[1.0,2.0]]"));
    }
    EXPECT_EQ(m_store.cleanupOldFlights(), 2);
    for (const Row& r : rows) {
        EXPECT_EQ(m_store.getFlightById(QString::fromLatin1(r.id)).has_value(), r.stays) << r.id;
        EXPECT_EQ(m_store.getTrack(QString::fromLatin1(r.id)).has_value(), r.stays) << r.id;
    }
    // accepted_recent is still stored but is not listed, as its status is not pending.
    EXPECT_EQ(m_store.getPendingFlights().size(), 1u);
}

} // namespace
} // namespace qm
