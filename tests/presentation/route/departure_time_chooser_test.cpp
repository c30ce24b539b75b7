/*
 * Checks that clamp raises a past departure to now, cuts 25 hours ahead back to 24 (86,400
 * seconds), and leaves one hour ahead unchanged.
 */
#include "presentation/route/departure_time_chooser.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(DepartureTimeChooserTest, PickedDeparturesStayWithinTheComingDay)
{
    const QDateTime now(QDate(2026, 3, 7), QTime(14, 0), Qt::UTC);
    EXPECT_EQ(DepartureTimeChooser::clamp(now.addSecs(-600), now), now);
    EXPECT_EQ(DepartureTimeChooser::clamp(now.addSecs(90'000), now), now.addSecs(86'400));
    EXPECT_EQ(DepartureTimeChooser::clamp(now.addSecs(3'600), now), now.addSecs(3'600));
}

} // namespace
} // namespace qm
