/*
 * Follows a flight through the detector bloc, from position fixes, user events or recovery files
 * to the device store, the sync queue and the backend. The tests set up stored flights and backend
 * answers before detection starts, because starting already pushes unsynced flights and asks for
 * the list. Results that depend on the backend or the store are awaited with waitUntil or a quiet
 * server, while changes of the bloc's state are often checked straight after add(), which requires
 * the bloc to apply them within that call.
 */
#include "presentation/flight_detection/flight_detection_rig.h"

#include "data/flight_detection/in_flight_session_store.h"
#include "support/log_capture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <utility>

namespace qm {
namespace {

using test::FakeConvexBackend;
using Answer = FakeConvexBackend::Answer;

const qint64 kDetectT0 = 1'714'572'000'000; // 2024-05-01 14:00 UTC

// The offsets and the duration belong together: departure 60 minutes and landing 10 minutes before
// createdMs give the 50 minutes below. For kDetectT0 that is 13:00 to 13:50 UTC, created at 14:00.
PendingFlight storedFlight(const QString& id, qint64 createdMs, PendingFlightStatus status = PendingFlightStatus::pending)
{
    PendingFlight f;
    f.id = id;
    f.departureTime = QDateTime::fromMSecsSinceEpoch(createdMs - 3'600'000).toLocalTime();
    f.landingTime = QDateTime::fromMSecsSinceEpoch(createdMs - 600'000).toLocalTime();
    f.departureAirportId = QStringLiteral("KPAO");
    f.destinationAirportId = QStringLiteral("KSQL");
    f.totalFlightTimeMs = 50 * 60'000;
    f.status = status;
    f.createdAt = QDateTime::fromMSecsSinceEpoch(createdMs).toLocalTime();
    return f;
}

// Uses the repository's own arguments for a create, so a scripted list has the same shape as a
// pushed flight.
QJsonObject backendFlight(const QString& id, qint64 createdMs)
{
    return PendingFlightRepository::createArgs(storedFlight(id, createdMs), std::nullopt);
}

// Keeps the order and any duplicates, so comparing the result checks the sorting of a list as well
// as its members.
QStringList detectorIdsOf(const std::vector<PendingFlight>& flights)
{
    QStringList ids;
    for (const PendingFlight& f : flights) {
        ids.append(f.id);
    }
    return ids;
}

class FlightDetectorBlocTest : public test::FlightDetectionRig {};

TEST_F(FlightDetectorBlocTest, AFlightFinishedOfflineIsStoredQueuedWithItsTrackAndMarkedSynced)
{
    // Set before the flight begins, so the push that follows the landing fails and the flight has
    // to go through the queue.
    m_backend.script(QStringLiteral("pendingFlights:create"), {Answer::failure(QStringLiteral("backend down"))});
    start();
    flyPaloAltoToSanCarlos(kDetectT0, 12, 5);
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().pendingFlights.size() == 1; }));
    m_server.waitUntilQuiet();

    // A copy, since the bloc may replace the list in its state while the checks below run.
    const PendingFlight flight = bloc().state().pendingFlights.front();
    EXPECT_EQ(flight.routeString(), QStringLiteral("KPAO → KSQL"));
    EXPECT_EQ(flight.departureAirportName, QStringLiteral("Palo Alto"));
    // Stored on the device, its track with it, and synced once the queue took it.
    ASSERT_TRUE(m_store->getFlightById(flight.id).has_value());
    ASSERT_TRUE(m_store->getTrack(flight.id).has_value());
    EXPECT_TRUE(m_store->getUnsyncedFlights().empty());
    const std::vector<SyncOperation> queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].entityType, QStringLiteral("pending_flight"));
    EXPECT_EQ(queued[0].entityId, flight.id);
    // A missing payload becomes an empty object, so the checks below fail with a message instead
    // of reading an empty optional.
    const QJsonObject data = QJsonDocument::fromJson(queued[0].dataJson.value_or(QString()).toUtf8()).object();
    EXPECT_EQ(data.value(QStringLiteral("clientId")).toString(), flight.id);
    EXPECT_EQ(data.value(QStringLiteral("trackJson")).toString(), *m_store->getTrack(flight.id));
    // The recovery files depend on the device store, not on the backend: the flight is stored, so
    // they go although the push failed.
    EXPECT_FALSE(recoveryFilesExist());
}

