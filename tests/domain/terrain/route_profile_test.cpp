#include "domain/navigation/navigation_calculations.h"
#include "domain/terrain/route_profile_calculator.h"
#include "domain/terrain/route_terrain_sampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qm {

namespace {

// Degrees of longitude on the equator per great-circle nautical mile.
constexpr double kDegPerNm = 180.0 / (std::numbers::pi * NavigationCalculations::earthRadiusNm);

LatLng east(double nm, double northNm = 0)
{
    return {northNm * kDegPerNm, nm * kDegPerNm};
}

Obstacle obstacle(const char* id, LatLng at, int amsl)
{
    Obstacle o;
    o.id = QString::fromLatin1(id);
    o.location = at;
    o.amslHeight = amsl;
    return o;
}

RouteProfileCalculator::Input straightRoute(double lengthNm)
{
    RouteProfileCalculator::Input input;
    input.routePoints = {east(0), east(lengthNm)};
    return input;
}

} // namespace

TEST(RouteProfileTest, FewerThanTwoPointsGiveTheEmptyProfile)
{
    RouteProfileCalculator::Input input;
    input.cruiseAltitudeFt = 8500;
    input.departureElevationFt = 5000;
    input.routePoints = {east(0)};
    input.obstacles = {obstacle("o", east(0), 6000)};
    input.terrain = {{0, 5000}};
    input.terrainComplete = true;
    input.climbDistanceNm = 10;
    const RouteProfile profile = RouteProfileCalculator::build(input);
    EXPECT_EQ(profile.totalDistanceNm, 0.0);
    EXPECT_EQ(profile.topOfClimbNm, 0.0);
    EXPECT_EQ(profile.topOfDescentNm, 0.0);
    EXPECT_EQ(profile.cruiseAltitudeFt, 8500);
    EXPECT_EQ(profile.departureElevationFt, 5000);
    EXPECT_EQ(profile.clearanceFt, 1000);
    EXPECT_TRUE(profile.obstacles.empty());
    EXPECT_TRUE(profile.samples.empty());
    EXPECT_TRUE(profile.terrainComplete);
    EXPECT_EQ(profile.plannedAltitudeAt(3), 8500.0);
}

TEST(RouteProfileTest, ClimbAndDescentThatDoNotFitMeet)
{
    RouteProfileCalculator::Input input = straightRoute(50);
    input.cruiseAltitudeFt = 9000;
    input.departureElevationFt = 1000;
    input.arrivalElevationFt = 2000;
    input.climbDistanceNm = 30;
    input.descentDistanceNm = 30;
    const RouteProfile profile = RouteProfileCalculator::build(input);
    EXPECT_NEAR(profile.totalDistanceNm, 50, 1e-9);
    EXPECT_NEAR(profile.topOfClimbNm, 25, 1e-9);
    EXPECT_NEAR(profile.topOfDescentNm, 25, 1e-9);
    EXPECT_NEAR(profile.plannedAltitudeAt(25), 9000, 1e-6);
    // Clamped to the route: the field elevations before the start and past the end.
    EXPECT_EQ(profile.plannedAltitudeAt(-5), 1000.0);
    EXPECT_NEAR(profile.plannedAltitudeAt(80), 2000.0, 1e-9);

    // Negative or non-finite distances count as none.
    input.climbDistanceNm = -3;
    input.descentDistanceNm = std::nan("");
    const RouteProfile level = RouteProfileCalculator::build(input);
    EXPECT_EQ(level.topOfClimbNm, 0.0);
    EXPECT_NEAR(level.topOfDescentNm, 50, 1e-9);
}

TEST(RouteProfileTest, PlannedAltitude)
{
    const struct {
        double toc, tod, x, expected;
    } cases[] = {
        {16, 80, 1, 5250},     // on the climb line
        {16, 80, 16, 9000},    // the top of climb itself
        {16, 80, 50, 9000},    // cruise
        {16, 80, 90, 7000},    // half way down the descent to 5000
        {0, 80, 0, 9000},      // no climb: cruise from the start
        {0, 100, 100, 9000},   // no descent: cruise to the end
        {16, 80, 150, 5000},   // past the end
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(RouteProfileCalculator::plannedAltitude(5000, 9000, 5000, c.toc, c.tod, 100, c.x), c.expected, 1e-9) << c.x;
    }
}

