#include "domain/weather/grid_lru_cache.h"
#include "domain/weather/wind_grid.h"
#include "domain/weather/wind_grid_coverage.h"
#include "domain/weather/wind_level.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace qm {
namespace {

QJsonObject windJson(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

// A 3 x 2 grid body with the given U and V data texts and header extras.
QByteArray windBody(const QByteArray& u, const QByteArray& v, const QByteArray& header = R"("nx": 3, "ny": 2, "lo1": -100, "la1": 40, "lo2": -98, "la2": 39, "dx": 1, "dy": 1)")
{
    return R"({"records": [{"header": {"parameterNumber": 2, )" + header + R"(}, "data": )" + u + R"(},
        {"header": {"parameterNumber": 3}, "data": )" + v + R"(}], "level": "850mb", "refTime": "2024-03-01T12:00:00Z",
        "validTime": "2024-03-01T15:00:00+01:00", "forecastTime": 3})";
}

QString formatErrorOf(const QByteArray& body)
{
    try {
        WindGrid::fromJson(windJson(body));
    } catch (const WindGridFormatException& e) {
        return e.message();
    }
    return QStringLiteral("<none>");
}

TEST(WindGridTest, ReadsAGridAndItsTimes)
{
    const WindGrid grid = WindGrid::fromJson(windJson(windBody("[1, 2, 3, 4, null, 6]", "[0, 0, 0, 0, 0, 0]")));
    EXPECT_EQ(grid.nx, 3);
    EXPECT_EQ(grid.ny, 2);
    EXPECT_EQ(grid.level, QStringLiteral("850mb"));
    EXPECT_EQ(grid.forecastTime, 3);
    EXPECT_EQ(grid.validTime, QDateTime(QDate(2024, 3, 1), QTime(14, 0), Qt::UTC));
    EXPECT_EQ(grid.validTime.timeSpec(), Qt::UTC);
    EXPECT_TRUE(std::isnan(grid.u[4]));
    EXPECT_EQ(grid, WindGrid::fromJson(windJson(windBody("[1, 2, 3, 4, null, 6]", "[0, 0, 0, 0, 0, 0]"))));
}