TEST_F(FlightDetectorBlocTest, TheListMergesBackendFlightsWithUnsyncedDeviceFlightsOnly)
{
    m_backend.script(QStringLiteral("pendingFlights:list"),
                     {Answer::success(QJsonArray{backendFlight(QStringLiteral("b1"), kDetectT0 + 1000),
                                                 backendFlight(QStringLiteral("b2"), kDetectT0 + 3000),
                                                 backendFlight(QStringLiteral("b3"), kDetectT0 + 5000)})});
    // The push of the unsynced one at start waits, so it stays unsynced meanwhile.
    m_backend.hold(QStringLiteral("pendingFlights:create"));
    m_store->insertFlight(storedFlight(QStringLiteral("device_unsynced"), kDetectT0 + 4000));
    // Created last of all, this flight would head the list if it were merged in. It is marked
    // synced and the backend does not list it, so it must stay out.
    m_store->insertFlight(storedFlight(QStringLiteral("device_synced"), kDetectT0 + 6000));
    m_store->markSynced(QStringLiteral("device_synced"));
    bloc().add(StartDetection{});
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().pendingFlights.size() == 4; }));
    // Newest first by creation time: b3 at +5 s, the device's flight at +4 s, b2 at +3 s, b1 at +1
    // s.
    EXPECT_EQ(detectorIdsOf(bloc().state().pendingFlights), (QStringList{"b3", "device_unsynced", "b2", "b1"}));

    // An empty live answer leaves only the device's unsynced pending flights.
    bloc().add(ConvexPendingFlightsUpdated{});
    EXPECT_EQ(detectorIdsOf(bloc().state().pendingFlights), (QStringList{"device_unsynced"}));
    // Holding ends before the waiting call is released, so a create sent after that is answered at
    // once. Only then can the flight become synced.
    m_backend.hold(QStringLiteral("pendingFlights:create"), false);
    m_server.releaseHeld();
    ASSERT_TRUE(test::waitUntil([&] { return m_store->getUnsyncedFlights().empty(); }));
}

TEST_F(FlightDetectorBlocTest, AcceptThenDismissOfflineLeavesOneQueuedStatusAndTheStoreFollows)
{
    m_backend.script(QStringLiteral("pendingFlights:updateStatus"), {Answer::failure(QStringLiteral("offline"))});
    m_store->insertFlight(storedFlight(QStringLiteral("f1"), kDetectT0));
    start();
    bloc().add(AcceptPendingFlight{QStringLiteral("f1")});
    // Waiting for the store here makes sure the acceptance was written before the dismissal is
    // sent, so the test covers two separate changes.
    ASSERT_TRUE(test::waitUntil([&] { return m_store->getFlightById(QStringLiteral("f1"))->status == PendingFlightStatus::accepted; }));
    bloc().add(DismissPendingFlight{QStringLiteral("f1")});
    ASSERT_TRUE(test::waitUntil([&] { return m_store->getFlightById(QStringLiteral("f1"))->status == PendingFlightStatus::dismissed; }));
    m_server.waitUntilQuiet();
    std::vector<SyncOperation> statuses;
    // The queue can also hold other kinds of operation, such as the create of f1, so only status
    // changes are counted.
    for (const SyncOperation& op : queue()) {
        if (op.entityType == QStringLiteral("pending_flight_status")) {
            statuses.push_back(op);
        }
    }
    // The later choice takes the place of the earlier one: accepted, then dismissed, leaves a
    // single entry that says dismissed. Two entries could be sent in the wrong order.
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(QJsonDocument::fromJson(statuses[0].dataJson->toUtf8()).object().value(QStringLiteral("status")).toString(),
              QStringLiteral("dismissed"));
    EXPECT_TRUE(bloc().state().pendingFlights.empty());
}

