/*
 * Loads route profiles through the real cubit and view, over a small terrain file and a fake
 * obstacle source, and checks the figures, texts and messages that result. Inputs go in through
 * setInputs(), the cubit loads asynchronously, and settle() runs the event loop until loading
 * ends, after which the tests read the cubit's state or the view's labels. Routes run east along
 * the equator so that distances in nautical miles turn directly into degrees. Gates in the fake
 * hold a load open to show the loading message or to make answers arrive out of order. The last
 * two tests call the summary and range functions directly on a hand-made profile.
 */
#include "presentation/route/route_profile_view.h"

#include "data/aviation/obstacle_local_data_source.h"
#include "data/terrain/terrain_service.h"
#include "domain/navigation/navigation_calculations.h"
#include "presentation/route/route_profile_cubit.h"
#include "presentation/route/route_profile_painter.h"
#include "support/coroutine_gate.h"
#include "support/temp_dir.h"
#include "support/terrain_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <numbers>

namespace qm {
namespace {

// Degrees of longitude on the equator per great-circle nautical mile.
constexpr double kProfileDegPerNm = 180.0 / (std::numbers::pi * NavigationCalculations::earthRadiusNm);

// A point the given miles east and north of latitude 0, longitude 0. A mile is about a sixtieth of
// a degree here, so 30 miles east is about half a degree. The longitude step fits near the
// equator; further north the same step would cover less ground.
LatLng profileEast(double nm, double northNm = 0)
{
    return {northNm * kProfileDegPerNm, nm * kProfileDegPerNm};
}

Obstacle profileObstacle(const char* id, LatLng at, int amsl)
{
    Obstacle o;
    o.id = QString::fromLatin1(id);
    o.location = at;
    o.amslHeight = amsl;
    return o;
}

// Builds a route along the equator from distances in miles, so {0, 30} is a 30 mile leg from P0 to
// P30.
std::vector<Waypoint> profileRoute(std::initializer_list<double> alongNm)
{
    std::vector<Waypoint> route;
    for (double nm : alongNm) {
        Waypoint w;
        w.identifier = QStringLiteral("P%1").arg(nm);
        w.location = profileEast(nm);
        route.push_back(w);
    }
    return route;
}

// The obstacles of the area, answered at once or held until the test opens a gate, or the
// aviation database without an obstacles table.
class ProfileObstacles : public ObstacleLocalDataSource {
public:
    QList<Obstacle> obstacles;
    bool gated = false;
    bool missingTable = false;
    // One gate per held query, in the order the queries came, so gates[0] belongs to the oldest
    // load. Each gate is allocated on its own because a coroutine is waiting on it while the
    // vector may grow and move its elements.
    std::vector<std::unique_ptr<test::CoroutineGate>> gates;
    std::vector<ObstacleFilter> filters;

    QCoro::Task<QList<Obstacle>> getObstaclesInBounds(const LatLngBounds&, ObstacleFilter filter) override
    {
        // Recorded before any waiting, so a test can see the filter of a query that is still held.
        filters.push_back(filter);
        if (gated) {
            gates.push_back(std::make_unique<test::CoroutineGate>());
            auto waiting = gates.back()->wait();
            co_await waiting;
        }
        // Checked after the gate, so a held load shows its loading state first and fails once it
        // is released.
        if (missingTable) {
            throw ObstacleDataUnavailableException(QStringLiteral("obstacles table not present in the aviation database"));
        }
        co_return obstacles;
    }
};

class RouteProfileViewTest : public ::testing::Test {
protected:
    RouteProfileViewTest() : m_terrain(m_temp.path())
    {
        // 500 ft everywhere within a degree of the equator's crossing with the prime meridian.
        test::writeTerrainFile(m_terrain.databasePath(), {-1.0, -1.0, 1.0, 1.0, 1, 1, 7200.0}, test::terrainBlob({500}));
        m_obstacles = std::make_shared<ProfileObstacles>();
        auto holder = std::make_unique<RouteProfileCubit>(m_terrain, m_obstacles, m_clock);
        // The view takes ownership of the cubit; this plain pointer is kept for reading its state
        // and is good for as long as the view holds it.
        m_holder = holder.get();
        m_view = new RouteProfileView(std::move(holder), &m_window);
        m_view->resize(700, 400);
        m_window.resize(700, 400);
        m_window.show();
    }
    // A gate a test left shut could keep the state loading until settle() gave up after ten
    // seconds, so the gates are opened before the wait.
    ~RouteProfileViewTest() override
    {
        // Let every load finish before the holder goes.
        for (const auto& gate : m_obstacles->gates) {
            gate->open();
        }
        settle();
    }

    // Runs the event loop until the cubit is no longer loading and returns false after ten
    // seconds. It has to follow setInputs(), because a cubit that has not begun to load counts as
    // settled.
    bool settle()
    {
        return QTest::qWaitFor([this] { return !m_holder->state().loading; }, 10000);
    }
    QString text(const char* key) const { return m_view->findChild<QLabel*>(QString::fromLatin1(key))->text(); }

