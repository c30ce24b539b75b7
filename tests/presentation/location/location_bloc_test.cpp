#include "presentation/location/location_bloc.h"

#include "support/fake_position_source.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGeoCoordinate>
#include <QNmeaPositionInfoSource>

#include <algorithm>
#include <cmath>
#include <functional>

namespace qm {
namespace {

using test::waitUntil;

// The service as the holder sees it, with its listeners counted.
class ObservedLocationService : public LocationService {
public:
    using LocationService::LocationService;
    int positionListeners() const { return receivers(SIGNAL(positionUpdated(qm::DevicePosition))); }
};

const LatLng kFixA{37.70, -122.20};
const LatLng kFixB{37.71, -122.21};
const LatLng kReport{37.80, -122.30};

// A location holder on a fake platform source and a fake receiver, on a manual clock.
struct LocationRig {
    LocationRig()
        : m_service(m_clock, [this](QObject* parent) { return m_source = new test::FakePositionSource(parent); }),
          m_bloc(m_service, m_clock, &m_ownship)
    {
        QObject::connect(&m_bloc, &BlocBase::stateChanged, [this] { m_states.push_back(m_bloc.state()); });
    }
    ~LocationRig() { m_bloc.close(); }

    const LocationState& state() const { return m_bloc.state(); }
    void startTracking()
    {
        m_bloc.add(StartLocationTracking{});
        ASSERT_TRUE(waitUntil([&] { return state().status == LocationStatus::tracking; }));
    }
    void deviceFix(LatLng at, double headingDeg = 10.0)
    {
        QGeoPositionInfo info(QGeoCoordinate(at.latitude, at.longitude, 300.0), m_clock.now());
        info.setAttribute(QGeoPositionInfo::Direction, headingDeg);
        info.setAttribute(QGeoPositionInfo::GroundSpeed, 40.0);
        m_source->sendFix(info);
    }
    OwnshipPosition report(LatLng at, int nic = 8, double altitudeFt = 4'500, double speedKts = 110, int nacp = 9)
    {
        return OwnshipPosition{at, altitudeFt, speedKts, 275.0, 0.0, true, nic, nacp, m_clock.now()};
    }
    void receive(const OwnshipPosition& position) { Q_EMIT m_ownship.ownshipReceived(position); }
    bool everPublished(LatLng at) const
    {
        return std::any_of(m_states.begin(), m_states.end(), [&](const LocationState& s) { return s.position == at; });
    }

    ManualClock m_clock;
    test::FakePositionSource* m_source = nullptr;
    OwnshipSource m_ownship;
    ObservedLocationService m_service;
    LocationBloc m_bloc;
    std::vector<LocationState> m_states;
};

class LocationBlocTest : public ::testing::Test, public LocationRig {};

TEST(LocationBlocSourceTest, SourceCases)
{
    struct Case {
        const char* name;
        std::function<void(LocationRig&)> run;
    };
    const std::vector<Case> cases = {
        {"preferred receiver without reports: device fixes are published",
         [](LocationRig& t) {
             t.m_bloc.add(SetGpsSource{GpsSource::gdl90Ownship});
             t.deviceFix(kFixA);
             EXPECT_EQ(t.state().preferredSource, GpsSource::gdl90Ownship);
             EXPECT_EQ(t.state().activeSource, GpsSource::device);
             EXPECT_EQ(t.state().position, kFixA);
         }},
        {"the first report switches to the receiver and is published",
         [](LocationRig& t) {
             t.m_bloc.add(SetGpsSource{GpsSource::gdl90Ownship});
             t.deviceFix(kFixA);
             t.receive(t.report(kReport));
             EXPECT_EQ(t.state().activeSource, GpsSource::gdl90Ownship);
             EXPECT_TRUE(t.state().hasOwnshipGps);
             EXPECT_EQ(t.state().position, kReport);
             EXPECT_EQ(t.state().heading, 275.0);
             EXPECT_TRUE(t.state().altitudeIsPressureAltitude);
         }},
        {"10 s without a report: back to the device with its last fix",
         [](LocationRig& t) {
             t.m_bloc.add(SetGpsSource{GpsSource::gdl90Ownship});
             t.deviceFix(kFixA);
             t.receive(t.report(kReport));
             t.deviceFix(kFixB); // remembered, not shown while the receiver is active
             EXPECT_EQ(t.state().position, kReport);
             t.m_clock.advance(6'000);
             t.receive(t.report(kReport)); // each report restarts the wait
             t.m_clock.advance(LocationBloc::kOwnshipStaleMs - 1);
             EXPECT_EQ(t.state().activeSource, GpsSource::gdl90Ownship);
             t.m_clock.advance(1);
             EXPECT_EQ(t.state().activeSource, GpsSource::device);
             EXPECT_FALSE(t.state().hasOwnshipGps);
             EXPECT_EQ(t.state().preferredSource, GpsSource::gdl90Ownship);
             EXPECT_EQ(t.state().position, kFixB);
             EXPECT_EQ(t.state().heading, 10.0);
             EXPECT_FALSE(t.state().altitudeIsPressureAltitude);
         }},
        {"preferred device while reports arrive: reports are not published",
         [](LocationRig& t) {
             t.deviceFix(kFixA);
             t.receive(t.report(kReport));
             t.receive(t.report(kReport, 9));
             EXPECT_TRUE(t.state().hasOwnshipGps);
             EXPECT_EQ(t.state().activeSource, GpsSource::device);
             EXPECT_EQ(t.state().position, kFixA);
             EXPECT_FALSE(t.everPublished(kReport));
         }},
        {"choosing the device before any device fix keeps the own-ship position",
         [](LocationRig& t) {
             t.m_bloc.add(SetGpsSource{GpsSource::gdl90Ownship});
             t.receive(t.report(kReport));
             ASSERT_EQ(t.state().activeSource, GpsSource::gdl90Ownship);
             t.m_bloc.add(SetGpsSource{GpsSource::device});
             EXPECT_EQ(t.state().activeSource, GpsSource::device);
             EXPECT_EQ(t.state().preferredSource, GpsSource::device);
             EXPECT_EQ(t.state().position, kReport);
             EXPECT_TRUE(t.state().altitudeIsPressureAltitude); // still the report's altitude
             EXPECT_EQ(t.state().mslAltitude(), std::nullopt);
         }},
        {"no source chosen and no device position: the receiver stands in until its reports stop",
         [](LocationRig& t) {
             t.receive(t.report(kReport));
             EXPECT_EQ(t.state().activeSource, GpsSource::gdl90Ownship);
             EXPECT_EQ(t.state().preferredSource, GpsSource::device);
             EXPECT_EQ(t.state().position, kReport);
             t.deviceFix(kFixA); // the receiver keeps the position while it reports
             t.receive(t.report(kFixB));
             EXPECT_EQ(t.state().position, kFixB);
             t.m_clock.advance(LocationBloc::kOwnshipStaleMs);
             EXPECT_EQ(t.state().activeSource, GpsSource::device);
             EXPECT_EQ(t.state().position, kFixA);
         }},
        {"no source chosen and the device silent for 10 s: the receiver stands in",
         [](LocationRig& t) {
             t.deviceFix(kFixA);
             t.m_clock.advance(LocationBloc::kOwnshipStaleMs - 1);
             t.receive(t.report(kReport));
             EXPECT_EQ(t.state().activeSource, GpsSource::device);
             EXPECT_EQ(t.state().position, kFixA);
             t.m_clock.advance(1);
             t.receive(t.report(kReport));
             EXPECT_EQ(t.state().activeSource, GpsSource::gdl90Ownship);
             EXPECT_EQ(t.state().position, kReport);
         }},
        {"the device chosen: no stand-in, even without a device position",
         [](LocationRig& t) {
             t.m_bloc.add(SetGpsSource{GpsSource::device});
             t.receive(t.report(kReport));
             t.m_clock.advance(LocationBloc::kOwnshipStaleMs / 2);
             t.receive(t.report(kReport));
             EXPECT_TRUE(t.state().hasOwnshipGps);
             EXPECT_EQ(t.state().activeSource, GpsSource::device);
             EXPECT_FALSE(t.everPublished(kReport));
         }},
        {"a failed own-ship stream counts as a lost receiver",
         [](LocationRig& t) {
             t.m_bloc.add(SetGpsSource{GpsSource::gdl90Ownship});
             t.deviceFix(kFixA);
             t.receive(t.report(kReport));
             Q_EMIT t.m_ownship.ownshipFailed(QStringLiteral("socket closed"));
             EXPECT_EQ(t.state().activeSource, GpsSource::device);
             EXPECT_FALSE(t.state().hasOwnshipGps);
             EXPECT_EQ(t.state().position, kFixA);
             t.m_clock.advance(LocationBloc::kOwnshipStaleMs); // the stale timer went with it
             EXPECT_EQ(t.m_clock.pendingTimers(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocationRig t;
        t.startTracking();
        c.run(t);
        // Every published state differs from the one before it.
        for (std::size_t i = 1; i < t.m_states.size(); ++i) {
            EXPECT_FALSE(t.m_states[i] == t.m_states[i - 1]);
        }
    }
}

TEST_F(LocationBlocTest, AccuracyIsTheContainmentRadiusOfTheReportsIntegrityCategory)
{
    struct Case {
        int nic;
        int nacp;
        double metres;
    };
    const Case cases[] = {{0, 9, 99'999}, {-1, 9, 99'999}, {1, 9, 37'040}, {5, 9, 1'852}, {6, 9, 926},
                          {10, 9, 25},    {11, 9, 7.5},    {12, 11, 7.5}};
    m_bloc.add(SetGpsSource{GpsSource::gdl90Ownship});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nic);
        receive(report(kReport, c.nic, 4'500, 110, c.nacp));
        EXPECT_EQ(state().accuracy, c.metres);
    }
}

TEST_F(LocationBlocTest, ReportsAreConvertedToMetresAndMetresPerSecond)
{
    m_bloc.add(SetGpsSource{GpsSource::gdl90Ownship});
    receive(report(kReport, 8, 3'280.84, 194.384));
    EXPECT_NEAR(*state().altitude, 1'000.0, 1e-9);
    EXPECT_NEAR(*state().speed, 100.0, 1e-9);
    EXPECT_EQ(state().verticalAccuracy, std::nullopt);
    EXPECT_EQ(state().lastUpdate, m_clock.now());
}

TEST(LocationStateTest, HeadingDegreesRoundsHalvesAwayFromZero)
{
    const std::pair<std::optional<double>, std::optional<int>> cases[] = {
        {359.6, 360}, {0.4, 0}, {0.5, 1}, {179.49, 179}, {std::nullopt, std::nullopt}};
    for (const auto& [heading, degrees] : cases) {
        EXPECT_EQ(LocationState{}.copyWith({.heading = heading}).headingDegrees(), degrees);
    }
}

TEST(LocationStateTest, CopyWithKeepsWhatIsNotGivenAndEmptiesOnlyTheVerticalAccuracy)
{
    const LocationState base = LocationState{}.copyWith({.altitude = 100.0, .verticalAccuracy = 3.0});
    EXPECT_EQ(base.copyWith({.speed = 5.0}).verticalAccuracy, 3.0);
    EXPECT_EQ(base.copyWith({.speed = 5.0}).altitude, 100.0);
    EXPECT_EQ(base.copyWith({.clearVerticalAccuracy = true}).verticalAccuracy, std::nullopt);
    // A pressure altitude never reaches anything that compares with terrain.
    const LocationState pressure = base.copyWith({.altitudeIsPressureAltitude = true});
    EXPECT_EQ(pressure.mslAltitude(), std::nullopt);
    EXPECT_EQ(pressure.terrainBand(), AltitudeBand{});
    EXPECT_EQ(base.terrainBand(), AltitudeBand::fromAltitude(328.084));
}

TEST_F(LocationBlocTest, ARefusedPermissionKeepsThePositionAndChangesOnlyTheStatus)
{
    startTracking();
    deviceFix(kFixA);
    const LocationState tracked = state();
    m_source->fail(QGeoPositionInfoSource::AccessError); // access withdrawn in the system settings
    m_source->answer = test::FakePositionSource::Answer::accessDenied;

    m_bloc.add(StartLocationTracking{});
    ASSERT_TRUE(waitUntil([&] { return state().status == LocationStatus::permissionDenied; }));
    EXPECT_EQ(state(), tracked.copyWith({.status = LocationStatus::permissionDenied}));

    m_source->answer = test::FakePositionSource::Answer::closed;
    m_bloc.add(RequestLocationPermission{});
    ASSERT_TRUE(waitUntil([&] { return state().status == LocationStatus::serviceDisabled; }));
    EXPECT_EQ(state().position, kFixA);
}

TEST_F(LocationBlocTest, ThreeStartsLeaveOneSubscriptionSoEachFixIsOneUpdate)
{
    m_bloc.add(StartLocationTracking{});
    m_bloc.add(StartLocationTracking{});
    m_bloc.add(StartLocationTracking{});
    ASSERT_TRUE(waitUntil([&] { return state().status == LocationStatus::tracking && m_source->starts == 3; }));
    EXPECT_EQ(m_source->positionListeners(), 1);
    EXPECT_EQ(m_service.positionListeners(), 1);

    m_states.clear();
    deviceFix(kFixA);
    EXPECT_EQ(m_states.size(), 1u);

    m_bloc.add(StopLocationTracking{});
    EXPECT_EQ(state().status, LocationStatus::stopped);
    EXPECT_EQ(state().position, kFixA);
    EXPECT_EQ(m_service.positionListeners(), 0);
}

TEST_F(LocationBlocTest, UpdatesThatCannotStartShowTheError)
{
    m_bloc.add(RequestLocationPermission{}); // makes the source and asks
    ASSERT_TRUE(waitUntil([&] { return state().status == LocationStatus::tracking; }));
    m_bloc.add(StopLocationTracking{});
    m_source->refuseStart = true;
    m_bloc.add(StartLocationTracking{});
    ASSERT_TRUE(waitUntil([&] { return state().status == LocationStatus::error; }));
    EXPECT_EQ(state().errorMessage, QStringLiteral("Failed to start location updates"));
}

TEST_F(LocationBlocTest, WithoutAReceiverTheHolderRunsOnTheDeviceAlone)
{
    ManualClock clock;
    test::FakePositionSource* source = nullptr;
    LocationService service(clock, [&](QObject* parent) { return source = new test::FakePositionSource(parent); });
    LocationBloc bloc(service, clock);
    bloc.add(SetGpsSource{GpsSource::gdl90Ownship});
    bloc.add(StartLocationTracking{});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().status == LocationStatus::tracking; }));
    source->sendFix(QGeoPositionInfo(QGeoCoordinate(kFixA.latitude, kFixA.longitude), clock.now()));
    EXPECT_EQ(bloc.state().position, kFixA);
    bloc.close();
    EXPECT_FALSE(source->running); // closing disposes the service
}

// A short recorded climb-out replayed by Qt's NMEA source at its recorded pace.
TEST(LocationBlocNmeaTest, ARecordedFlightDrivesTheHolderToTrackingWithItsSpeedsAndHeadings)
{
    ManualClock clock;
    QFile* file = nullptr;
    LocationService service(clock, [&](QObject* parent) {
        auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
        file = new QFile(QStringLiteral(QM_TEST_FIXTURES "/location/climb_out.nmea"), source);
        source->setDevice(file);
        return source;
    });
    OwnshipSource ownship;
    LocationBloc bloc(service, clock, &ownship);
    std::vector<LocationState> states;
    QObject::connect(&bloc, &BlocBase::stateChanged, [&] { states.push_back(bloc.state()); });

    bloc.add(StartLocationTracking{});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().speed && std::abs(*bloc.state().speed - 115.0 / 1.94384) < 0.01; }, 30'000));
    EXPECT_EQ(bloc.state().status, LocationStatus::tracking);

    // Knots and courses as recorded; every fix an altitude above sea level, never a pressure one.
    const std::vector<std::pair<double, double>> recorded = {{100.0, 90.0}, {105.0, 92.5}, {110.0, 95.0}, {115.0, 97.5}};
    int matched = 0;
    for (const LocationState& s : states) {
        if (!s.speed) {
            continue;
        }
        const auto match = std::find_if(recorded.begin(), recorded.end(), [&](const auto& r) {
            return std::abs(*s.speed * 1.94384 - r.first) < 0.01 && s.heading && std::abs(*s.heading - r.second) < 1e-6;
        });
        EXPECT_NE(match, recorded.end()) << *s.speed;
        EXPECT_FALSE(s.altitudeIsPressureAltitude);
        ++matched;
    }
    EXPECT_GE(matched, 3);
    ASSERT_TRUE(bloc.state().mslAltitude());
    EXPECT_NEAR(*bloc.state().mslAltitude(), 161.5, 1e-6);
    EXPECT_EQ(bloc.state().headingDegrees(), 98);

    // The receiver's report, once chosen, carries the pressure-altitude flag.
    bloc.add(SetGpsSource{GpsSource::gdl90Ownship});
    Q_EMIT ownship.ownshipReceived(OwnshipPosition{kReport, 4'500, 120, 100, 0, true, 8, 9, clock.now()});
    EXPECT_TRUE(bloc.state().altitudeIsPressureAltitude);
    EXPECT_EQ(bloc.state().mslAltitude(), std::nullopt);
    EXPECT_EQ(bloc.state().terrainBand(), AltitudeBand{});
    bloc.close();
}

} // namespace
} // namespace qm
