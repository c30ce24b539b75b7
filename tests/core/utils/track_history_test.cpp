/*
 * Checks how a flight track is thinned, capped and handed out. Points are placed due north of the
 * equator at chosen distances and recorded with made-up times, so both thinning conditions can be
 * set exactly. The distance function is passed in, which lets one test replace it with a failing
 * one.
 */
#include "core/utils/track_history.h"
#include "domain/common/geodesy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qm {
namespace {

// Metres per radian of latitude along the meridian at the equator (WGS-84).
constexpr double kMeridianRadius = 6335439.327;

// Turns metres into degrees of latitude by way of radians: 40 m gives about 0.000362 degrees. The
// fixed radius holds only close to the equator.
LatLng northOfEquator(double metres)
{
    return {metres / kMeridianRadius * 180.0 / std::numbers::pi, 0.0};
}

TrackHistory makeHistory() { return TrackHistory([](const LatLng& a, const LatLng& b) { return Geodesy::distanceMeters(a, b); }); }

const QDateTime kStart = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

TEST(TrackHistoryTest, ThinsByTimeAndRoundedDistance)
{
    struct Case {
        const char* name;
        qint64 afterMs;
        double metres;
        bool kept;
    };
    // A point needs both at least 3 s and a distance that rounds to at least 40 m; a large value
    // of one does not make up for the other.
    const Case cases[] = {
        {"3 s and 39.6 m (rounds to 40)", 3000, 39.6, true},
        {"2.999 s and 100 m", 2999, 100.0, false},
        {"3 s and 39.4 m (rounds to 39)", 3000, 39.4, false},
        {"10 s but 20 m", 10000, 20.0, false},
        {"1 s but 1 km", 1000, 1000.0, false},
    };
    for (const Case& c : cases) {
        TrackHistory history = makeHistory();
        ASSERT_TRUE(history.record({0.0, 0.0}, kStart)) << "the first point is always kept";
        EXPECT_EQ(history.record(northOfEquator(c.metres), kStart.addMSecs(c.afterMs)), c.kept) << c.name;
        // The revision grows only with a kept point, so a rejected one leaves it at 1.
        EXPECT_EQ(history.revision(), c.kept ? 2 : 1) << c.name;
    }
}

TEST(TrackHistoryTest, AFailedDistanceCountsAsFarEnough)
{
    // record() must catch the GeodesyError and keep the point, rather than let the exception reach
    // its caller.
    TrackHistory history([](const LatLng&, const LatLng&) -> double { throw GeodesyError("no convergence"); });
    ASSERT_TRUE(history.record({0.0, 0.0}, kStart));
    EXPECT_TRUE(history.record({0.5, 179.7}, kStart.addSecs(3)));
}

TEST(TrackHistoryTest, KeepsTheNewest4000Points)
{
    TrackHistory history = makeHistory();
    // Steps of 50 m and 3 s pass the thinning, so the cap alone decides what is dropped: point 0
    // goes when the 4001st arrives.
    for (int i = 0; i < 4001; ++i) {
        ASSERT_TRUE(history.record(northOfEquator(i * 50.0), kStart.addSecs(i * 3)));
    }
    const auto positions = history.positions();
    ASSERT_EQ(positions.size(), 4000u);
    EXPECT_EQ(positions.front(), northOfEquator(50.0));
    EXPECT_EQ(positions.back(), northOfEquator(4000 * 50.0));
    // The revision counts kept points, not stored ones, so it passes 4000 and still changes once
    // the history is full.
    EXPECT_EQ(history.revision(), 4001);
}

TEST(TrackHistoryTest, PositionsAreASnapshot)
{
    TrackHistory history = makeHistory();
    history.record({47.0, -122.0}, kStart);
    const auto before = history.positions();
    history.record({47.1, -122.0}, kStart.addSecs(5));
    EXPECT_EQ(before.size(), 1u);
    EXPECT_EQ(history.positions().size(), 2u);
}

} // namespace
} // namespace qm
