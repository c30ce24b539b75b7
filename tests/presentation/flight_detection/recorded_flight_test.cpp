// Recorded tracks end to end: NMEA sentences through QNmeaPositionInfoSource behind the
// LocationService, the location holder, the session's flight detection, the device store and the
// fake backend; and a recording process killed in flight, recovered by the next holder.
#include "presentation/flight_detection/flight_detection_rig.h"

#include "support/nmea_feed.h"

#include <QCoreApplication>
#include <QNmeaPositionInfoSource>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace qm {
namespace {

const QDateTime kRecordedStart = QDateTime(QDate(2024, 5, 1), QTime(14, 0), Qt::UTC);
const LatLng kRecordedPaloAlto{37.4611, -122.1150};
const LatLng kRecordedSanCarlos{37.5119, -122.2494};
// The ramp at San Carlos: the roll-out and taxi in move on (the location service drops a fix
// that repeats the last one apart from its time).
const LatLng kRecordedRamp{37.5140, -122.2470};

// One leg of a recorded drive or flight: `seconds` fixes, one a second, from `from` to `to`.
struct RecordedLeg {
    LatLng from;
    LatLng to;
    double knots;
    int seconds;
    bool gpsLost = false; // no sentences at all for the leg
};

class RecordedFlightTest : public test::FlightDetectionRig {
protected:
    RecordedFlightTest()
    {
        // The rig's hand-fed location stack is replaced by the NMEA one.
        m_location->close();
        m_location.reset();
        m_locationService.reset();
        m_locationService = std::make_unique<LocationService>(m_clock, [this](QObject* parent) {
            auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode, parent);
            m_feed = new test::NmeaFeed(source);
            source->setDevice(m_feed);
            return source;
        });
        m_location = std::make_unique<LocationBloc>(*m_locationService, m_clock);
        useLiveBackend();
    }

    void startTracking()
    {
        m_location->add(StartLocationTracking{});
        // The permission probe of a source with nothing to say yet ends on the clock.
        m_clock.advance(LocationService::kPermissionProbeTimeoutMs + 1'500);
        ASSERT_TRUE(test::waitUntil([&] { return m_locationService->isRunning(); }));
        start();
    }

    // Feeds the legs one sentence at a time, going on from the last recording's time.
    void play(const std::vector<RecordedLeg>& legs)
    {
        QDateTime& t = m_time;
        for (const RecordedLeg& leg : legs) {
            for (int s = 0; s < leg.seconds; ++s) {
                t = t.addSecs(1);
                if (leg.gpsLost) {
                    continue;
                }
                const double f = double(s) / std::max(1, leg.seconds - 1);
                m_feed->feed(test::NmeaFeed::rmc(t, leg.from.latitude + (leg.to.latitude - leg.from.latitude) * f,
                                                 leg.from.longitude + (leg.to.longitude - leg.from.longitude) * f, leg.knots));
                QCoreApplication::processEvents();
            }
        }
        // The reader hands a fix over when the next one begins.
        t = t.addSecs(1);
        m_feed->feed(test::NmeaFeed::rmc(t, legs.back().to.latitude + 0.0001, legs.back().to.longitude, 0.0));
        QCoreApplication::processEvents();
    }

    test::NmeaFeed* m_feed = nullptr;
    QDateTime m_time = kRecordedStart;
};

TEST_F(RecordedFlightTest, RecordedDrivesAndFlightsGiveTheFlightsThatHappened)
{
    const LatLng mid{37.49, -122.19};
    struct Case {
        const char* name;
        std::vector<RecordedLeg> legs;
        int flights;
    };
    const Case cases[] = {
        {"take-off and landing",
         {{kRecordedPaloAlto, kRecordedPaloAlto, 5, 20}, {kRecordedPaloAlto, kRecordedSanCarlos, 95, 600},
          {kRecordedSanCarlos, kRecordedRamp, 12, 90}},
         1},
        {"touch-and-go",
         {{kRecordedPaloAlto, kRecordedPaloAlto, 5, 20}, {kRecordedPaloAlto, mid, 95, 300}, {mid, mid, 25, 20},
          {mid, kRecordedSanCarlos, 95, 300}, {kRecordedSanCarlos, kRecordedRamp, 12, 90}},
         1},
        {"GPS lost ten minutes in flight",
         {{kRecordedPaloAlto, kRecordedPaloAlto, 5, 20}, {kRecordedPaloAlto, mid, 95, 300}, {mid, mid, 95, 600, true},
          {mid, kRecordedSanCarlos, 95, 300}, {kRecordedSanCarlos, kRecordedRamp, 12, 90}},
         1},
        {"taxi only", {{kRecordedPaloAlto, {37.4640, -122.1180}, 22, 400}, {kRecordedPaloAlto, kRecordedPaloAlto, 0, 30}}, 0},
    };
    startTracking();
    std::size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        play(c.legs);
        if (c.flights == 0) {
            m_server.waitUntilQuiet();
            EXPECT_EQ(bloc().state().pendingFlights.size(), before);
            EXPECT_FALSE(recoveryFilesExist());
            continue;
        }
        ASSERT_TRUE(test::waitUntil([&] { return bloc().state().pendingFlights.size() == before + 1; }));
        m_server.waitUntilQuiet();
        const PendingFlight& flight = bloc().state().pendingFlights.front();
        EXPECT_EQ(flight.routeString(), QStringLiteral("KPAO → KSQL"));
        const std::optional<QString> track = m_store->getTrack(flight.id);
        ASSERT_TRUE(track.has_value());
        EXPECT_GT(track->count(QStringLiteral("],[")), 100);
        EXPECT_FALSE(recoveryFilesExist());
        EXPECT_EQ(bloc().state().flightState, FlightDetectorState::onGround);
        before = bloc().state().pendingFlights.size();
    }
    EXPECT_EQ(m_backend.count(QStringLiteral("pendingFlights:create")), 3);
}

