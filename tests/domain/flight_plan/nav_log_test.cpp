#include "domain/flight_plan/nav_log_calculator.h"
#include "support/equator_route.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

namespace qm {

using namespace std::chrono_literals;
using test::equatorRoute;

namespace {

const QDateTime kDeparture(QDate(2024, 5, 1), QTime(13, 0), Qt::UTC);

Aircraft climber()
{
    Aircraft a;
    a.tailNumber = QStringLiteral("N123AB");
    a.type = QStringLiteral("C172");
    a.cruiseSpeedKts = 120;
    a.fuelBurnGph = 10;
    a.usableFuelGal = 53;
    a.taxiFuelGal = 1.5;
    a.climbRateFpm = 500;
    a.climbSpeedKias = 90;
    a.climbFuelBurnGph = 14;
    return a;
}

Aircraft climberAndDescender()
{
    Aircraft a = climber();
    a.descentRateFpm = 500;
    a.descentSpeedKias = 120;
    return a;
}

EditingFlightPlan route(std::initializer_list<double> legsNm, std::optional<int> cruiseAltitude)
{
    EditingFlightPlan plan;
    plan.waypoints = equatorRoute(legsNm);
    plan.cruiseAltitude = cruiseAltitude;
    return plan;
}

WindsAloftForecast navLogForecastWith(std::vector<WindsAloftLevel> levels)
{
    WindsAloftForecast forecast;
    forecast.levels = std::move(levels);
    return forecast;
}

NavLog compute(const Aircraft& aircraft, const EditingFlightPlan& plan, const WindsAloftForecast* forecast = nullptr,
               FuelReserveType reserve = FuelReserveType::vfrDay)
{
    const std::optional<NavLog> log = NavLogCalculator::compute(aircraft, kDeparture, plan, reserve, forecast);
    EXPECT_TRUE(log);
    return log.value_or(NavLog{});
}

NavLogLeg legWithTime(std::chrono::milliseconds cumulative, double cumulativeFuel)
{
    NavLogLeg leg;
    leg.cumulativeTime = cumulative;
    leg.cumulativeFuelGal = cumulativeFuel;
    return leg;
}

} // namespace

TEST(NavLogTest, ClimbCruiseAndDescentLegs)
{
    // Climb 6000 ft at 500 fpm and 90 kt: 18 NM. Descent at 500 fpm and 120 kt: 24 NM, so the
    // descent starts at 76 NM of 100.
    const NavLog log = compute(climberAndDescender(), route({10, 70, 20}, 6000));
    ASSERT_EQ(log.legs.size(), 3u);
    const NavLogLeg& climb = log.legs[0];
    EXPECT_EQ(climb.phase, FlightPhase::climb);
    EXPECT_EQ(climb.altitudeFt, 1667);  // midpoint 5 NM of 18
    EXPECT_EQ(climb.trueAirspeedKts, 90);
    EXPECT_NEAR(climb.legFuelGal, 10.0 / 90.0 * 14.0, 1e-9);
    EXPECT_EQ(log.legs[1].phase, FlightPhase::cruise);
    EXPECT_EQ(log.legs[1].altitudeFt, 6000);
    EXPECT_EQ(log.legs[1].trueAirspeedKts, 120);
    const NavLogLeg& descent = log.legs[2];
    EXPECT_EQ(descent.phase, FlightPhase::descent);
    EXPECT_EQ(descent.altitudeFt, 2500);  // midpoint 90 NM, 14 NM into the 24 NM descent
    EXPECT_EQ(descent.trueAirspeedKts, 120);
    EXPECT_NEAR(descent.legFuelGal, 20.0 / 120.0 * 10.0, 1e-9);  // no descent burn: the cruise burn

    EXPECT_EQ(climb.legNumber, 1);
    EXPECT_EQ(climb.fromId, QStringLiteral("P0"));
    EXPECT_EQ(descent.toId, QStringLiteral("P3"));
    EXPECT_NEAR(climb.trueCourse, 90.0, 1e-9);
    EXPECT_NEAR(log.totalDistanceNm(), 100.0, 1e-3);
    EXPECT_EQ(log.title, QStringLiteral("New Flight Plan"));
    EXPECT_EQ(log.tailNumber, QStringLiteral("N123AB"));
    EXPECT_EQ(log.aircraftType, QStringLiteral("C172"));
    EXPECT_FALSE(log.windsApplied);
}

TEST(NavLogTest, ClimbFromAndDescentToTheFieldElevations)
{
    // Out of a 5,900 ft field to 9,500 ft: 3,600 ft at 500 fpm and 90 kt is a 10.8 NM climb; down
    // to a 5,000 ft field: 4,500 ft at 500 fpm and 120 kt is an 18 NM descent from 82 NM.
    const EditingFlightPlan plan = route({4, 78, 18}, 9500);
    const std::optional<NavLog> log =
        NavLogCalculator::compute(climberAndDescender(), kDeparture, plan, FuelReserveType::vfrDay, nullptr, {5900, 5000});
    ASSERT_TRUE(log);
    ASSERT_EQ(log->legs.size(), 3u);
    EXPECT_EQ(log->legs[0].phase, FlightPhase::climb);
    EXPECT_EQ(log->legs[0].altitudeFt, 6567);  // midpoint 2 NM of 10.8, never below the field
    EXPECT_NEAR(log->legs[0].legFuelGal, 4.0 / 90.0 * 14.0, 1e-9);
    EXPECT_EQ(log->legs[1].phase, FlightPhase::cruise);
    EXPECT_EQ(log->legs[2].phase, FlightPhase::descent);
    EXPECT_EQ(log->legs[2].altitudeFt, 7250);  // midpoint 91 NM, half way down the descent

    // Unknown fields: from and to 0 ft as before (a 28.5 NM climb, a 38 NM descent from 62 NM).
    const NavLog atSeaLevel = compute(climberAndDescender(), plan);
    EXPECT_EQ(atSeaLevel.legs[0].altitudeFt, 667);
    EXPECT_EQ(atSeaLevel.legs[2].altitudeFt, 2250);

    // A field above the cruise altitude gives no climb below it, and a level cruise.
    const std::optional<NavLog> high =
        NavLogCalculator::compute(climberAndDescender(), kDeparture, route({4, 78, 18}, 4500), FuelReserveType::vfrDay, nullptr,
                                  {5900, std::nullopt});
    ASSERT_TRUE(high);
    EXPECT_GE(high->legs[0].altitudeFt, 4500);
}

TEST(NavLogTest, PhasesOnlyWhenClimbAndDescentFit)
{
    // One 100 NM leg: its midpoint is past the 18 NM climb, so it is cruise at 6000 ft.
    const NavLog single = compute(climber(), route({100}, 6000));
    EXPECT_EQ(single.legs[0].phase, FlightPhase::cruise);
    EXPECT_EQ(single.legs[0].altitudeFt, 6000);

    // 18 + 24 NM do not fit in 40 NM: no phases at all.
    for (const NavLogLeg& leg : compute(climberAndDescender(), route({5, 30, 5}, 6000)).legs) {
        EXPECT_EQ(leg.phase, FlightPhase::cruise);
        EXPECT_EQ(leg.altitudeFt, 6000);
    }

    // Without climb data or without a cruise altitude every leg is cruise; without an altitude
    // at 0 ft, and no wind is looked up even with a forecast.
    Aircraft noClimbBurn = climberAndDescender();
    noClimbBurn.climbFuelBurnGph.reset();
    EXPECT_EQ(compute(noClimbBurn, route({10, 70, 20}, 6000)).legs[0].phase, FlightPhase::cruise);
    const WindsAloftForecast wind = navLogForecastWith({{3000, 270, 30, 10}});
    const NavLog noAltitude = compute(climberAndDescender(), route({10, 70, 20}, std::nullopt), &wind);
    EXPECT_TRUE(noAltitude.windsApplied);
    for (const NavLogLeg& leg : noAltitude.legs) {
        EXPECT_EQ(leg.phase, FlightPhase::cruise);
        EXPECT_EQ(leg.altitudeFt, 0);
        EXPECT_FALSE(leg.windSpeedKts);
        EXPECT_EQ(leg.groundSpeedKts, 120);
    }
}

TEST(NavLogTest, WindsAloftPerLeg)
{
    Aircraft a = climber();
    a.climbRateFpm.reset();  // every leg cruise at the cruise altitude
    const struct {
        const char* name;
        WindsAloftLevel level;
        std::optional<double> direction;
        std::optional<double> speed;
        double groundSpeed;
        double correction;
    } cases[] = {
        {"tailwind", {6000, 270, 30, 0}, 270.0, 30.0, 150.0, 0.0},
        {"from the right", {6000, 180, 20, 0}, 180.0, 20.0, 120.0 * std::cos(std::asin(20.0 / 120.0)), std::asin(20.0 / 120.0) * 180 / M_PI},
        {"light and variable", {6000, std::nullopt, 4, 0}, std::nullopt, 0.0, 120.0, 0.0},
        {"direction unknown", {6000, std::nullopt, 12, 0}, std::nullopt, std::nullopt, 120.0, 0.0},
        {"headwind equal to the airspeed", {6000, 90, 120, 0}, 90.0, 120.0, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        const WindsAloftForecast forecast = navLogForecastWith({c.level});
        const NavLog log = compute(a, route({60}, 6000), &forecast);
        const NavLogLeg& leg = log.legs[0];
        EXPECT_EQ(leg.windDirection, c.direction) << c.name;
        EXPECT_EQ(leg.windSpeedKts, c.speed) << c.name;
        EXPECT_NEAR(leg.groundSpeedKts, c.groundSpeed, 1e-9) << c.name;
        EXPECT_NEAR(leg.windCorrectionAngle, c.correction, 1e-9) << c.name;
        EXPECT_NEAR(leg.heading, 90.0 + c.correction, 1e-9) << c.name;
        EXPECT_EQ(leg.legTime, std::chrono::milliseconds(std::llround(60.0 / c.groundSpeed * 3'600'000))) << c.name;
    }
}

TEST(NavLogTest, TimesFuelAndArrival)
{
    Aircraft a = climber();
    a.climbRateFpm.reset();
    EditingFlightPlan plan = route({30, 0, 45}, 6000);  // a leg of 0 NM between two equal points
    plan.name = QStringLiteral("Aspen run");
    const NavLog log = compute(a, plan, nullptr, FuelReserveType::ifr);
    ASSERT_EQ(log.legs.size(), 3u);
    EXPECT_EQ(log.title, QStringLiteral("Aspen run"));
    EXPECT_EQ(log.legs[0].legTime, 15min);
    EXPECT_EQ(log.legs[1].legTime, 0min);
    EXPECT_EQ(log.legs[1].legFuelGal, 0.0);
    EXPECT_EQ(log.legs[2].cumulativeTime, 37min + 30s);
    EXPECT_DOUBLE_EQ(log.legs[2].cumulativeFuelGal, 6.25);
    EXPECT_DOUBLE_EQ(log.legs[2].fuelRemainingGal, 53 - 1.5 - 6.25);
    EXPECT_EQ(log.legs[0].eta, kDeparture.addSecs(15 * 60));
    EXPECT_EQ(log.arrivalTime(), kDeparture.addSecs(37 * 60 + 30));
    EXPECT_EQ(log.arrivalTimeFormatted(), QStringLiteral("13:38Z"));  // 13:37:30 rounds up
    EXPECT_EQ(log.totalEteFormatted(), QStringLiteral("38m"));
    EXPECT_EQ(log.legs[0].etaFormatted(), QStringLiteral("13:15Z"));
    EXPECT_EQ(log.legs[2].eteFormatted(), QStringLiteral("23m"));  // 22.5 min
    // Reserve: 6.25 gal over 37 whole minutes, for 45 minutes.
    EXPECT_DOUBLE_EQ(log.reserveFuelGal(), 6.25 / (37.0 / 60.0) * 0.75);
    EXPECT_DOUBLE_EQ(log.totalFuelWithReserveGal(), 6.25 + log.reserveFuelGal());

    // A local departure time keeps its zone in the arrivals.
    const QDateTime local(QDate(2024, 5, 1), QTime(7, 0), Qt::LocalTime);
    const std::optional<NavLog> localLog = NavLogCalculator::compute(a, local, plan, FuelReserveType::ifr, nullptr);
    ASSERT_TRUE(localLog);
    EXPECT_EQ(localLog->legs[0].eta.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(localLog->legs[0].eta, local.addSecs(15 * 60));
}

TEST(NavLogTest, NoLogForFewerThanTwoWaypoints)
{
    EXPECT_FALSE(NavLogCalculator::compute(climber(), kDeparture, route({}, 6000), FuelReserveType::vfrDay, nullptr));
    EXPECT_FALSE(NavLogCalculator::compute(climber(), kDeparture, EditingFlightPlan(), FuelReserveType::vfrDay, nullptr));
}

TEST(NavLogTest, DegenerateAircraftGiveFiniteFigures)
{
    Aircraft parked;
    parked.cruiseSpeedKts = 0;
    parked.fuelBurnGph = 8;
    const NavLog zero = compute(parked, route({10}, 4500));
    EXPECT_EQ(zero.legs[0].groundSpeedKts, 1.0);  // no airspeed: 1 kt, never a division by 0
    EXPECT_EQ(zero.legs[0].legTime, 10h);
    EXPECT_DOUBLE_EQ(zero.legs[0].legFuelGal, 80.0);

    Aircraft broken = climberAndDescender();
    broken.cruiseSpeedKts = std::nan("");
    broken.fuelBurnGph = std::numeric_limits<double>::infinity();
    broken.climbRateFpm = 0;
    broken.descentSpeedKias = -5;
    broken.taxiFuelGal = std::nan("");
    const WindsAloftForecast wind = navLogForecastWith({{6000, 45, 25, 0}});
    for (const NavLogLeg& leg : compute(broken, route({10, 70, 20}, 6000), &wind).legs) {
        for (double figure : {leg.groundSpeedKts, leg.heading, leg.windCorrectionAngle, leg.legFuelGal, leg.cumulativeFuelGal,
                              leg.fuelRemainingGal, leg.trueAirspeedKts}) {
            EXPECT_TRUE(std::isfinite(figure));
        }
        EXPECT_EQ(leg.phase, FlightPhase::cruise);
        EXPECT_NE(leg.etaFormatted(), QStringLiteral("--"));
    }
}

TEST(NavLogTest, ReserveFuel)
{
    NavLog log;
    EXPECT_EQ(log.reserveFuelGal(), 0.0);
    EXPECT_EQ(log.totalEte(), 0ms);
    EXPECT_EQ(log.totalFuelGal(), 0.0);
    EXPECT_FALSE(log.arrivalTime());
    EXPECT_EQ(log.arrivalTimeFormatted(), QStringLiteral("--"));
    EXPECT_EQ(log.totalEteFormatted(), QStringLiteral("--"));

    log.legs = {legWithTime(30min, 5), legWithTime(90min, 15)};
    log.reserveType = FuelReserveType::vfrDay;
    EXPECT_DOUBLE_EQ(log.reserveFuelGal(), 5.0);
    log.reserveType = FuelReserveType::ifr;
    EXPECT_DOUBLE_EQ(log.reserveFuelGal(), 7.5);
    EXPECT_DOUBLE_EQ(log.totalFuelWithReserveGal(), 22.5);
    EXPECT_EQ(log.totalEteFormatted(), QStringLiteral("1h30m"));

    // Under a whole minute of flying there is no average burn to apply.
    log.legs = {legWithTime(59s, 0.2)};
    EXPECT_EQ(log.reserveFuelGal(), 0.0);
    EXPECT_EQ(log.totalEteFormatted(), QStringLiteral("1m"));
    log.legs = {legWithTime(29s, 0.1)};
    EXPECT_EQ(log.totalEteFormatted(), QStringLiteral("--"));
}

TEST(NavLogTest, TimeTexts)
{
    const struct {
        std::chrono::milliseconds duration;
        const char* text;
    } durations[] = {
        {59min + 29s, "59m"}, {59min + 30s, "1h00m"}, {125min, "2h05m"}, {45min, "45m"}, {0ms, "0m"}, {29999ms, "0m"}, {30000ms, "1m"},
    };
    for (const auto& c : durations) {
        EXPECT_EQ(NavLogLeg::formatWholeMinutes(c.duration), QString::fromLatin1(c.text)) << c.text;
    }

    EXPECT_EQ(NavLogLeg::formatZulu(std::nullopt), QStringLiteral("--"));
    EXPECT_EQ(NavLogLeg::formatZulu(QDateTime()), QStringLiteral("--"));
    EXPECT_EQ(NavLogLeg::formatZulu(QDateTime(QDate(2024, 5, 1), QTime(13, 59, 45), Qt::UTC)), QStringLiteral("14:00Z"));
    EXPECT_EQ(NavLogLeg::formatZulu(QDateTime(QDate(2024, 5, 1), QTime(13, 59, 29), Qt::UTC)), QStringLiteral("13:59Z"));
    EXPECT_EQ(NavLogLeg::formatZulu(QDateTime(QDate(2024, 5, 1), QTime(23, 59, 30), Qt::UTC)), QStringLiteral("00:00Z"));
    // Shown in UTC whatever zone the time is held in.
    const QDateTime offset(QDate(2024, 5, 1), QTime(8, 5), QTimeZone(-6 * 3600));
    EXPECT_EQ(NavLogLeg::formatZulu(offset), QStringLiteral("14:05Z"));
}

} // namespace qm
