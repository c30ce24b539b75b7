/*
 * Checks the positions predicted ahead of an aircraft from its speed and track, and that unusable
 * input gives no marks at all.
 */
#include "domain/common/geodesy.h"
#include "domain/navigation/trajectory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm {

TEST(TrajectoryTest, MarksAheadOnTrack)
{
    const auto marks = Trajectory::predict({0, 0}, 120, 90);
    ASSERT_EQ(marks.size(), 3u);
    // At 120 kt the aircraft covers 2 NM a minute, so the marks lie 2, 5 and 10 minutes ahead.
    const double expectedNm[] = {4, 10, 20};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(marks[i].position.latitude, 0, 1e-9);
        EXPECT_GT(marks[i].position.longitude, 0);
        EXPECT_NEAR(Geodesy::distanceNm({0, 0}, marks[i].position), expectedNm[i], 0.001);
    }
    EXPECT_TRUE(Trajectory::predict({0, 0}, 9.9, 90).empty());
    EXPECT_TRUE(Trajectory::predict({0, 0}, 120, std::nullopt).empty());
    EXPECT_TRUE(Trajectory::predict({0, 0}, std::nan(""), 90).empty());
    EXPECT_TRUE(Trajectory::predict({std::nan(""), 0}, 120, 90).empty());
}

} // namespace qm
