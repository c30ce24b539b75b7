#include "data/flight_detection/flight_detector_service.h"

#include "core/utils/clock.h"

#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/database_helper.h"
#include "support/detection_airports.h"
#include "support/fake_error_reporter.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>

namespace qm {
namespace {

const qint64 kServiceT0 = 1'714'572'000'000;
const LatLng kNearPaloAlto{37.4611, -122.1150};
const LatLng kNearSanCarlos{37.5119, -122.2494};
const LatLng kNowhere{37.4612, -122.1234}; // for the no-airport database

class FlightDetectorServiceTest : public ::testing::Test {
protected:
    FlightDetectorServiceTest()
    {
        test::buildDetectionAirports(m_aviation.path());
        m_helper = std::make_unique<DatabaseHelper>(m_aviation.path());
        m_airports = std::make_unique<AirportLocalDataSourceImpl>(*m_helper);
        m_detector = std::make_unique<FlightDetectorService>(*m_airports, m_data.path(), m_clock, m_errors);
        m_detector->setOnFlightDetected([this](const PendingFlight& f, const std::vector<RecordedPoint>& points) {
            m_flights.push_back(f);
            m_points.push_back(points);
            m_detector->flightStored(f.id);
        });
    }

    void at(double knots, qint64 offsetS, LatLng where = kNearPaloAlto, std::optional<double> feet = 1200.0)
    {
        m_detector->processPosition(DetectorPosition{where, knots, feet, QDateTime::fromMSecsSinceEpoch(kServiceT0 + offsetS * 1000, Qt::UTC)});
    }
    bool filesExist() const
    {
        return QFileInfo::exists(m_detector->sessionStore().sessionPath()) || QFileInfo::exists(m_detector->sessionStore().trackPath());
    }