TEST_F(FlightDetectorBlocTest, AnUndoAfterAFailedDismissKeepsTheFlightOnTheBackendAndInTheList)
{
    useLiveBackend();
    m_store->insertFlight(storedFlight(QStringLiteral("f1"), kDetectT0));
    start();
    // The push at start must have arrived, because the handler below uses operator[], which would
    // otherwise add a flight holding nothing but a status.
    ASSERT_TRUE(m_backendFlights.contains(QStringLiteral("f1")));
    // The dismissal does not get through; the backend takes every change after it.
    m_backend.handle(QStringLiteral("pendingFlights:updateStatus"), [this, first = true](const QJsonObject& args) mutable {
        // Gives true on the first call and false from then on. The flag lives in the lambda's own
        // copy, hence mutable.
        if (std::exchange(first, false)) {
            return Answer::failure(QStringLiteral("offline"));
        }
        m_backendFlights[args.value(QStringLiteral("clientId")).toString()].insert(QStringLiteral("status"), args.value(QStringLiteral("status")));
        return Answer::success();
    });
    bloc().add(DismissPendingFlight{QStringLiteral("f1")});
    EXPECT_TRUE(bloc().state().pendingFlights.empty());
    // Sent without waiting for the dismissal's answer, so the undo has to cope with a change whose
    // outcome is still open.
    bloc().add(RestorePendingFlight{QStringLiteral("f1")});
    EXPECT_EQ(detectorIdsOf(bloc().state().pendingFlights), (QStringList{"f1"}));
    m_server.waitUntilQuiet();
    // Sends whatever the failed dismissal left in the queue. A stale dismissed entry would now
    // overwrite the undo on the backend, and the checks below would show it.
    syncAndWait();
    m_server.waitUntilQuiet();
    EXPECT_EQ(m_backendFlights.value(QStringLiteral("f1")).value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(m_store->getFlightById(QStringLiteral("f1"))->status, PendingFlightStatus::pending);
    EXPECT_EQ(detectorIdsOf(bloc().state().pendingFlights), (QStringList{"f1"}));
    EXPECT_TRUE(queue().empty());
}

TEST_F(FlightDetectorBlocTest, ChangesOfOneFlightReachTheBackendInTheOrderThePilotMadeThem)
{
    useLiveBackend();
    m_store->insertFlight(storedFlight(QStringLiteral("f1"), kDetectT0));
    start();
    // With the first call held, the next three choices pile up behind it. Of dismissed, pending,
    // dismissed, pending only the first and the last are sent; the two in between cancel out.
    m_backend.hold(QStringLiteral("pendingFlights:updateStatus"));
    bloc().add(DismissPendingFlight{QStringLiteral("f1")});
    bloc().add(RestorePendingFlight{QStringLiteral("f1")});
    bloc().add(DismissPendingFlight{QStringLiteral("f1")});
    bloc().add(RestorePendingFlight{QStringLiteral("f1")});
    m_backend.hold(QStringLiteral("pendingFlights:updateStatus"), false);
    m_server.releaseHeld();
    m_server.waitUntilQuiet();
    QStringList sent;
    for (const QJsonObject& args : m_backend.callsTo(QStringLiteral("pendingFlights:updateStatus"))) {
        sent.append(args.value(QStringLiteral("status")).toString());
    }
    // One at a time: the first, then the latest choice; never a stale one last.
    EXPECT_EQ(sent, (QStringList{"dismissed", "pending"}));
    EXPECT_EQ(m_backendFlights.value(QStringLiteral("f1")).value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(detectorIdsOf(bloc().state().pendingFlights), (QStringList{"f1"}));
}

TEST_F(FlightDetectorBlocTest, ManualStartWithoutAPositionSaysSoAndStaysOnTheGround)
{
    start();
    bloc().add(StartManualFlight{});
    EXPECT_EQ(bloc().state().errorMessage, QStringLiteral("No GPS position yet — cannot start the flight"));
    EXPECT_EQ(bloc().state().flightState, FlightDetectorState::onGround);
    // A refused start must leave no files, or the next start would try to recover a flight that
    // never began.
    EXPECT_FALSE(recoveryFilesExist());

    // A tracked fix without a speed is a known position only: the manual flight can start.
    DevicePosition still;
    still.latitude = 37.4611;
    still.longitude = -122.1150;
    still.timestamp = QDateTime::fromMSecsSinceEpoch(kDetectT0, Qt::UTC);
    m_location->add(LocationUpdated{still});
    EXPECT_EQ(bloc().state().flightState, FlightDetectorState::onGround);
    bloc().add(StartManualFlight{});
    EXPECT_EQ(bloc().state().flightState, FlightDetectorState::inFlight);
    // The departure time of a manual flight comes from the clock, not from the timestamp of the
    // last fix.
    EXPECT_EQ(bloc().state().currentFlightDepartureTime, m_clock.now());
    EXPECT_TRUE(recoveryFilesExist());
    bloc().add(StopDetection{});
    // Stopping detection removes the files of the flight under way, so a later start has nothing
    // to recover.
    EXPECT_FALSE(recoveryFilesExist());
    EXPECT_FALSE(bloc().state().isDetecting);
}

TEST_F(FlightDetectorBlocTest, ManualModeIsKeptInThePreferences)
{
    start();
    EXPECT_FALSE(bloc().state().isManualMode);
    bloc().add(SetDetectionMode{true});
    EXPECT_TRUE(bloc().state().isManualMode);
    // The mode has to reach the detector itself, not just the state that is shown.
    EXPECT_TRUE(bloc().detector().manualMode());
    EXPECT_EQ(m_preferences->getBool(QStringLiteral("manual_flight_detection")), true);
}

// Recovery files of a flight whose first recovery could not be stored: the next start recovers it
// again under the same id, and the store then holds it once.
TEST_F(FlightDetectorBlocTest, AFlightRecoveredTwiceIsStoredOnceAndItsFilesGoOnlyOnceStored)
{
    InFlightSessionStore files(m_data.path());
    files.begin(QStringLiteral("flight-7"), QDateTime::fromMSecsSinceEpoch(kDetectT0, Qt::UTC), QStringLiteral("gpsAutoDetect"), 37.4611,
                -122.1150);
    // 61 points, 10 s apart, make a flight of 600 s. The last one, at 37.5091, -122.2470, lies
    // close to San Carlos.
    for (int i = 0; i <= 60; ++i) {
        files.appendTrackPoint({37.4611 + i * 0.0008, -122.1150 - i * 0.0022, 1500.0, double(kDetectT0 + i * 10'000)});
    }
    // The first start's store is broken: the flight is not stored and its files stay.
    QFile::remove(m_store->path());
    // The file has to be removed first, as a folder cannot be made where a file of that name
    // exists.
    QDir().mkpath(m_store->path()); // a folder where the database file should be
    start();
    m_server.waitUntilQuiet();
    EXPECT_TRUE(recoveryFilesExist());
    ASSERT_FALSE(m_errors.reports.isEmpty());
    EXPECT_TRUE(m_errors.reports.front().startsWith(QStringLiteral("FlightDetectorBloc: failed to save detected flight flight-7")));
    // The bloc was built on the old store, so it is closed and destroyed before m_store is
    // replaced.
    m_bloc->close();
    m_bloc.reset();

    // Next start, store mended.
    QDir(m_store->path()).removeRecursively();
    m_store = std::make_unique<PendingFlightLocalDataSource>(m_data.path(), m_clock);
    start();
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().pendingFlights.size() == 1; }));
    EXPECT_EQ(bloc().state().pendingFlights.front().id, QStringLiteral("flight-7"));
    EXPECT_EQ(m_store->getPendingFlights().size(), 1u);
    EXPECT_FALSE(recoveryFilesExist());
    // The number of pushes is left open, but each must carry the same client id, by which a
    // backend can tell a repeat from a new flight.
    EXPECT_GE(m_backend.count(QStringLiteral("pendingFlights:create")), 1);
    for (const QJsonObject& args : m_backend.callsTo(QStringLiteral("pendingFlights:create"))) {
        EXPECT_EQ(args.value(QStringLiteral("clientId")).toString(), QStringLiteral("flight-7"));
    }
}

TEST_F(FlightDetectorBlocTest, CrashReportsCarryNoPositionTrackOrAirportName)
{
    // Whatever a handler throws, what leaves carries the type only.
    FlightDetectorService& detector = bloc().detector();
    // Takes the place of the bloc's own handler, so the finished flight never reaches the store.
    // The message mixes an airport name, coordinates and a piece of track, all of which must stay
    // out of the report.
    detector.setOnFlightDetected([](const PendingFlight&, const std::vector<RecordedPoint>&) {
        throw std::runtime_error("Palo Alto 37.4611,-122.1150 [[37.46,-122.11,0.0,1.0]]");
    });
    detector.startManualFlight(DetectorPosition{{37.4611, -122.1150}, 0.0, 100.0, QDateTime::fromMSecsSinceEpoch(kDetectT0, Qt::UTC)});
    detector.endManualFlight(DetectorPosition{{37.5119, -122.2494}, 0.0, 0.0, QDateTime::fromMSecsSinceEpoch(kDetectT0 + 600'000, Qt::UTC)});
    ASSERT_TRUE(test::waitUntil([&] { return !m_errors.reports.isEmpty(); }));
    const QString report = m_errors.reports.join(QLatin1Char('\n'));
    EXPECT_TRUE(report.contains(QStringLiteral("onFlightDetected handler threw")));
    // San Carlos and KPAO are not in the thrown text; they could only come from the flight itself.
    // The shortened coordinates also match longer or rounded forms.
    for (const char* secret : {"Palo Alto", "37.46", "122.11", "San Carlos", "KPAO"}) {
        EXPECT_FALSE(report.contains(QLatin1String(secret))) << secret;
    }
    // The flight was not stored: its files wait for the next start.
    EXPECT_TRUE(recoveryFilesExist());
}

} // namespace
} // namespace qm
