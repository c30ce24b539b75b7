/*
 * Checks how guidance figures become display text: side letters, units, rounding and placeholders.
 * One metrics object is changed step by step, so later checks build on earlier assignments.
 */
#include "domain/navigation/navigation_metrics.h"

#include <gtest/gtest.h>

namespace qm {

TEST(NavigationMetricsTest, FormatsGuidanceFigures)
{
    const ManualClock clock;
    NavigationMetrics m = NavigationMetrics::empty(clock);
    EXPECT_EQ(m.timestamp, QDateTime::fromMSecsSinceEpoch(clock.nowMs(), Qt::UTC));
    // The sign becomes L or R. "On Track" is decided after conversion: 0.03 NM is about 0.056 km
    // and shows as 0.1R, while 0.04 NM in nautical miles is on track.
    const struct {
        double crossTrackNm;
        DistanceUnits units;
        const char* text;
    } crossTracks[] = {
        {0.04, DistanceUnits::nm, "On Track"}, {-0.26, DistanceUnits::nm, "0.3L"}, {2.0, DistanceUnits::nm, "2.0R"},
        {0.03, DistanceUnits::km, "0.1R"},     {0.0, DistanceUnits::nm, "On Track"},
    };
    for (const auto& c : crossTracks) {
        m.crossTrackNm = c.crossTrackNm;
        EXPECT_EQ(m.crossTrackFormatted(c.units), QString::fromUtf8(c.text)) << c.crossTrackNm;
    }

    m.distanceToNextNm = 0.09;
    EXPECT_EQ(m.distanceToNextFormatted(DistanceUnits::km), QStringLiteral("<0.1 km"));
    m.distanceRemainingNm = 12.4;
    EXPECT_EQ(m.distanceRemainingFormatted(DistanceUnits::nm), QStringLiteral("12 nm"));

    // Seconds are cut off, not rounded, so 59:59 does not become 1:00.
    m.eteRemaining = std::chrono::seconds(59 * 60 + 59);
    EXPECT_EQ(m.eteRemainingFormatted(), QStringLiteral("0:59"));
    m.eteRemaining = std::chrono::hours(2);
    EXPECT_EQ(m.eteRemainingFormatted(), QStringLiteral("2:00"));
    m.eteToNext = std::chrono::minutes(67);
    EXPECT_EQ(m.eteToNextFormatted(), QStringLiteral("1:07"));
    EXPECT_EQ(NavigationMetrics::empty(clock).eteToNextFormatted(), QStringLiteral("--:--"));

    // Rounds up to 360 and is not wrapped to 000.
    m.bearingToNext = 359.6;
    EXPECT_EQ(m.bearingToNextFormatted(), QStringLiteral("360°"));
    m.bearingToNext = 4.4;
    EXPECT_EQ(m.bearingToNextFormatted(), QStringLiteral("004°"));

    // Only the leg index is replaced; the bearing set above must carry over.
    EXPECT_EQ(m.copyWith(3).currentLegIndex, 3);
    EXPECT_EQ(m.copyWith(3).bearingToNext, m.bearingToNext);
}

} // namespace qm