TEST(WindGridTest, MissingTopLevelFieldsTakeTheirDefaults)
{
    const WindGrid grid = WindGrid::fromJson(windJson(R"({"records": [
        {"header": {"parameterNumber": 2, "nx": 1, "ny": 1, "lo1": -100, "la1": 40, "lo2": -100, "la2": 40, "dx": 1, "dy": 1}, "data": [1]},
        {"header": {"parameterNumber": 3}, "data": [2]}]})"));
    EXPECT_EQ(grid.level, QStringLiteral("10m"));
    EXPECT_EQ(grid.refTime, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(grid.validTime, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(grid.forecastTime, 0);
}

TEST(WindGridTest, BrokenBodiesFailWithTheirMessages)
{
    const struct {
        QByteArray body;
        QString message;
    } cases[] = {
        {R"({"records": 5})", "wind grid: missing records array"},
        {R"({})", "wind grid: missing records array"},
        {R"({"records": [{"header": {"parameterNumber": 2}, "data": []}, "junk", {"header": 3}]})",
            "wind grid: missing component(s) u=true v=false"},
        {windBody("[1, 2, 3, 4, 5, 6]", "[1, 2, 3, 4, 5]"), "wind grid: data length 6/5 != nx*ny 6"},
        {windBody("{}", "[1, 2, 3, 4, 5, 6]"), "wind grid: component data is not a list"},
        // The geometry the sampler divides by and walks along is checked as well.
        {windBody("[]", "[]", R"("nx": 0, "ny": 3, "lo1": -100, "la1": 40, "lo2": -98, "la2": 39, "dx": 1, "dy": 1)"),
            "wind grid: empty grid 0x3"},
        {windBody("[1, 2, 3, 4, 5, 6]", "[1, 2, 3, 4, 5, 6]", R"("nx": 3, "ny": 2, "lo1": -100, "la1": 40, "lo2": -98, "la2": 39, "dx": 0, "dy": 1)"),
            "wind grid: non-positive cell size dx=0 dy=1"},
        {windBody("[1, 2, 3, 4, 5, 6]", "[1, 2, 3, 4, 5, 6]", R"("nx": 3, "ny": 2, "lo1": -100, "la1": 39, "lo2": -98, "la2": 40, "dx": 1, "dy": 1)"),
            "wind grid: la1 39 is not north of la2 40"},
        {windBody("[1, 2, 3, 4, 5, 6]", "[1, 2, 3, 4, 5, 6]", R"("nx": 3, "ny": 2, "lo1": -98, "la1": 40, "lo2": -100, "la2": 39, "dx": 1, "dy": 1)"),
            "wind grid: lo1 -98 is not west of lo2 -100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatErrorOf(c.body), c.message) << c.body.toStdString();
    }
    EXPECT_THROW(WindGrid::fromJson(windJson(windBody(R"([1, 2, 3, 4, 5, "x"])", "[1, 2, 3, 4, 5, 6]"))), WindGridTypeError);
    EXPECT_THROW(WindGrid::fromJson(windJson(R"({"level": 5, "records": [
        {"header": {"parameterNumber": 2, "nx": 1, "ny": 1, "lo1": 0, "la1": 0, "lo2": 0, "la2": 0, "dx": 1, "dy": 1}, "data": [1]},
        {"header": {"parameterNumber": 3}, "data": [2]}]})")), WindGridTypeError);
}

TEST(WindGridTest, SamplesBilinearlyAndNotBesideGaps)
{
    const WindGrid grid = WindGrid::fromJson(windJson(windBody("[0, 10, 20, 30, 40, null]", "[0, 0, 0, 0, 0, 0]")));
    EXPECT_EQ(grid.sampleAt(40, -100), std::optional<WindSample>(WindSample{0, 0}));
    EXPECT_DOUBLE_EQ(grid.sampleAt(39.5, -99.5)->u, 20.0);
    EXPECT_FALSE(grid.sampleAt(40.0000001, -100));
    EXPECT_FALSE(grid.sampleAt(40, -100.0000001));
    EXPECT_FALSE(grid.sampleAt(std::nan(""), -100));
    // The absent cell's weight is 0 at (39.5, -99), yet it still spoils the sample.
    EXPECT_FALSE(grid.sampleAt(39.5, -99));
    EXPECT_FALSE(grid.sampleAt(39, -98));
    EXPECT_FALSE(grid.sampleAt(39, -99)); // its east corner is the gap
    ASSERT_TRUE(grid.sampleAt(39, -100));
    EXPECT_DOUBLE_EQ(grid.sampleAt(39, -100)->u, 30.0);
}

TEST(WindGridTest, SampleSpeedAndDirection)
{
    const struct {
        double u, v, direction;
    } cases[] = {{-5, -5, 45}, {10, 0, 270}, {0, -10, 0}, {0, 10, 180}};
    for (const auto& c : cases) {
        EXPECT_NEAR((WindSample{c.u, c.v}.directionDegrees()), c.direction, 1e-9) << c.u << "," << c.v;
    }
    EXPECT_NEAR((WindSample{-5, -5}.speedKnots()), 13.745, 0.001);
}

TEST(WindGridTest, LevelsCarryTheirTexts)
{
    EXPECT_EQ(enumLabel(WindLevel::surface), QStringLiteral("Surface"));
    EXPECT_EQ(windLevelSublabel(WindLevel::surface), QStringLiteral("10 m AGL"));
    EXPECT_EQ(enumLabel(WindLevel::mb850), QStringLiteral("5,000 ft"));
    EXPECT_EQ(windLevelSublabel(WindLevel::mb850), QStringLiteral("850 mb"));
    EXPECT_EQ(enumLabel(WindLevel::mb250), QStringLiteral("FL340"));
    EXPECT_EQ(windLevelFromApiValue(QStringLiteral("10M")), WindLevel::surface);
    EXPECT_EQ(windLevelFromApiValue(QStringLiteral("nonsense")), WindLevel::surface);
    EXPECT_EQ(windLevelFromApiValue(QStringLiteral("300mb")), WindLevel::mb300);
}

LatLngBounds box(double south, double west, double north, double east)
{
    LatLngBounds b;
    b.south = south;
    b.west = west;
    b.north = north;
    b.east = east;
    return b;
}

void expectBox(const LatLngBounds& got, const LatLngBounds& want)
{
    EXPECT_NEAR(got.south, want.south, 1e-9);
    EXPECT_NEAR(got.west, want.west, 1e-9);
    EXPECT_NEAR(got.north, want.north, 1e-9);
    EXPECT_NEAR(got.east, want.east, 1e-9);
}

TEST(WindGridCoverageTest, ClampsPadsAndSnaps)
{
    EXPECT_FALSE(WindGridCoverage::clampToCoverage(box(56, -100, 60, -90)));
    EXPECT_FALSE(WindGridCoverage::clampToCoverage(box(30, -59, 40, -50)));
    expectBox(*WindGridCoverage::clampToCoverage(box(10, -140, 60, -50)), box(20, -134, 55, -60));
    expectBox(WindGridCoverage::pad(box(30, -100, 40, -90)), box(24, -106, 46, -84));
    expectBox(WindGridCoverage::padSnapped(box(30, -100, 40, -90)), box(20, -110, 50, -80));
    expectBox(WindGridCoverage::padSnapped(box(34, -99, 36, -96)), box(32, -102, 38, -94));
    expectBox(WindGridCoverage::padSnapped(box(44.9, -93.6, 45.3, -93.0)), box(44.5, -94.0, 45.75, -92.5));
}

TEST(GridLruCacheTest, FindsWithMarginAndZoomTolerance)
{
    GridLruCache<int> cache;
    const LatLngBounds stored = box(30, -110, 50, -80);
    cache.put(1, stored, 3, QStringLiteral("10m"), 0, 6.0);
    const LatLngBounds request = box(36, -100, 44, -90); // margins 2 and 2.5 fit inside
    EXPECT_TRUE(cache.find(3, QStringLiteral("10m"), 1000, request, 7.49));
    EXPECT_FALSE(cache.find(3, QStringLiteral("10m"), 1000, request, 7.5));
    EXPECT_FALSE(cache.find(4, QStringLiteral("10m"), 1000, request, 6.0));
    EXPECT_FALSE(cache.find(3, QStringLiteral("850mb"), 1000, request, 6.0));
    // Touching the stored edge leaves no quarter margin.
    EXPECT_FALSE(cache.find(3, QStringLiteral("10m"), 1000, box(30, -100, 38, -90), 6.0));
    // Twenty minutes on it still answers; a millisecond later it is gone for good.
    EXPECT_TRUE(cache.find(3, QStringLiteral("10m"), GridLruCache<int>::kMaxAgeMs, request, 6.0));
    EXPECT_FALSE(cache.find(3, QStringLiteral("10m"), GridLruCache<int>::kMaxAgeMs + 1, request, 6.0));
    EXPECT_EQ(cache.size(), 0);
}

TEST(GridLruCacheTest, AStoredGridReachingTheCoverageEdgeAnswersAViewOnThatEdge)
{
    // A zoomed-out view cut to the coverage touches its edges; the stored grid, snapped and held
    // to the same coverage, can reach no further, so that side needs no margin.
    GridLruCache<int> cache;
    const LatLngBounds coverage = box(20, -134, 55, -60);
    cache.put(7, box(20, -134, 55, -60), 0, QStringLiteral("10m"), 0, 3.0);
    const LatLngBounds request = box(20, -130, 40, -100);
    EXPECT_FALSE(cache.find(0, QStringLiteral("10m"), 0, request, 3.0));
    const auto hit = cache.find(0, QStringLiteral("10m"), 0, request, 3.0, coverage);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->value, 7);
    // Away from the coverage edge the quarter margin still holds.
    cache.put(8, box(25, -120, 45, -90), 0, QStringLiteral("10m"), 0, 3.0);
    const auto inner = cache.find(0, QStringLiteral("10m"), 0, box(25, -110, 35, -100), 3.0, coverage);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->value, 7);
}

TEST(GridLruCacheTest, KeepsSixAndReplacesTheSameRequest)
{
    GridLruCache<int> cache;
    for (int i = 0; i < 7; ++i) {
        cache.put(i, box(30, -110, 50, -80), i, QStringLiteral("10m"), 0, 6.0);
    }
    EXPECT_EQ(cache.size(), 6);
    const LatLngBounds request = box(36, -100, 44, -90);
    EXPECT_FALSE(cache.find(0, QStringLiteral("10m"), 0, request, 6.0));
    EXPECT_TRUE(cache.find(1, QStringLiteral("10m"), 0, request, 6.0));
    cache.put(99, box(30, -110, 50, -80), 1, QStringLiteral("10m"), 0, 9.0);
    EXPECT_EQ(cache.size(), 6);
    EXPECT_EQ(cache.find(1, QStringLiteral("10m"), 0, request, 9.0)->value, 99);
}

} // namespace
} // namespace qm