TEST(RouteProfileTest, ObstaclesNearTheRouteAndTheirConflicts)
{
    RouteProfileCalculator::Input input;
    input.routePoints = {east(0), east(50), east(100)};
    input.cruiseAltitudeFt = 9000;
    input.departureElevationFt = 5000;
    input.arrivalElevationFt = 5000;
    input.climbDistanceNm = 16;
    input.obstacles = {
        obstacle("near", east(75, 3.9), 7000),
        obstacle("far", east(75, -4.1), 9500),
        obstacle("beyond", east(103), 9500),
        obstacle("above-field", east(1, 0.5), 5150),
        obstacle("field-height", east(1, -0.5), 4900),
        obstacle("tall", east(30, 1), 8000),
    };
    const RouteProfile profile = RouteProfileCalculator::build(input);
    ASSERT_EQ(profile.obstacles.size(), 4u);
    EXPECT_EQ(profile.obstacles[0].id, QStringLiteral("near"));
    EXPECT_NEAR(profile.obstacles[0].alongTrackNm, 75, 0.01);
    EXPECT_FALSE(profile.obstacles[0].conflict);  // 7000 < 9000 - 1000
    EXPECT_EQ(profile.obstacles[0].amslHeightFt, 7000);

    // At 1 NM the planned altitude is 5250 ft: 5150 ft conflicts (higher than the field);
    // 4900 ft is within the clearance but no higher than the field, so it does not.
    EXPECT_NEAR(profile.plannedAltitudeAt(1), 5250, 1e-6);
    EXPECT_EQ(profile.obstacles[1].id, QStringLiteral("above-field"));
    EXPECT_NEAR(profile.obstacles[1].alongTrackNm, 1, 0.01);
    EXPECT_TRUE(profile.obstacles[1].conflict);
    EXPECT_EQ(profile.obstacles[2].id, QStringLiteral("field-height"));
    EXPECT_FALSE(profile.obstacles[2].conflict);
    EXPECT_EQ(profile.obstacles[3].id, QStringLiteral("tall"));
    EXPECT_TRUE(profile.obstacles[3].conflict);  // 8000 >= 9000 - 1000
    EXPECT_EQ(profile.obstacleCount(), 4);
    EXPECT_EQ(profile.conflictCount(), 2);
}

TEST(RouteProfileTest, ObstacleTakesTheNearestSegmentAndSkipsZeroLengthOnes)
{
    RouteProfileCalculator::Input input;
    // A repeated point makes a leg of length 0 between the two real legs.
    input.routePoints = {east(0), east(20), east(20), east(20, 20)};
    input.cruiseAltitudeFt = 5000;
    // 1 NM off the first leg, 19.5 NM along it; 0.5 NM off the third leg, 1 NM along it. The
    // nearer leg places it.
    input.obstacles = {obstacle("corner", east(19.5, 1), 1000)};
    const RouteProfile profile = RouteProfileCalculator::build(input);
    ASSERT_EQ(profile.obstacles.size(), 1u);
    EXPECT_NEAR(profile.obstacles[0].alongTrackNm, 21, 0.01);
}

TEST(RouteProfileTest, TerrainSamplesConflictsAtTheFields)
{
    RouteProfileCalculator::Input input = straightRoute(100);
    input.cruiseAltitudeFt = 5800;
    input.departureElevationFt = 5000;
    input.arrivalElevationFt = 5200;
    input.climbDistanceNm = 16;
    input.descentDistanceNm = 20;
    input.terrainComplete = true;
    // Ground at field height on the climb (even at the top of climb itself) and on the descent
    // is where the aircraft takes off and lands; ground above it there, and ground within the
    // clearance in cruise, conflicts.
    input.terrain = {{0, 5000}, {16, 5000}, {16, 5001}, {50, 4700}, {50, 4900}, {100, 5200}, {95, 5300}};
    const RouteProfile profile = RouteProfileCalculator::build(input);
    const bool expected[] = {false, false, true, false, true, false, true};
    ASSERT_EQ(profile.samples.size(), std::size(expected));
    for (std::size_t i = 0; i < profile.samples.size(); ++i) {
        EXPECT_EQ(profile.samples[i].conflict, expected[i]) << i;
        EXPECT_EQ(profile.samples[i].distanceNm, input.terrain[i].distanceNm);
        EXPECT_EQ(profile.samples[i].elevationFt, input.terrain[i].elevationFt);
    }
    EXPECT_TRUE(profile.terrainConflict());
    EXPECT_TRUE(profile.terrainComplete);
}

