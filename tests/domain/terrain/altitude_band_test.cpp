/*
 * Checks that altitudes in feet are rounded to 500-foot bands, and that bands compare, hash and
 * print by the rounded value.
 */
#include "domain/terrain/altitude_band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm {
namespace {

TEST(AltitudeBandTest, RoundsToTheNearest500FeetHalvesAwayFromZero)
{
    // 1250 / 500 is 2.5 and rounds to 3, giving 1500; -250 / 500 is -0.5 and rounds to -1, giving
    // -500. Absent, NaN and infinite input gives no band.
    const struct {
        std::optional<double> feet;
        std::optional<int> band;
    } cases[] = {
        {1249.0, 1000}, {1250.0, 1500}, {-250.0, -500}, {-249.0, 0}, {4740.0, 4500}, {4750.0, 5000}, {4760.0, 5000},
        {5249.99, 5000}, {5250.0, 5500}, {0.0, 0}, {std::nullopt, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt}, {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) {
        // The -1.0 only labels a missing altitude in failure output.
        EXPECT_EQ(AltitudeBand::fromAltitude(c.feet).altitudeFt, c.band) << (c.feet ? *c.feet : -1.0);
    }
    EXPECT_EQ(AltitudeBand::fromAltitude(1e12).altitudeFt, 1'000'000); // absurd input stays a number
}

TEST(AltitudeBandTest, EqualityHashAndText)
{
    EXPECT_EQ(AltitudeBand{4500}, AltitudeBand::fromAltitude(4600.0));
    // No band differs from the band at 0 feet.
    EXPECT_NE(AltitudeBand{}, AltitudeBand{0});
    EXPECT_EQ(qHash(AltitudeBand{4500}), qHash(AltitudeBand::fromAltitude(4400.0)));
    EXPECT_EQ(AltitudeBand{4500}.toString(), QStringLiteral("AltitudeBand(4500)"));
    EXPECT_EQ(AltitudeBand{}.toString(), QStringLiteral("AltitudeBand(null)"));
}

} // namespace
} // namespace qm
