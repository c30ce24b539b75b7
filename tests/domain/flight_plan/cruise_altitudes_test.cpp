#include "domain/flight_plan/cruise_altitudes.h"

#include <gtest/gtest.h>

namespace qm {

TEST(CruiseAltitudesTest, MeanCourseAndHemispheres)
{
    EXPECT_FALSE(meanCourse({{90, 1}, {270, 1}}).has_value());
    EXPECT_FALSE(meanCourse({}).has_value());
    EXPECT_NEAR(*meanCourse({{350, 1}, {10, 1}}), 0.0, 1e-9);
    EXPECT_NEAR(*meanCourse({{80, 3}, {100, 1}}), 84.9, 0.1);

    EXPECT_EQ(hemisphereForCourse(179.9), CruiseHemisphere::east);
    EXPECT_EQ(hemisphereForCourse(180), CruiseHemisphere::west);
    EXPECT_EQ(hemisphereForCourse(-10), CruiseHemisphere::west);
    EXPECT_EQ(hemisphereForCourse(360), CruiseHemisphere::east);
    EXPECT_FALSE(hemisphereForCourse(std::nullopt).has_value());
}

TEST(CruiseAltitudesTest, HemisphericLists)
{
    EXPECT_EQ(cruiseAltitudes(90, false), (std::vector{3500, 5500, 7500, 9500, 11500, 13500, 15500, 17500}));
    EXPECT_EQ(cruiseAltitudes(270, true), (std::vector{4000, 6000, 8000, 10000, 12000, 14000, 16000}));
    const auto any = cruiseAltitudes(std::nullopt, true);
    ASSERT_EQ(any.size(), 15u);
    EXPECT_EQ(any.front(), 3000);
    EXPECT_EQ(any.back(), 17000);
}

// The database writes variation as "15E" / "12W" (navaids, and airports from them) or as a
// number with a degree sign; east is positive. The rule's course is the true course less it.
TEST(CruiseAltitudesTest, VariationTextsAndTheMagneticCourse)
{
    struct Case {
        const char* text;
        std::optional<double> east;
    };
    const std::vector<Case> cases = {
        {"15E", 15.0}, {"12W", -12.0}, {" 3w ", -3.0}, {"12.3°", 12.3}, {"-8.3°", -8.3}, {"0E", 0.0},
        {"", std::nullopt}, {"E", std::nullopt}, {"15", std::nullopt}, {"-5E", std::nullopt}, {"200E", std::nullopt}, {"abcW", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(magneticVariationEast(QString::fromUtf8(c.text)), c.east) << c.text;
    }
    // 005 true with 15 east is 350 magnetic: westbound, even altitudes.
    EXPECT_NEAR(magneticCourse(5, 15), 350, 1e-9);
    EXPECT_EQ(hemisphereForCourse(magneticCourse(5, 15)), CruiseHemisphere::west);
    EXPECT_NEAR(magneticCourse(175, -10), 185, 1e-9);
    EXPECT_NEAR(magneticCourse(355, -10), 5, 1e-9);
}

} // namespace qm
