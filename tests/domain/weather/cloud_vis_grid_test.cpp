/*
 * Checks how a grid of ceiling and visibility values in metres is looked up by position and turned
 * into display text. A position is first tested against the covered area, then mapped to its
 * nearest cell or blended from the surrounding cell centres. NaN marks a cell without a value.
 * pointValues() converts to feet and statute miles, and its optional results feed the readout
 * functions, which add the flight category.
 */
#include "domain/weather/cloud_vis_grid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm {
namespace {

const float kNaN = std::nanf("");

// 3 x 2 cells, centres at 40 / 39.5 N and -100 / -99.5 / -99 E.
CloudVisGrid smallGrid(std::vector<float> ceiling, std::vector<float> visibility)
{
    // Values are stored row by row, northern row first, so both vectors need nx * ny = 6 entries.
    CloudVisGrid grid;
    grid.lo1 = -100;
    grid.la1 = 40;
    grid.dx = 0.5;
    grid.dy = 0.5;
    grid.nx = 3;
    grid.ny = 2;
    grid.ceilingMetres = std::move(ceiling);
    grid.visibilityMetres = std::move(visibility);
    grid.cycle = QStringLiteral("2024030112");
    return grid;
}

TEST(CloudVisGridTest, CoversHalfACellBeyondTheOuterCentres)
{
    const CloudVisGrid grid = smallGrid(std::vector<float>(6, 1000), std::vector<float>(6, 8000));
    // Half a cell is 0.25 degrees, so the area runs from 39.25 to 40.25 N and from -100.25 to
    // -98.75 E, edges included.
    EXPECT_TRUE(grid.covers(40.25, -100.25));
    EXPECT_TRUE(grid.covers(39.25, -98.75));
    EXPECT_FALSE(grid.covers(40.26, -100));
    EXPECT_FALSE(grid.covers(39.5, -98.74));
    EXPECT_FALSE(grid.covers(std::nan(""), -100));
    // On the outer corner the offset from the first centre is -0.5 cells in both directions, which
    // must still lead to cell 0.
    const CloudVisPointValues edge = grid.pointValues(40.25, -100.25);
    EXPECT_NEAR(*edge.ceilingFt, 1000 * CloudVisGrid::kFeetPerMetre, 1e-6);
    const CloudVisPointValues outside = grid.pointValues(41, -100);
    EXPECT_FALSE(outside.ceilingFt);
    EXPECT_FALSE(outside.visibilitySm);
    // Rows outside the grid are clamped: 50 N would be row -20 and 30 N row 20.
    EXPECT_EQ(grid.rowFor(50), 0);
    EXPECT_EQ(grid.rowFor(30), 1);
    EXPECT_EQ(grid.colFor(-99.75), 1); // halves away from zero
}

TEST(CloudVisGridTest, NaNCornersAreLeftOutNotAveragedIn)
{
    const CloudVisGrid grid = smallGrid({100, kNaN, 300, 100, 200, 300}, std::vector<float>(6, 8000));
    // Between the first two columns of row 0: the NaN corner drops out, the other weighs alone.
    EXPECT_FLOAT_EQ(grid.sampleBilinear(grid.ceilingMetres, 40, -99.75), 100.0f);
    // In the middle of four cells each corner weighs 0.25. Without the NaN corner 0.75 remains,
    // and (25 + 25 + 50) / 0.75 gives 133.33.
    EXPECT_FLOAT_EQ(grid.sampleBilinear(grid.ceilingMetres, 39.75, -99.75), (100 + 100 + 200) / 3.0f);
    const CloudVisGrid allGap = smallGrid(std::vector<float>(6, kNaN), std::vector<float>(6, 8000));
    EXPECT_TRUE(std::isnan(allGap.sampleBilinear(allGap.ceilingMetres, 39.75, -99.75)));
}

TEST(CloudVisGridTest, PointValuesFollowTheNearestCell)
{
    const CloudVisGrid grid = smallGrid({kNaN, 300, 300, 300, 300, 300}, {8000, kNaN, 8000, 8000, 8000, 8000});
    // No ceiling at the nearest cell but a visibility: clear.
    const CloudVisPointValues clear = grid.pointValues(40, -100);
    EXPECT_FALSE(clear.ceilingFt);
    EXPECT_NEAR(*clear.visibilitySm, 8000 * CloudVisGrid::kMilesPerMetre, 1e-9);
    EXPECT_EQ(ceilingReadout(clear.ceilingFt, clear.visibilitySm), QStringLiteral("clear / unlimited"));
    // No visibility at the nearest cell: nothing at all.
    const CloudVisPointValues gap = grid.pointValues(40, -99.5);
    EXPECT_FALSE(gap.ceilingFt);
    EXPECT_FALSE(gap.visibilitySm);
}

TEST(CloudVisGridTest, Readouts)
{
    // The category comes from the unrounded height: 499 and 500 both read "500 ft", but only the
    // first is LIFR. Heights round to the nearest hundred, 12350 up to 12400.
    const struct {
        std::optional<double> ceiling;
        std::optional<double> visibility;
        QString text;
    } ceilings[] = {
        {2960, 5, QStringLiteral("3000 ft AGL \u00B7 MVFR")},
        {499, 5, QStringLiteral("500 ft AGL \u00B7 LIFR")},
        {500, 5, QStringLiteral("500 ft AGL \u00B7 IFR")},
        {12350, 5, QStringLiteral("12400 ft AGL \u00B7 VFR")},
        {std::nullopt, 5, QStringLiteral("clear / unlimited")},
        {std::nullopt, std::nullopt, QStringLiteral("outside coverage")},
    };
    for (const auto& c : ceilings) {
        EXPECT_EQ(ceilingReadout(c.ceiling, c.visibility), c.text);
    }
    // Here too the category uses the exact value, so 2.99 reads "3.0 SM" but stays IFR. The "10+"
    // form needs a true 10; 9.96 merely rounds to 10.0.
    const struct {
        std::optional<double> visibility;
        QString text;
    } visibilities[] = {
        {9.96, QStringLiteral("10.0 SM \u00B7 VFR")},
        {10, QStringLiteral("10+ SM \u00B7 VFR")},
        {0.4, QStringLiteral("0.4 SM \u00B7 LIFR")},
        {2.99, QStringLiteral("3.0 SM \u00B7 IFR")},
        {4.5, QStringLiteral("4.5 SM \u00B7 MVFR")},
        {std::nullopt, QStringLiteral("outside coverage")},
    };
    for (const auto& c : visibilities) {
        EXPECT_EQ(visibilityReadout(c.visibility), c.text);
    }
}

} // namespace
} // namespace qm
