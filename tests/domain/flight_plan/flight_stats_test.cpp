/*
 * Checks how flight figures are turned into short texts and how two sets of figures compare. A
 * value of zero is shown as "--", meaning nothing to show, and other values are rounded or cut for
 * display only.
 */
#include "domain/flight_plan/flight_stats.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using namespace std::chrono_literals;

TEST(FlightStatsTest, TimeIsCutToWholeMinutes)
{
    struct Case {
        std::chrono::seconds flown;
        const char* text;
    };
    // Cutting turns 59 min 59 s into 59m, not 1h00m, and 30 s into 0 minutes, which shows as "--".
    const Case cases[] = {
        {59min + 59s, "59m"}, {60min, "1h00m"}, {30s, "--"}, {0s, "--"}, {85min, "1h25m"}, {125min, "2h05m"},
    };
    for (const Case& c : cases) {
        FlightStats stats;
        // The route figures hold whole minutes, cut the way a duration cast cuts.
        stats.ete = std::chrono::duration_cast<std::chrono::minutes>(c.flown);
        EXPECT_EQ(stats.eteFormatted(), QString::fromUtf8(c.text)) << c.flown.count() << " s";
    }
}

TEST(FlightStatsTest, DistanceInThePilotsUnitAndFuel)
{
    struct Case {
        double nm;
        DistanceUnits units;
        const char* text;
    };
    // Only a distance of exactly 0 gives "--"; 0.4 NM rounds to "0 nm". 100 NM is 115.08 statute
    // miles or 185.2 km.
    const Case cases[] = {
        {0.4, DistanceUnits::nm, "0 nm"}, {0, DistanceUnits::nm, "--"},     {123.4, DistanceUnits::nm, "123 nm"},
        {100, DistanceUnits::sm, "115 mi"}, {100, DistanceUnits::km, "185 km"},
    };
    for (const Case& c : cases) {
        FlightStats stats;
        stats.totalDistanceNm = c.nm;
        EXPECT_EQ(stats.distanceFormatted(c.units), QString::fromUtf8(c.text)) << c.nm;
    }
    FlightStats stats;
    EXPECT_EQ(stats.fuelFormatted(), QStringLiteral("--"));
    stats.fuelGal = 12.34;
    EXPECT_EQ(stats.fuelFormatted(), QStringLiteral("12.3 gal"));
}

TEST(FlightStatsTest, EqualityCoversFieldsTheRowDoesNotShow)
{
    FlightStats a;
    a.totalDistanceNm = 100;
    a.ete = 50min;
    FlightStats b = a;
    EXPECT_EQ(a, b);
    b.eta = QDateTime(QDate(2026, 3, 7), QTime(15, 0), Qt::UTC);
    EXPECT_NE(a, b);
    b = a;
    // A profile with default values still differs from no profile.
    b.profile = FlightProfileResult{};
    EXPECT_NE(a, b);
}

} // namespace
} // namespace qm
