/*
 * Pins down when a moved map asks for METARs again, how large a radius it asks for, and which
 * stations stand for a crowded view. The planner is called with the previous and the visible
 * bounds, and its mode and radius are compared with a table of cases. The sampler gets both random
 * stations and a hand-built grid whose winners are known beforehand. The calls are static and get
 * their input as arguments, so the cases need no setup between them.
 */
#include "presentation/map/metar_fetch_planner.h"

#include <gtest/gtest.h>

#include <random>

namespace qm {
namespace {

LatLngBounds plannerBox(double south, double west, double north, double east) { return {south, west, north, east}; }

TEST(MetarFetchPlannerTest, ZoomSizeAndOverlapChooseThePlan)
{
    const LatLngBounds regional = plannerBox(40.0, -100.0, 40.5, -99.5);
    const LatLngBounds fourDegrees = plannerBox(38.0, -102.0, 42.0, -98.0);
    const LatLngBounds eightDegrees = plannerBox(36.0, -104.0, 44.0, -96.0);
    // The pans move the 0.5 degree box east by 0.167 and 0.25 degrees, which leaves two thirds and
    // one half of its width shared with the previous view. The first is enough overlap to keep the
    // data, the second is not.
    const LatLngBounds thirdPan = plannerBox(40.0, -100.0 + 0.5 / 3, 40.5, -99.5 + 0.5 / 3);
    const LatLngBounds halfPan = plannerBox(40.0, -99.75, 40.5, -99.25);
    const struct {
        const char* what;
        bool force;
        std::optional<LatLngBounds> previous;
        bool significant;
        LatLngBounds visible;
        double zoom;
        MetarFetchMode mode;
        std::optional<double> radius;
    } cases[] = {
        {"zoom 3.4 skips, forced or not", true, std::nullopt, false, regional, 3.4, MetarFetchMode::skip, {}},
        {"zoom 3.5 plans", false, std::nullopt, false, regional, 3.5, MetarFetchMode::radius, 50.0},
        {"4 x 4 degrees at 40 N: 120 nm", false, std::nullopt, false, fourDegrees, 7, MetarFetchMode::radius, 120.0},
        {"8 degrees tall: significant", false, std::nullopt, false, eightDegrees, 6, MetarFetchMode::significant, {}},
        {"0.5 degrees: 15 nm sent as 50", false, std::nullopt, false, regional, 9, MetarFetchMode::radius, 50.0},
        {"a third-width pan: noop", false, regional, false, thirdPan, 9, MetarFetchMode::noop, {}},
        {"a half-width pan: a new request", false, regional, false, halfPan, 9, MetarFetchMode::radius, 50.0},
        {"forced ignores the overlap", true, regional, false, thirdPan, 9, MetarFetchMode::radius, 50.0},
        {"from significant to regional always asks", false, regional, true, thirdPan, 9, MetarFetchMode::radius, 50.0},
    };
    for (const auto& c : cases) {
        const MetarFetchPlan plan = MetarFetchPlanner::planMetarFetch(c.force, c.previous, c.significant, c.visible, c.zoom);
        EXPECT_EQ(plan.mode, c.mode) << c.what;
        // Cases without a radius check the mode alone. The ASSERT guards the dereference after it.
        if (c.radius) {
            ASSERT_TRUE(plan.radiusNm) << c.what;
            EXPECT_NEAR(*plan.radiusNm, *c.radius, 0.05) << c.what;
        }
    }
    // Half of the larger side counts. Four degrees tall gives 2 x 60 = 120 nm, more than the half
    // width of about 92 nm at 40 N. The box six degrees wide is wider than tall even there, so its
    // half width of about 137.9 nm wins.
    EXPECT_NEAR(MetarFetchPlanner::radiusNmForBounds(fourDegrees), 120.0, 1e-9);
    EXPECT_NEAR(MetarFetchPlanner::radiusNmForBounds(plannerBox(38, -103, 42, -97)) * 2, 60 * 6 * std::cos(40 * M_PI / 180), 1e-6);
    // Each side grows by 15 % of the span: 9 degrees of longitude add 1.35, so west becomes
    // 168.65, while east would be 180.35 and stops at 180. The latitudes stop at the poles in the
    // same way.
    const LatLngBounds grown = MetarFetchPlanner::inflate(plannerBox(-89.0, 170.0, 89.0, 179.0));
    EXPECT_DOUBLE_EQ(grown.south, -90.0);
    EXPECT_DOUBLE_EQ(grown.north, 90.0);
    EXPECT_DOUBLE_EQ(grown.east, 180.0);
    EXPECT_NEAR(grown.west, 168.65, 1e-9);
}

// Identifiers follow the index, so they are unique and show the input order. A fixed seed repeats
// the same positions from run to run.
std::vector<MetarStationCandidate> plannerStations(int count, const LatLngBounds& b, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lat(b.south, b.north);
    std::uniform_real_distribution<double> lon(b.west, b.east);
    std::vector<MetarStationCandidate> out;
    for (int i = 0; i < count; ++i) {
        out.push_back({QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')), lat(rng), lon(rng)});
    }
    return out;
}

TEST(MetarFetchPlannerTest, TheSamplerSpreadsAtMostAHundredStationsOverItsGrid)
{
    const LatLngBounds square = plannerBox(40, -100, 41, -99);
    // 100 are returned untouched.
    const auto hundred = plannerStations(100, square, 1);
    EXPECT_EQ(MetarFetchPlanner::gridSampleStations(hundred, square).size(), 100);

    // 101 in a 1 x 1 box: one per occupied cell of a 10 x 10 grid, the nearest to its centre.
    std::vector<MetarStationCandidate> grid;
    for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 10; ++col) {
            // Each candidate lies 0.02 degrees north of its cell's centre, well inside the half
            // cell of 0.05, so all 100 cells are occupied and each can still be beaten by a nearer
            // station.
            grid.push_back({QStringLiteral("C%1%2").arg(row).arg(col), 40.05 + row * 0.1 + 0.02, -99.95 + col * 0.1});
        }
    }
    // The exact centre of cell (0, 0) beats its first candidate; a tie keeps the earlier.
    grid.push_back({QStringLiteral("BEST"), 40.05, -99.95});
    grid.push_back({QStringLiteral("TIE"), 40.05, -99.95});
    const QStringList sampled = MetarFetchPlanner::gridSampleStations(grid, square);
    EXPECT_EQ(sampled.size(), 100);
    EXPECT_EQ(sampled.front(), QStringLiteral("BEST")) << "cell order is kept, its best candidate wins";
    EXPECT_FALSE(sampled.contains(QStringLiteral("TIE")));
    EXPECT_FALSE(sampled.contains(QStringLiteral("C00")));

    // A view twice as wide as tall: 7 rows of 14 columns, 98 cells at most.
    const LatLngBounds wide = plannerBox(40, -100, 41, -98);
    // An upper bound only, because a random cell may stay empty. In the square below, 5000
    // stations give about 50 a cell, so all 100 are expected to be filled.
    EXPECT_LE(MetarFetchPlanner::gridSampleStations(plannerStations(5000, wide, 2), wide).size(), 98);
    EXPECT_EQ(MetarFetchPlanner::gridSampleStations(plannerStations(5000, square, 3), square).size(), 100);

    // Zero height: the first 100 in input order.
    const LatLngBounds flat = plannerBox(40, -100, 40, -99);
    // The stations are spread over the square, not the flat box, and still count: the sampler does
    // not drop those outside the bounds here. Of 150, the one at index 99 is the last kept.
    const auto flatStations = plannerStations(150, square, 4);
    const QStringList first = MetarFetchPlanner::gridSampleStations(flatStations, flat);
    ASSERT_EQ(first.size(), 100);
    EXPECT_EQ(first.front(), flatStations.front().icao);
    EXPECT_EQ(first.back(), flatStations[99].icao);
}

} // namespace
} // namespace qm
