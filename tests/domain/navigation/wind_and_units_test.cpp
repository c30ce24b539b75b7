/*
 * Checks the wind triangle, runway choice and unit formatting against figures worked out by hand.
 * Wind directions are the bearing the wind blows from, and a positive correction angle or
 * crosswind means wind from the right. Runway choice builds on the same components: the runway()
 * helper makes stored runways, and recommendRunway() compares their open ends by headwind. The
 * formatter tests pass nautical miles, knots, feet and Celsius and expect text converted to the
 * chosen unit.
 */
#include "domain/navigation/unit_formatter.h"
#include "domain/navigation/wind_calculations.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm {

TEST(WindCalculationsTest, WindTriangleCases)
{
    // First row traced: the wind is 90° off the course, so the sine of the correction is 20 / 100
    // = 0.2, giving 11.537°, and the groundspeed is 100 × cos 11.537° = 97.98. In the 80 kt row
    // the ratio is 1.6, outside the range of arcsine, so it has to be held at 1, which gives 90°
    // and no forward speed.
    const struct {
        double course, tas, windDir, windSpeed, wca, gs;
    } cases[] = {
        {360, 100, 90, 20, 11.537, 97.98},  // from the right: heading right of course
        {90, 100, 90, 30, 0, 70},           // straight ahead
        {90, 100, 270, 30, 0, 130},         // straight behind
        {0, 100, 270, 20, -11.537, 97.98},  // from the left
        {0, 50, 90, 80, 90, 0},             // stronger than the airspeed abeam: clamped, no negative speed
        {0, 100, 0, 0, 0, 100},             // calm
        {0, 0, 90, 20, 0, 0},               // no airspeed: no correction; drift is along-course component only
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(WindCalculations::calculateWindCorrectionAngle(c.course, c.tas, c.windDir, c.windSpeed), c.wca, 1e-3) << c.course << " " << c.windDir;
        EXPECT_NEAR(WindCalculations::calculateGroundspeed(c.course, c.tas, c.windDir, c.windSpeed), c.gs, 1e-2) << c.course << " " << c.windDir;
    }
}

TEST(WindCalculationsTest, HeadwindAndCrosswind)
{
    // Wind 30° right of the runway heading: 20 × cos 30° = 17.32 ahead and 20 × sin 30° = 10
    // across.
    const HeadwindCrosswind right = WindCalculations::calculateHeadwindCrosswind(270, 300, 20);
    EXPECT_NEAR(right.headwind, 17.32, 0.01);
    EXPECT_NEAR(right.crosswind, 10.0, 0.01);
    EXPECT_NEAR(WindCalculations::calculateHeadwindCrosswind(270, 90, 20).headwind, -20, 1e-9);
    EXPECT_EQ(WindCalculations::calculateHeadwindCrosswind(270, 90, 0), HeadwindCrosswind{});
}

namespace {

// Right traffic is set on the reciprocal end alone, so the flag in a recommendation shows which
// end's data was read.
Runway runway(const char* base, std::optional<int> baseHeading, const char* recip, std::optional<int> recipHeading, bool closed = false)
{
    Runway r;
    r.designation = QString::fromLatin1(base) + QLatin1Char('/') + QString::fromLatin1(recip);
    r.closed = closed;
    r.baseEndId = QString::fromLatin1(base);
    r.baseHeading = baseHeading;
    r.recipEndId = QString::fromLatin1(recip);
    r.recipHeading = recipHeading;
    r.recipRightTraffic = true;
    return r;
}

} // namespace

TEST(WindCalculationsTest, RecommendsTheEndWithMostHeadwind)
{
    const std::vector<Runway> stored = {runway("09", 90, "27", 270), runway("18", 180, "36", 360, true)};
    const std::optional<RunwayRecommendation> best = WindCalculations::recommendRunway(stored, 250, 10);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->endId, QStringLiteral("27"));
    EXPECT_EQ(best->heading, 270);
    // The wind is 20° left of heading 270, hence cosine 20° for the headwind and a negative sine
    // for the crosswind.
    EXPECT_NEAR(best->headwind, 10 * std::cos(20 * M_PI / 180), 1e-9);
    EXPECT_NEAR(best->crosswind, -10 * std::sin(20 * M_PI / 180), 1e-9);  // from the left
    EXPECT_TRUE(best->rightTraffic);

    // Headings read from the end ids give the same answer.
    const std::vector<Runway> derived = {runway("09", std::nullopt, "27", std::nullopt), runway("18", std::nullopt, "36", std::nullopt, true)};
    EXPECT_EQ(WindCalculations::recommendRunway(derived, 250, 10), best);

    // The closed runway would have the most headwind; it is never picked.
    EXPECT_EQ(WindCalculations::recommendRunway(stored, 360, 15)->endId, QStringLiteral("27"));

    // Calm: the first open end with a heading.
    EXPECT_EQ(WindCalculations::recommendRunway(stored, 0, 0)->endId, QStringLiteral("09"));
    EXPECT_EQ(WindCalculations::recommendRunway(stored, 0, 0)->headwind, 0.0);
}

