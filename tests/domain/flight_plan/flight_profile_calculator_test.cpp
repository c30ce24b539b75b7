/*
 * Checks how a trip is split into climb, cruise and descent, with distance, time and fuel for each
 * part. Climb and descent are worked out first from the height between field and cruise altitude,
 * and cruise gets the distance left over. If the climb figures are unusable or the two parts do
 * not fit, the whole trip becomes cruise. Tests change one figure of a common aircraft at a time,
 * so a different result points to that figure.
 */
#include "domain/flight_plan/flight_profile_calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm {

namespace {

using std::chrono::minutes;

// Climbs 500 fpm at 80 kt burning 12 gph; descends 500 fpm at 120 kt burning 6 gph; cruises
// 100 kt at 8 gph.
Aircraft trainer()
{
    Aircraft a;
    a.cruiseSpeedKts = 100;
    a.fuelBurnGph = 8;
    a.taxiFuelGal = 1.5;
    a.climbRateFpm = 500;
    a.climbSpeedKias = 80;
    a.climbFuelBurnGph = 12;
    a.descentRateFpm = 500;
    a.descentSpeedKias = 120;
    a.descentFuelBurnGph = 6;
    return a;
}

// Only the floating-point figures can become infinite or not a number; the times are whole minute
// counts.
void expectFinite(const FlightProfileResult& r)
{
    for (double v : {r.taxiFuelGal, r.climbDistanceNm, r.climbFuelGal, r.cruiseDistanceNm, r.cruiseFuelGal,
                     r.descentDistanceNm, r.descentFuelGal}) {
        EXPECT_TRUE(std::isfinite(v));
    }
}

} // namespace

TEST(FlightProfileCalculatorTest, ClimbCruiseDescent)
{
    // 6000 ft to climb: 0.2 h climbing, 0.2 h descending.
    const FlightProfileResult r = FlightProfileCalculator::compute(trainer(), 6500, 100, 500);
    // 6000 ft at 500 fpm is 12 minutes, or 0.2 h, each way. The climb covers 80 × 0.2 = 16 NM on
    // 2.4 gal and the descent 120 × 0.2 = 24 NM on 1.2 gal. That leaves 100 - 16 - 24 = 60 NM of
    // cruise: 36 minutes and 4.8 gal.
    EXPECT_TRUE(r.hasClimbDescent);
    EXPECT_DOUBLE_EQ(r.taxiFuelGal, 1.5);
    EXPECT_NEAR(r.climbDistanceNm, 16, 1e-9);
    EXPECT_EQ(r.climbTime, minutes(12));
    EXPECT_NEAR(r.climbFuelGal, 2.4, 1e-9);
    EXPECT_NEAR(r.descentDistanceNm, 24, 1e-9);
    EXPECT_EQ(r.descentTime, minutes(12));
    EXPECT_NEAR(r.descentFuelGal, 1.2, 1e-9);
    EXPECT_NEAR(r.cruiseDistanceNm, 60, 1e-9);
    EXPECT_EQ(r.cruiseTime, minutes(36));
    EXPECT_NEAR(r.cruiseFuelGal, 4.8, 1e-9);
    // No reserve type is passed in, so this is the default that the result carries.
    EXPECT_EQ(r.reserveType, FuelReserveType::vfrNight);
}

TEST(FlightProfileCalculatorTest, DescentFigures)
{
    // Without a descent burn the descent burns at cruise rate.
    Aircraft noDescentBurn = trainer();
    noDescentBurn.descentFuelBurnGph.reset();
    // 0.2 h at the cruise burn of 8 gph is 1.6 gal, against 1.2 gal with the aircraft's own
    // descent burn.
    EXPECT_NEAR(FlightProfileCalculator::compute(noDescentBurn, 6500, 100, 500).descentFuelGal, 1.6, 1e-9);

    // Without descent rate or speed there is no descent segment; the rest of the trip is cruise.
    Aircraft noDescent = trainer();
    noDescent.descentRateFpm = 0;
    const FlightProfileResult r = FlightProfileCalculator::compute(noDescent, 6500, 100, 500);
    EXPECT_TRUE(r.hasClimbDescent);
    EXPECT_EQ(r.descentDistanceNm, 0.0);
    EXPECT_EQ(r.descentTime, minutes(0));
    EXPECT_EQ(r.descentFuelGal, 0.0);
    // Only the 16 NM climb is taken off the trip.
    EXPECT_NEAR(r.cruiseDistanceNm, 84, 1e-9);
}