TEST(RouteTerrainSamplerTest, SamplesEvenlyFromStartToEnd)
{
    const std::vector<LatLng> route = {east(0), east(30), east(30), east(60)};
    EXPECT_NEAR(RouteTerrainSampler::totalDistanceNm(route), 60, 1e-9);
    const LatLng mid = RouteTerrainSampler::pointAtDistance(route, 45);
    EXPECT_NEAR(mid.longitude, east(45).longitude, 1e-12);
    EXPECT_EQ(RouteTerrainSampler::pointAtDistance(route, 70), route.back());
    EXPECT_EQ(RouteTerrainSampler::pointAtDistance(route, -1), route.front());

    std::vector<LatLng> asked;
    const ElevationSource rising = [&asked](LatLng at) -> std::optional<int> {
        asked.push_back(at);
        return static_cast<int>(std::lround(1000 + at.longitude / kDegPerNm * 10));
    };
    const RouteTerrain terrain = RouteTerrainSampler::sample(route, rising);
    ASSERT_EQ(terrain.samples.size(), 120u);
    EXPECT_EQ(asked.size(), 120u);
    EXPECT_TRUE(terrain.complete);
    EXPECT_EQ(terrain.samples.front().distanceNm, 0.0);
    EXPECT_NEAR(terrain.samples.back().distanceNm, 60, 1e-9);
    EXPECT_NEAR(terrain.samples[1].distanceNm, 60.0 / 119, 1e-9);
    EXPECT_EQ(terrain.departureElevationFt, 1000);
    EXPECT_EQ(terrain.arrivalElevationFt, 1600);
}

TEST(RouteTerrainSamplerTest, MissingTerrain)
{
    const std::vector<LatLng> route = {east(0), east(60)};
    // No terrain east of 50 NM: incomplete, and the arrival elevation is unknown (0).
    const ElevationSource partial = [](LatLng at) -> std::optional<int> {
        return at.longitude <= east(50).longitude ? std::optional<int>(900) : std::nullopt;
    };
    const RouteTerrain cut = RouteTerrainSampler::sample(route, partial);
    EXPECT_FALSE(cut.complete);
    EXPECT_LT(cut.samples.size(), 120u);
    EXPECT_EQ(cut.departureElevationFt, 900);
    EXPECT_EQ(cut.arrivalElevationFt, 0);

    const RouteTerrain none = RouteTerrainSampler::sample(route, ElevationSource());
    EXPECT_TRUE(none.samples.empty());
    EXPECT_FALSE(none.complete);
    EXPECT_NEAR(none.totalDistanceNm, 60, 1e-9);
    EXPECT_TRUE(RouteTerrainSampler::sample(std::vector<LatLng>{east(0)}, partial).samples.empty());

    // A route across the antimeridian is sampled on the short way round.
    const std::vector<LatLng> dateline = {{0, 179.9}, {0, -179.9}};
    EXPECT_NEAR(std::abs(RouteTerrainSampler::pointAtDistance(dateline, RouteTerrainSampler::totalDistanceNm(dateline) / 2).longitude), 180, 1e-9);
}

TEST(RouteTerrainSamplerTest, ClimbAndDescentDistances)
{
    // Without an aircraft: 300 ft per NM from each field to the cruise altitude.
    EXPECT_EQ(RouteTerrainSampler::climbDescentDistances(nullptr, 9000, 100, 3000, 6000), (ClimbDescentDistances{20, 10}));
    EXPECT_EQ(RouteTerrainSampler::climbDescentDistances(nullptr, 4000, 100, 5000, 4500), (ClimbDescentDistances{0, 0}));

    Aircraft a;
    a.cruiseSpeedKts = 110;
    a.fuelBurnGph = 9;
    a.climbRateFpm = 500;
    a.climbSpeedKias = 80;
    a.climbFuelBurnGph = 12;
    // 6000 ft above the departure at 500 fpm and 80 kt: 16 NM; no descent data: the fallback.
    const ClimbDescentDistances d = RouteTerrainSampler::climbDescentDistances(&a, 6500, 100, 500, 1500);
    EXPECT_NEAR(d.climbNm, 16, 1e-9);
    EXPECT_NEAR(d.descentNm, 5000.0 / 300, 1e-9);
}

} // namespace qm