    test::TempDir m_data;
    test::TempDir m_aviation;
    ManualClock m_clock{kServiceT0 + 3'600'000};
    test::FakeErrorReporter m_errors;
    std::unique_ptr<DatabaseHelper> m_helper;
    std::unique_ptr<AirportLocalDataSourceImpl> m_airports;
    std::unique_ptr<FlightDetectorService> m_detector;
    std::vector<PendingFlight> m_flights;
    std::vector<std::vector<RecordedPoint>> m_points;
};

TEST_F(FlightDetectorServiceTest, TakeoffNeedsMoreThanFortyKnotsAndLandingLessThanThirty)
{
    struct Case {
        double knots;
        FlightDetectorState from;
        FlightDetectorState to;
    };
    const Case cases[] = {
        {40.0, FlightDetectorState::onGround, FlightDetectorState::onGround},
        {40.1, FlightDetectorState::onGround, FlightDetectorState::possibleTakeoff},
        {std::nan(""), FlightDetectorState::onGround, FlightDetectorState::onGround},
        {30.0, FlightDetectorState::possibleTakeoff, FlightDetectorState::possibleTakeoff},
        {29.9, FlightDetectorState::possibleTakeoff, FlightDetectorState::onGround},
    };
    for (const Case& c : cases) {
        m_detector->reset();
        if (c.from == FlightDetectorState::possibleTakeoff) {
            at(45, 0);
        }
        ASSERT_EQ(m_detector->state(), c.from);
        at(c.knots, 5);
        EXPECT_EQ(m_detector->state(), c.to) << c.knots;
    }
}

TEST_F(FlightDetectorServiceTest, TakeoffComesThirtySecondsAfterTheFirstFastFixAndStartsTheTrackThere)
{
    const LatLng roll{37.4600, -122.1140};
    at(45, 0, roll, 20.0);
    for (int s = 5; s < 30; s += 5) {
        at(35, s, kNearPaloAlto);
        EXPECT_EQ(m_detector->state(), FlightDetectorState::possibleTakeoff) << s;
    }
    EXPECT_FALSE(filesExist());
    at(35, 30, kNearPaloAlto, 300.0);
    EXPECT_EQ(m_detector->state(), FlightDetectorState::inFlight);
    EXPECT_EQ(m_detector->departureTime(), QDateTime::fromMSecsSinceEpoch(kServiceT0, Qt::UTC));
    ASSERT_FALSE(m_detector->trackPoints().empty());
    // The first point stands where the 45-kt fix was, at its time, with the confirming altitude.
    EXPECT_EQ(m_detector->trackPoints().front(), (RecordedPoint{roll.latitude, roll.longitude, 300.0, double(kServiceT0)}));
    EXPECT_TRUE(filesExist());
}

TEST_F(FlightDetectorServiceTest, ARejectedTakeoffWritesNoRecoveryFiles)
{
    at(45, 0);
    at(25, 10);
    EXPECT_EQ(m_detector->state(), FlightDetectorState::onGround);
    EXPECT_FALSE(filesExist());
}

TEST_F(FlightDetectorServiceTest, AFastFixDuringTheLandingDwellResumesTheFlight)
{
    at(45, 0);
    at(90, 30);
    at(20, 100);
    EXPECT_EQ(m_detector->state(), FlightDetectorState::possibleLanding);
    at(50, 170);
    EXPECT_EQ(m_detector->state(), FlightDetectorState::inFlight);
    EXPECT_TRUE(m_flights.empty());
    // Landing time is the first slow fix; the destination comes from the fix that ends the dwell.
    at(20, 200, kNearSanCarlos);
    at(20, 230, kNearSanCarlos);
    at(20, 260, kNearSanCarlos);
    ASSERT_TRUE(test::waitUntil([&] { return m_flights.size() == 1; }));
    EXPECT_EQ(m_flights[0].landingTime, QDateTime::fromMSecsSinceEpoch(kServiceT0 + 200'000));
    EXPECT_EQ(m_flights[0].routeString(), QStringLiteral("KPAO → KSQL"));
    EXPECT_EQ(m_flights[0].destinationAirportName, QStringLiteral("San Carlos"));
    EXPECT_FALSE(filesExist());
}

TEST_F(FlightDetectorServiceTest, AFixWhoseTimeDoesNotAdvanceIsNotNewMovement)
{
    at(45, 0);
    at(90, 30);
    at(90, 40);
    at(20, 100);
    ASSERT_EQ(m_detector->state(), FlightDetectorState::possibleLanding);
    // The receiver keeps handing over its last fast fix between the fresh slow ones, and once a
    // fast reading with the time of the slow fix before it.
    for (int s = 110; s <= 160; s += 10) {
        at(90, 40);
        at(90, s - 10);
        at(20, s);
        at(20, s);
    }
    ASSERT_TRUE(test::waitUntil([&] { return m_flights.size() == 1; }));
    EXPECT_EQ(m_flights[0].landingTime, QDateTime::fromMSecsSinceEpoch(kServiceT0 + 100'000));
    EXPECT_EQ(m_detector->state(), FlightDetectorState::onGround);
}

TEST_F(FlightDetectorServiceTest, ResettingOrEndingWithoutAFlightKeepsTheFilesOfAFlightNotYetStored)
{
    std::vector<QString> delivered;
    m_detector->setOnFlightDetected([&](const PendingFlight& f, const std::vector<RecordedPoint>&) { delivered.push_back(f.id); });
    at(45, 0);
    at(90, 30);
    at(20, 100);
    at(20, 160);
    ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 1; }));
    ASSERT_TRUE(filesExist());
    m_detector->endManualFlight(std::nullopt);
    EXPECT_TRUE(filesExist());
    m_detector->reset();
    EXPECT_TRUE(filesExist());
    m_detector->flightStored(delivered[0]);
    EXPECT_FALSE(filesExist());

    // A flight under way is the one a reset drops, files and all.
    at(45, 200);
    at(90, 230);
    ASSERT_EQ(m_detector->state(), FlightDetectorState::inFlight);
    ASSERT_TRUE(filesExist());
    m_detector->reset();
    EXPECT_FALSE(filesExist());
}

TEST_F(FlightDetectorServiceTest, PointsAreAtLeastFiveSecondsApart)
{
    struct Case {
        int fixSpacingS;
        qint64 pointSpacingMs;
    };
    for (const Case c : {Case{3, 6000}, Case{7, 7000}, Case{1, 5000}}) {
        m_detector->reset();
        at(45, 0);
        at(90, 30);
        const std::size_t first = m_detector->trackPoints().size();
        for (int s = 30 + c.fixSpacingS; s <= 30 + 20 * c.fixSpacingS; s += c.fixSpacingS) {
            at(90, s);
        }
        const std::vector<RecordedPoint>& points = m_detector->trackPoints();
        ASSERT_GT(points.size(), first + 2);
        for (std::size_t i = first + 1; i < points.size(); ++i) {
            EXPECT_EQ(qint64(points[i][3] - points[i - 1][3]), c.pointSpacingMs) << c.fixSpacingS;
        }
    }
}

TEST_F(FlightDetectorServiceTest, ManualModeIgnoresSpeedUntilTheFlightIsEndedByHand)
{
    m_detector->setManualMode(true);
    at(120, 0);
    at(120, 40);
    EXPECT_EQ(m_detector->state(), FlightDetectorState::onGround);
    EXPECT_FALSE(filesExist());
    m_detector->startManualFlight(DetectorPosition{kNearPaloAlto, 0, std::nullopt, QDateTime::fromMSecsSinceEpoch(kServiceT0 + 60'000, Qt::UTC)});
    for (int s = 65; s <= 300; s += 5) {
        at(5, s);
    }
    EXPECT_EQ(m_detector->state(), FlightDetectorState::inFlight);
    EXPECT_GT(m_detector->trackPoints().size(), 40u);
    m_detector->endManualFlight(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return m_flights.size() == 1; }));
    EXPECT_EQ(m_flights[0].source, PendingFlightSource::manual);
    EXPECT_EQ(m_flights[0].landingTime, m_clock.now());
}

TEST_F(FlightDetectorServiceTest, WithoutAnAirportNearbyBothEndsAreCoordinateLabels)
{
    test::TempDir empty;
    test::buildSqliteFile(QDir(empty.path()).filePath(QStringLiteral("quillmarsh.db")),
                          QStringLiteral("CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, name TEXT, city TEXT, state TEXT, "
                                         "latitude REAL, longitude REAL, ownership_type TEXT);"));
    DatabaseHelper helper(empty.path());
    AirportLocalDataSourceImpl none(helper);
    FlightDetectorService detector(none, m_data.path(), m_clock, m_errors);
    std::vector<PendingFlight> flights;
    detector.setOnFlightDetected([&](const PendingFlight& f, const std::vector<RecordedPoint>&) { flights.push_back(f); });
    const auto fixAt = [&](double knots, qint64 s, LatLng where) {
        detector.processPosition(DetectorPosition{where, knots, 0.0, QDateTime::fromMSecsSinceEpoch(kServiceT0 + s * 1000, Qt::UTC)});
    };
    fixAt(45, 0, {37.4612, -122.1234});
    fixAt(90, 30, {37.47, -122.13});
    fixAt(10, 600, {-33.8688, 151.2093});
    fixAt(10, 660, {-33.8688, 151.2093});
    ASSERT_TRUE(test::waitUntil([&] { return flights.size() == 1; }));
    EXPECT_EQ(flights[0].routeString(), QStringLiteral("--- → ---"));
    EXPECT_EQ(flights[0].departureAirportName, QStringLiteral("37.46°N 122.12°W"));
    EXPECT_EQ(flights[0].destinationAirportName, QStringLiteral("33.87°S 151.21°E"));
    EXPECT_EQ(FlightDetectorService::coordinateLabel({0.0, 0.0}), QStringLiteral("0.00°N 0.00°E"));
}

TEST_F(FlightDetectorServiceTest, RecoveryKeepsOnlySessionsOfTwoPointsAndThreeMinutes)
{
    struct Case {
        int points;
        qint64 lastS;
        std::optional<qint64> minutes;
        const char* log;
    };
    const Case cases[] = {
        {1, 0, std::nullopt, "orphaned session too sparse"},
        {2, 179, std::nullopt, "orphaned session too short"},
        {2, 180, 3, "RECOVERED orphaned flight KPAO → KSQL (3m)"},
    };
    for (const Case& c : cases) {
        m_flights.clear();
        InFlightSessionStore& files = m_detector->sessionStore();
        files.begin(QStringLiteral("kept-id"), QDateTime::fromMSecsSinceEpoch(kServiceT0, Qt::UTC), QStringLiteral("gpsAutoDetect"),
                    kNearPaloAlto.latitude, kNearPaloAlto.longitude);
        files.setDepartureAirport(QStringLiteral("KPAO"), QStringLiteral("Palo Alto"));
        files.appendTrackPoint({kNearPaloAlto.latitude, kNearPaloAlto.longitude, 0.0, double(kServiceT0)});
        if (c.points > 1) {
            files.appendTrackPoint({kNearSanCarlos.latitude, kNearSanCarlos.longitude, 0.0, double(kServiceT0 + c.lastS * 1000)});
        }
        test::LogCapture log;
        const std::optional<PendingFlight> flight = test::runTask(m_detector->recoverOrphanedFlight());
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.log))) << c.log << "\n" << log.lines().join('\n').toStdString();
        EXPECT_EQ(flight.has_value(), c.minutes.has_value());
        if (flight) {
            EXPECT_EQ(flight->totalFlightTimeMinutes(), *c.minutes);
            EXPECT_EQ(flight->id, QStringLiteral("kept-id"));
            ASSERT_EQ(m_points.back().size(), 2u);
        }
        EXPECT_FALSE(filesExist());
    }
}

} // namespace
} // namespace qm
