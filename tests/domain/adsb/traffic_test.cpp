#include "domain/adsb/traffic.h"
#include "domain/adsb/traffic_source.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm {

namespace {

const QDateTime kReportTime = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

Traffic movingTarget()
{
    Traffic t;
    t.icaoAddress = QStringLiteral("A1B2C3");
    t.position = LatLng{0.0, 0.0};
    t.altitude = 5000;
    t.groundSpeed = 120;
    t.track = 90;
    t.verticalRate = 600;
    t.lastUpdate = kReportTime;
    return t;
}

} // namespace

TEST(TrafficCategoryTest, CodesMapBothWaysAndGapsAreNoInfo)
{
    for (int code : {8, 13, 16, 22, 23, 255, 256, -1}) {
        EXPECT_EQ(TrafficCategories::fromCode(code), TrafficCategory::noInfo) << code;
    }
    EXPECT_EQ(TrafficCategories::fromCode(14), TrafficCategory::uav);
    EXPECT_EQ(TrafficCategories::fromCode(21), TrafficCategory::lineObstacle);
    for (int i = 0; i <= static_cast<int>(TrafficCategory::lineObstacle); ++i) {
        const auto value = static_cast<TrafficCategory>(i);
        EXPECT_EQ(TrafficCategories::fromCode(TrafficCategories::code(value)), value);
    }
    EXPECT_EQ(enumLabel(TrafficCategory::highlyManeuverable), QStringLiteral("Highly Maneuverable"));
    EXPECT_EQ(enumLabel(TrafficCategory::noInfo), QStringLiteral("Unknown"));
    EXPECT_EQ(enumToString(TrafficCategory::lighterThanAir), QStringLiteral("TrafficCategory.lighterThanAir"));
    EXPECT_EQ(enumToString(TrafficAlertStatus::trafficAdvisory), QStringLiteral("TrafficAlertStatus.trafficAdvisory"));
    EXPECT_EQ(enumToString(TrafficSource::openSky), QStringLiteral("TrafficSource.openSky"));
}

TEST(TrafficTest, DeadReckonsEastAt120KnotsForTwoSeconds)
{
    const Traffic t = movingTarget();
    const Traffic moved = t.interpolatedAt(kReportTime.addMSecs(2000));
    EXPECT_NEAR(moved.position.longitude, 120.0 / 216000.0 * 2.0, 1e-15);
    EXPECT_NEAR(moved.position.latitude, 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(moved.altitude, 5000 + 600.0 / 60.0 * 2.0);
    // Everything else, the report time included, is carried over.
    Traffic expected = t;
    expected.position = moved.position;
    expected.altitude = moved.altitude;
    EXPECT_EQ(moved, expected);
}

TEST(TrafficTest, DeadReckoningWindowAndStaleness)
{
    const Traffic t = movingTarget();
    // Exactly 30 s is still moved; 30.5 s is not, though the target is not yet stale.
    EXPECT_NE(t.interpolatedAt(kReportTime.addMSecs(30'000)).position, t.position);
    EXPECT_EQ(t.interpolatedAt(kReportTime.addMSecs(30'500)), t);
    EXPECT_FALSE(t.isStaleAt(kReportTime.addMSecs(30'500)));
    EXPECT_FALSE(t.isStaleAt(kReportTime.addMSecs(30'999)));
    EXPECT_TRUE(t.isStaleAt(kReportTime.addMSecs(31'000)));
    // A clock that stepped back, or no time at all, leaves the target where it was reported.
    EXPECT_EQ(t.interpolatedAt(kReportTime.addMSecs(-1000)), t);
    EXPECT_EQ(t.interpolatedAt(kReportTime), t);

    ManualClock clock(kReportTime.toMSecsSinceEpoch() + 31'000);
    EXPECT_TRUE(t.isStale(clock));
}

TEST(TrafficTest, TargetsThatDoNotMove)
{
    Traffic onGround = movingTarget();
    onGround.onGround = true;
    EXPECT_EQ(onGround.interpolatedAt(kReportTime.addMSecs(5000)), onGround);

    Traffic slow = movingTarget();
    slow.groundSpeed = 4.9;
    EXPECT_EQ(slow.interpolatedAt(kReportTime.addMSecs(5000)), slow);
}

TEST(TrafficTest, NearThePoleOnlyLatitudeAdvances)
{
    Traffic t = movingTarget();
    t.position = LatLng{89.5, 10.0}; // cos(89.5°) ≈ 0.0087
    t.track = 45;
    const Traffic moved = t.interpolatedAt(kReportTime.addMSecs(10'000));
    EXPECT_DOUBLE_EQ(moved.position.longitude, 10.0);
    EXPECT_NEAR(moved.position.latitude, 89.5 + std::cos(M_PI / 4) * 120.0 / 216000.0 * 10.0, 1e-12);
}

TEST(TrafficTest, DisplayCallsignFallsBackToAddress)
{
    Traffic t = movingTarget();
    EXPECT_EQ(t.displayCallsign(), QStringLiteral("A1B2C3"));
    t.callsign = QString();
    EXPECT_EQ(t.displayCallsign(), QStringLiteral("A1B2C3"));
    t.callsign = QStringLiteral("N825V");
    EXPECT_EQ(t.displayCallsign(), QStringLiteral("N825V"));
}

} // namespace qm