    // The order matters: the terrain service takes its path from m_temp, and members are destroyed
    // in reverse, so the window and the view in it go before the clock, obstacles and terrain they
    // use.
    test::TempDir m_temp;
    TerrainService m_terrain;
    ManualClock m_clock;
    std::shared_ptr<ProfileObstacles> m_obstacles;
    QWidget m_window;
    RouteProfileCubit* m_holder = nullptr;
    RouteProfileView* m_view = nullptr;
};

TEST_F(RouteProfileViewTest, ClimbAndDescentMeetOnAShortRoute)
{
    m_view->setInputs(profileRoute({0, 30}), 5500, std::nullopt);
    ASSERT_TRUE(settle());
    const std::shared_ptr<const RouteProfile> profile = m_holder->state().profile;
    ASSERT_TRUE(profile);
    // 5000 ft at 300 ft per NM is 16.7 NM each way, more than the route: both shrink to 15.
    EXPECT_NEAR(profile->totalDistanceNm, 30, 1e-6);
    EXPECT_NEAR(profile->topOfClimbNm, 15, 1e-6);
    EXPECT_NEAR(profile->topOfDescentNm, 15, 1e-6);
    // Read from the terrain file, whose single cell is 500 ft.
    EXPECT_EQ(profile->departureElevationFt, 500);
    EXPECT_EQ(profile->samples.size(), 120u);
    EXPECT_TRUE(profile->terrainComplete);
    EXPECT_TRUE(m_view->message().isEmpty());
    // The ground is 5000 ft below the cruise, but climb and descent begin and end near it. Those
    // low ends must not turn the summary into a terrain warning.
    EXPECT_EQ(text("key_route_profile_summary"), QStringLiteral("Clear: no terrain or obstacles within 1000ft of your route"));
    EXPECT_EQ(text("key_route_profile_terrain_coverage"), QStringLiteral("Terrain: CONUS coverage"));
    // The corridor's obstacles are read off the UI thread.
    ASSERT_FALSE(m_obstacles->filters.empty());
    EXPECT_TRUE(m_obstacles->filters.back().offUiThread);
}

TEST_F(RouteProfileViewTest, ObstaclesInTheCorridorAndTheirConflicts)
{
    // All four lie between 40 and 60 miles. At 300 ft per mile the climb ends near mile 16.7 and
    // the descent begins near 83.3, so each is measured against the full 5500 ft cruise. The 9000
    // ft one would be a conflict if the corridor let it in.
    m_obstacles->obstacles = {
        profileObstacle("edge", profileEast(40, 4.0), 1000),      // 4 NM off: kept
        profileObstacle("outside", profileEast(40, -4.1), 9000), // 4.1 NM off: left out
        profileObstacle("mast", profileEast(50, 1), 4500),       // exactly 1000 ft below the cruise: conflict
        profileObstacle("tower", profileEast(60, -2), 4600),
    };
    m_view->setInputs(profileRoute({0, 100}), 5500, std::nullopt);
    ASSERT_TRUE(settle());
    const std::shared_ptr<const RouteProfile> profile = m_holder->state().profile;
    ASSERT_TRUE(profile);
    ASSERT_EQ(profile->obstacleCount(), 3);
    EXPECT_EQ(profile->obstacles[0].id, QStringLiteral("edge"));
    // 1000 ft is 4500 ft under the cruise, so this one is counted in the corridor but not as a
    // conflict.
    EXPECT_FALSE(profile->obstacles[0].conflict);
    EXPECT_TRUE(profile->obstacles[1].conflict);
    // The mast is 1000 ft below the cruise and the tower 900 ft. Both count, as the limit itself
    // is included.
    EXPECT_EQ(text("key_route_profile_summary"), QStringLiteral("2 obstacles within 1000ft of your route"));
    EXPECT_EQ(text("key_route_profile_obstacle_coverage"), QStringLiteral("Obstacles: 3 in corridor"));
    EXPECT_EQ(RouteProfileView::summary(*profile).iconColor, QColor::fromRgba(RouteProfilePainter::conflictRed));
}

TEST_F(RouteProfileViewTest, MessagesForNoCruiseNoDataAndLoading)
{
    m_view->setInputs(profileRoute({0, 30}), std::nullopt, std::nullopt);
    EXPECT_EQ(m_view->message(), QStringLiteral("Set a cruise altitude to see terrain and obstacle clearance."));
    // Zero is treated like a missing altitude, not as a cruise at sea level.
    m_view->setInputs(profileRoute({0, 30}), 0, std::nullopt);
    EXPECT_EQ(m_view->message(), QStringLiteral("Set a cruise altitude to see terrain and obstacle clearance."));

    m_obstacles->gated = true;
    m_obstacles->missingTable = true;
    m_view->setInputs(profileRoute({0, 30}), 4500, std::nullopt);
    // Read straight after setInputs(), without running the event loop, so the loading message has
    // to appear at once.
    EXPECT_EQ(m_view->message(), QStringLiteral("Analyzing route corridor…"));
    // The query may start later than setInputs() returns; without this wait back() could be called
    // on an empty vector.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_obstacles->gates.empty(); }, 5000));
    m_obstacles->gates.back()->open();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(m_holder->state().error);
    EXPECT_EQ(m_view->message(), QStringLiteral("Obstacle data unavailable."));
}

TEST_F(RouteProfileViewTest, OnlyTheNewestLoadIsShown)
{
    m_obstacles->gated = true;
    m_view->setInputs(profileRoute({0, 100}), 5500, std::nullopt);
    // Waiting for the first query before sending new inputs ties gates[0] to the 5500 ft load and
    // gates[1] to the 9500 ft one.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_obstacles->gates.size() == 1; }, 5000));
    m_view->setInputs(profileRoute({0, 100}), 9500, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_obstacles->gates.size() == 2; }, 5000));
    // The newer answer first, then the older one: the older must not replace it.
    m_obstacles->gates[1]->open();
    // This succeeds while the older load is still held, so the loading flag follows the newest
    // load.
    ASSERT_TRUE(settle());
    ASSERT_TRUE(m_holder->state().profile);
    EXPECT_EQ(m_holder->state().profile->cruiseAltitudeFt, 9500);
    m_obstacles->gates[0]->open();
    // Nothing is meant to change, so there is no condition to wait for; the pause gives the older
    // answer time to arrive and be dropped.
    QTest::qWait(100);
    EXPECT_EQ(m_holder->state().profile->cruiseAltitudeFt, 9500);