TEST(WindCalculationsTest, RunwayEndsWithoutHeadingNeverCount)
{
    // These ids give no runway number from 01 to 36, so no heading can be read from them and the
    // end cannot be compared with the wind.
    const struct {
        const char* endId;
        std::optional<int> heading;
    } ends[] = {{"H", std::nullopt}, {"37", std::nullopt}, {"00", std::nullopt}, {"NW", std::nullopt}, {"", 90}};
    for (const auto& e : ends) {
        Runway r = runway(e.endId, e.heading, "", std::nullopt);
        // runway() fills in both ends; clearing the second leaves the end under test as the sole
        // candidate.
        r.recipEndId.reset();
        EXPECT_FALSE(WindCalculations::recommendRunway(std::vector<Runway>{r}, 90, 10)) << e.endId;
    }
    // An id with a number in range does count, whatever letters surround it: H1 reads as 1 × 10 =
    // 10°, and 27L below as 270°.
    const std::optional<RunwayRecommendation> helipad = WindCalculations::recommendRunway(std::vector<Runway>{runway("H1", std::nullopt, "H", std::nullopt)}, 10, 10);
    ASSERT_TRUE(helipad);
    EXPECT_EQ(helipad->endId, QStringLiteral("H1"));
    EXPECT_EQ(helipad->heading, 10);
    EXPECT_EQ(WindCalculations::recommendRunway(std::vector<Runway>{runway("27L", std::nullopt, "09R", std::nullopt)}, 260, 10)->heading, 270);

    EXPECT_FALSE(WindCalculations::recommendRunway(std::vector<Runway>{}, 270, 10));
    // With a direction that is not a number no headwind can be compared, so the result is empty
    // even though both ends have headings.
    EXPECT_FALSE(WindCalculations::recommendRunway(std::vector<Runway>{runway("09", 90, "27", 270)}, std::nan(""), 10));
}

TEST(UnitFormatterTest, FormatsInThePilotsUnits)
{
    // The number of decimals is chosen before rounding: 9.96 is below ten and keeps one decimal,
    // becoming 10.0, while 10 itself has none.
    EXPECT_EQ(UnitFormatter::distance(DistanceUnits::nm, 9.96), QStringLiteral("10.0 nm"));
    EXPECT_EQ(UnitFormatter::distance(DistanceUnits::nm, 10), QStringLiteral("10 nm"));
    EXPECT_EQ(UnitFormatter::distance(DistanceUnits::sm, 5), QStringLiteral("5.8 mi"));
    EXPECT_EQ(UnitFormatter::distance(DistanceUnits::sm, 5, 2), QStringLiteral("5.75 mi"));
    EXPECT_EQ(UnitFormatter::speed(SpeedUnits::kmh, 120), QStringLiteral("222 km/h"));
    EXPECT_EQ(UnitFormatter::speed(SpeedUnits::mph, 100), QStringLiteral("115 mph"));
    EXPECT_EQ(UnitFormatter::altitude(AltitudeUnits::m, 1000), QStringLiteral("305 m"));
    // 12.5 thousand rounds up to 13K, but 9999 is written in full, as is the same 12500 ft once
    // converted to 3810 m.
    EXPECT_EQ(UnitFormatter::altitudeCompact(12500, AltitudeUnits::ft), QStringLiteral("13K ft"));
    EXPECT_EQ(UnitFormatter::altitudeCompact(9999, AltitudeUnits::ft), QStringLiteral("9999 ft"));
    EXPECT_EQ(UnitFormatter::altitudeCompact(12500, AltitudeUnits::m), QStringLiteral("3810 m"));
    EXPECT_EQ(UnitFormatter::temperature(TemperatureUnits::f, -40), QStringLiteral("-40°F"));
    EXPECT_EQ(UnitFormatter::temperature(TemperatureUnits::c, 15.5), QStringLiteral("16°C"));
    // Halves round away from zero on both sides: 15.5 gives 16 and -0.5 gives -1.
    EXPECT_EQ(UnitFormatter::temperature(TemperatureUnits::c, -0.5), QStringLiteral("-1°C"));
}

} // namespace qm