// Runs only as the child of the test below: records a flight into QM_RECOVERY_DIR, says so, and
// waits to be killed.
TEST(FlightRecoveryChild, DISABLED_RecordsUntilKilled)
{
    const QString dir = qEnvironmentVariable("QM_RECOVERY_DIR");
    ASSERT_FALSE(dir.isEmpty());
    DatabaseHelper helper(dir);
    AirportLocalDataSourceImpl airports(helper);
    ManualClock clock;
    test::FakeErrorReporter errors;
    FlightDetectorService detector(airports, dir, clock, errors);
    const qint64 t0 = kRecordedStart.toMSecsSinceEpoch();
    for (int s = 0; s <= 400; ++s) {
        const double f = s / 400.0;
        detector.processPosition(DetectorPosition{{kRecordedPaloAlto.latitude + 0.03 * f, kRecordedPaloAlto.longitude - 0.08 * f}, 95.0,
                                                  1500.0, QDateTime::fromMSecsSinceEpoch(t0 + s * 1000LL, Qt::UTC)});
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(detector.state(), FlightDetectorState::inFlight);
    std::fputs("RECORDING\n", stdout);
    std::fflush(stdout);
    for (;;) {
        QThread::msleep(100);
    }
}

class KilledFlightTest : public test::FlightDetectionRig {
protected:
    KilledFlightTest() { useLiveBackend(); }
};

TEST_F(KilledFlightTest, AFlightKilledInTheAirIsRecoveredListedAndPushed)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QM_RECOVERY_DIR"), m_data.path());
    child.setProcessEnvironment(env);
    test::buildDetectionAirports(m_data.path());
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=FlightRecoveryChild.DISABLED_RecordsUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(30'000));
    QByteArray out;
    while (!out.contains("RECORDING") && child.waitForReadyRead(120'000)) {
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("RECORDING")) << out.toStdString();
    child.kill(); // SIGKILL: nothing of the child's own runs after this
    ASSERT_TRUE(child.waitForFinished(30'000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(recoveryFilesExist());

    start();
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().pendingFlights.size() == 1; }));
    m_server.waitUntilQuiet();
    const PendingFlight flight = bloc().state().pendingFlights.front();
    EXPECT_EQ(flight.departureAirportId, QStringLiteral("KPAO"));
    EXPECT_EQ(flight.totalFlightTimeMinutes(), 6); // 30 s roll, then 370 s of points
    EXPECT_FALSE(recoveryFilesExist());
    ASSERT_GE(m_backend.count(QStringLiteral("pendingFlights:create")), 1);
    const QJsonObject pushed = m_backend.callsTo(QStringLiteral("pendingFlights:create")).front();
    EXPECT_EQ(pushed.value(QStringLiteral("clientId")).toString(), flight.id);
    EXPECT_TRUE(pushed.value(QStringLiteral("trackJson")).toString().startsWith(QStringLiteral("[[37.4611,-122.115,1500.0,")));
    EXPECT_TRUE(m_store->getUnsyncedFlights().empty());
}

} // namespace
} // namespace qm