    // Another aircraft alone reloads nothing; new geometry does.
    const quint64 loads = m_holder->loadsStarted();
    Aircraft aircraft;
    aircraft.id = QStringLiteral("a1");
    m_view->setInputs(profileRoute({0, 100}), 9500, aircraft);
    EXPECT_EQ(m_holder->loadsStarted(), loads);
    // The last point moves from 100 to 90 miles, which is a new geometry and must start exactly
    // one more load.
    m_view->setInputs(profileRoute({0, 90}), 9500, aircraft);
    EXPECT_EQ(m_holder->loadsStarted(), loads + 1);
}

TEST(RouteProfileViewTextsTest, SummaryLines)
{
    RouteProfile profile;
    profile.totalDistanceNm = 40;
    struct Case {
        bool terrainComplete;
        bool terrainConflict;
        int obstacleConflicts;
        QString text;
    };
    // The third case sets a terrain conflict on incomplete terrain and expects it to be passed
    // over: terrain that was not fully evaluated is reported as such, not as a conflict.
    const Case cases[] = {
        {true, false, 1, QStringLiteral("1 obstacle within 1000ft of your route")},
        {true, true, 0, QStringLiteral("Terrain within 1000ft of your route")},
        {false, true, 0, QStringLiteral("No obstacles within 1000ft; terrain not evaluated")},
        {true, false, 0, QStringLiteral("Clear: no terrain or obstacles within 1000ft of your route")},
    };
    for (const Case& c : cases) {
        profile.terrainComplete = c.terrainComplete;
        profile.samples = {{0, 500, c.terrainConflict}};
        // assign() replaces the list, so a count of zero also clears the obstacles left by the
        // case before.
        profile.obstacles.assign(static_cast<std::size_t>(c.obstacleConflicts), ProfileObstacle{.conflict = true});
        EXPECT_EQ(RouteProfileView::summary(profile).text, c.text);
    }
    EXPECT_EQ(RouteProfileView::terrainCoverageText(profile), QStringLiteral("Terrain: CONUS coverage"));
    profile.terrainComplete = false;
    EXPECT_EQ(RouteProfileView::terrainCoverageText(profile), QStringLiteral("Terrain: not evaluated (no terrain data / outside coverage)"));
}

TEST(RouteProfileViewTextsTest, PainterRangeCoversEverythingWithHeadroom)
{
    RouteProfile profile;
    profile.totalDistanceNm = 20;
    profile.cruiseAltitudeFt = 6000;
    profile.departureElevationFt = -20;
    profile.samples = {{0, -20, false}, {20, 900, false}};
    // Set above the 6000 ft cruise, so the obstacle decides the top of the range.
    profile.obstacles = {ProfileObstacle{.amslHeightFt = 7000}};
    const RouteProfilePainter::Range range = RouteProfilePainter::verticalRange(profile);
    EXPECT_DOUBLE_EQ(range.bottom, -20);
    // The span from -20 to 7000 is 7020 ft. Twelve percent of it, 842.4, plus 100 puts the top at
    // 7942.4, while the bottom stays at the lowest ground with no margin.
    EXPECT_DOUBLE_EQ(range.top, 7000 + 7020 * 0.12 + 100);
}

} // namespace
} // namespace qm
