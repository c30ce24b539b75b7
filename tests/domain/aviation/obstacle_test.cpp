/*
 * Checks the threat level worked out from an altitude and an obstacle's top, and the reading of
 * obstacles from database rows. Missing descriptive columns fall back to zero or empty text, but a
 * missing coordinate or a value of the wrong type throws RowTypeError.
 */
#include "core/database/row.h"
#include "domain/aviation/obstacle.h"
#include "domain/aviation/obstacle_data_unavailable_exception.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm {

TEST(ObstacleTest, ThreatFromTheMarginOverTheTop)
{
    Obstacle tower;
    tower.amslHeight = 1500;
    // The margin is the altitude minus the top at 1500: 1599 leaves 99 and is critical, 1600
    // leaves 100 and is caution, 2500 leaves 1000 and is clear. Each limit therefore belongs to
    // the milder level. An altitude below the top is critical too, and an unreliable one gives
    // unknown even where the margin would be clear.
    const struct {
        std::optional<double> altitude;
        bool reliable;
        ObstacleThreat expected;
    } cases[] = {
        {1599.0, true, ObstacleThreat::critical},
        {1400.0, true, ObstacleThreat::critical},
        {1600.0, true, ObstacleThreat::caution},
        {2499.9, true, ObstacleThreat::caution},
        {2500.0, true, ObstacleThreat::clear},
        {2500.0, false, ObstacleThreat::unknown},
        {std::nullopt, true, ObstacleThreat::unknown},
        // No altitude can be told from a reading that is not a number; never "clear" then.
        {std::nan(""), true, ObstacleThreat::unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyObstacleThreat(tower, c.altitude, c.reliable), c.expected)
            << c.altitude.value_or(-1) << " reliable " << c.reliable;
    }
}

TEST(ObstacleTest, RowMapping)
{
    // The AGL height of 349.7 is expected as 349: fractions are cut off here, where rounding would
    // give 350.
    const Obstacle mast = Obstacle::fromMap(Row({
        {QStringLiteral("id"), QStringLiteral("08-001234")},
        {QStringLiteral("latitude"), 39.5},
        {QStringLiteral("longitude"), -104.25},
        {QStringLiteral("agl_height"), 349.7},
        {QStringLiteral("amsl_height"), 6120},
        {QStringLiteral("obstacle_type"), QStringLiteral("TOWER")},
        {QStringLiteral("lighting"), QStringLiteral("R")},
    }));
    EXPECT_EQ(mast, (Obstacle{QStringLiteral("08-001234"), {39.5, -104.25}, 349, 6120, QStringLiteral("TOWER"), QStringLiteral("R")}));

    // Whole numbers are accepted for the coordinates, and both heights default to 0 when their
    // columns are absent.
    const Obstacle bare = Obstacle::fromMap(Row({{QStringLiteral("latitude"), 1}, {QStringLiteral("longitude"), 2}}));
    EXPECT_EQ(bare, (Obstacle{QString(), {1, 2}, 0, 0, QString(), QString()}));

    // Latitude alone is not enough: a default longitude would put the obstacle in the wrong place.
    EXPECT_THROW(Obstacle::fromMap(Row({{QStringLiteral("latitude"), 1}})), RowTypeError);
    EXPECT_THROW(Obstacle::fromMap(Row({{QStringLiteral("latitude"), 1}, {QStringLiteral("longitude"), 2},
                                        {QStringLiteral("amsl_height"), QStringLiteral("high")}})),
                 RowTypeError);

    const ObstacleDataUnavailableException missing(QStringLiteral("obstacles table not present in the aviation database"));
    EXPECT_EQ(missing.toString(), QStringLiteral("ObstacleDataUnavailableException: obstacles table not present in the aviation database"));
}

} // namespace qm