TEST(FlightProfileCalculatorTest, CruiseOnlyCases)
{
    // 100 NM at 100 kt and 8 gph.
    FlightProfileResult cruise;
    // The cases below are compared with this whole result, so the climb and descent fields left at
    // their defaults must match too.
    cruise.taxiFuelGal = 1.5;
    cruise.cruiseDistanceNm = 100;
    cruise.cruiseTime = minutes(60);
    cruise.cruiseFuelGal = 8;

    // Each of these aircraft spoils a single climb figure by leaving it out, setting it to zero or
    // making it not a number. One is enough to drop the descent along with the climb, although the
    // descent figures are still good.
    Aircraft noClimbSpeed = trainer();
    noClimbSpeed.climbSpeedKias.reset();
    Aircraft zeroClimbBurn = trainer();
    zeroClimbBurn.climbFuelBurnGph = 0;
    Aircraft nanClimbRate = trainer();
    nanClimbRate.climbRateFpm = std::numeric_limits<double>::quiet_NaN();

    struct Case {
        const char* name;
        Aircraft aircraft;
        std::optional<int> altitude;
        double trip;
    };
    const Case cases[] = {
        {"no cruise altitude", trainer(), std::nullopt, 100},
        {"cruise altitude 0", trainer(), 0, 100},
        {"climb speed missing", noClimbSpeed, 6500, 100},
        {"climb burn 0", zeroClimbBurn, 6500, 100},
        {"climb rate not a number", nanClimbRate, 6500, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlightProfileCalculator::compute(c.aircraft, c.altitude, c.trip, 500), cruise) << c.name;
    }

    // 20 NM cannot hold the 40 NM of climb and descent.
    const FlightProfileResult shortTrip = FlightProfileCalculator::compute(trainer(), 6500, 20, 500);
    EXPECT_FALSE(shortTrip.hasClimbDescent);
    EXPECT_DOUBLE_EQ(shortTrip.cruiseDistanceNm, 20);
    EXPECT_EQ(shortTrip.cruiseTime, minutes(12));
    // Exactly filling the trip is not a fit either.
    EXPECT_FALSE(FlightProfileCalculator::compute(trainer(), 6500, 40, 500).hasClimbDescent);
}

TEST(FlightProfileCalculatorTest, FieldAboveCruiseAltitudeClampsTheClimb)
{
    // The height to climb would be 4500 - 5000 = -500 ft. It is held at 0, since a negative height
    // would give negative distances and fuel and stretch the cruise beyond the trip. The profile
    // still counts as having climb and descent, each of length 0.
    const FlightProfileResult r = FlightProfileCalculator::compute(trainer(), 4500, 100, 5000);
    EXPECT_TRUE(r.hasClimbDescent);
    EXPECT_EQ(r.climbDistanceNm, 0.0);
    EXPECT_EQ(r.descentDistanceNm, 0.0);
    EXPECT_EQ(r.climbFuelGal, 0.0);
    EXPECT_DOUBLE_EQ(r.cruiseDistanceNm, 100);
    EXPECT_EQ(r.cruiseTime, minutes(60));
}

TEST(FlightProfileCalculatorTest, ZeroSpeedsAndTripsGiveDefinedResults)
{
    // A trip not above 0 (or not a number) is the zero result, taxi fuel included.
    for (double trip : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // Infinity is above 0 and would pass a plain sign check, so it has to be refused
        // separately.
        EXPECT_EQ(FlightProfileCalculator::compute(trainer(), 6500, trip, 500), FlightProfileResult{}) << trip;
    }

    Aircraft stopped = trainer();
    stopped.cruiseSpeedKts = 0;
    const FlightProfileResult cruiseOnly = FlightProfileCalculator::compute(stopped, std::nullopt, 100);
    // Without a cruise speed the cruise-only result drops its distance as well as its time and
    // fuel, and only the taxi fuel remains.
    EXPECT_EQ(cruiseOnly.cruiseDistanceNm, 0.0);
    EXPECT_EQ(cruiseOnly.cruiseTime, minutes(0));
    EXPECT_EQ(cruiseOnly.cruiseFuelGal, 0.0);
    EXPECT_DOUBLE_EQ(cruiseOnly.taxiFuelGal, 1.5);
    expectFinite(cruiseOnly);

    // With climb and descent, the cruise segment keeps its length but has no time or fuel.
    const FlightProfileResult split = FlightProfileCalculator::compute(stopped, 6500, 100, 500);
    EXPECT_TRUE(split.hasClimbDescent);
    EXPECT_NEAR(split.cruiseDistanceNm, 60, 1e-9);
    EXPECT_EQ(split.cruiseTime, minutes(0));
    EXPECT_EQ(split.cruiseFuelGal, 0.0);
    EXPECT_EQ(split.climbTime, minutes(12));
    expectFinite(split);

    Aircraft nanFigures = trainer();
    nanFigures.cruiseSpeedKts = std::numeric_limits<double>::quiet_NaN();
    nanFigures.fuelBurnGph = std::numeric_limits<double>::infinity();
    nanFigures.taxiFuelGal = std::numeric_limits<double>::quiet_NaN();
    // Removing the descent burn makes the descent fall back to the cruise burn, which is infinite
    // here, so that path is tested too.
    nanFigures.descentFuelBurnGph.reset();
    expectFinite(FlightProfileCalculator::compute(nanFigures, 6500, 100, 500));
    expectFinite(FlightProfileCalculator::compute(nanFigures, std::nullopt, 100));
}

TEST(FuelReserveTypeTest, TimesAndLabels)
{
    // Night VFR and IFR share 45 minutes, so the type, not the time, decides the label.
    EXPECT_EQ(reserveTime(FuelReserveType::vfrDay), minutes(30));
    EXPECT_EQ(reserveTime(FuelReserveType::vfrNight), minutes(45));
    EXPECT_EQ(reserveTime(FuelReserveType::ifr), minutes(45));
    EXPECT_EQ(enumLabel(FuelReserveType::vfrDay), "VFR Day (30min)");
    EXPECT_EQ(enumLabel(FuelReserveType::vfrNight), "VFR Night (45min)");
    EXPECT_EQ(enumLabel(FuelReserveType::ifr), "IFR (45min)");
}

} // namespace qm
