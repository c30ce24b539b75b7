/*
 * Checks when an ObstacleBloc loads obstacles for a map view, how many it keeps and which answers
 * it ignores. Most tests put SQL rows into a small database, send a view with a zoom level and
 * wait for the status to change. The test of overlapping requests uses a gated source instead,
 * which lets it choose the order of the answers and needs no waiting.
 */
#include "presentation/obstacle/obstacle_bloc.h"

#include "data/aviation/aviation_database_test.h"
#include "data/aviation/obstacle_local_data_source.h"
#include "support/coroutine_gate.h"
#include "support/run_task.h"

#include <QSignalSpy>

namespace qm {
namespace {

using test::waitUntil;

// The unavailable case creates an airports table too, so the obstacles table is what makes the
// difference there.
const QString kObstacleBlocTable = QStringLiteral(
    "CREATE TABLE airports (id TEXT PRIMARY KEY, latitude REAL, longitude REAL);"
    "CREATE TABLE obstacles (id TEXT, latitude REAL, longitude REAL, obstacle_type TEXT, agl_height REAL, amsl_height REAL, "
    "lighting TEXT);");

// `count` towers of 300 ft spread inside 40..40.5 N, 105..105.5 W.
QString obstacleBlocTowers(int count)
{
    // The division is between integers, so the longitude moves one step per 50 towers: tower 1600
    // stands at 40.0, -105.18 with its top at 6600 ft. Tops rise with i, so the last tower is the
    // tallest. The recursion starts at 1, so even a count of 0 would insert one row.
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO obstacles SELECT 'O' || i, 40.0 + (i % 50) * 0.01, -105.5 + (i / 50) * 0.01, 'TOWER', 300, "
                          "5000 + i, 'R' FROM n;")
        .arg(count);
}

class ObstacleBlocTest : public test::AviationDatabaseTest {
protected:
    void TearDown() override
    {
        // Null in the gated test, which makes its own bloc, and after the cap test, which has
        // reset it.
        if (m_bloc) {
            m_bloc->close();
        }
    }
    ObstacleBloc& blocOver(const QString& sql)
    {
        // A second call destroys the bloc before it, so a reference returned earlier must not be
        // used afterwards.
        m_bloc = std::make_unique<ObstacleBloc>(std::make_shared<ObstacleLocalDataSourceImpl>(useDatabase(sql)), m_clock);
        return *m_bloc;
    }
    // South, west, north, east. The box has room to spare around the generated towers, so the
    // bounds cut none of them off.
    static LoadObstaclesInView view(double zoom) { return {39.9, -105.6, 40.6, -104.9, zoom}; }

    ManualClock m_clock;
    std::unique_ptr<ObstacleBloc> m_bloc;
};

TEST_F(ObstacleBlocTest, BelowZoomNineNothingIsLoaded)
{
    ObstacleBloc& bloc = blocOver(kObstacleBlocTable + obstacleBlocTowers(10));
    QSignalSpy changes(&bloc, &BlocBase::stateChanged);
    bloc.add(view(8.9));
    // Zoomed out too far, the event does not even signal a change.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(bloc.state().status, ObstacleStatus::initial);

    bloc.add(view(9.0));
    ASSERT_TRUE(waitUntil([&] { return bloc.state().status == ObstacleStatus::loaded; }));
    EXPECT_EQ(bloc.state().obstacles.size(), 10u);
    bloc.add(view(8.9));
    // Going back below 9 empties the list at once but leaves the status at loaded.
    EXPECT_EQ(bloc.state(), (ObstacleState{ObstacleStatus::loaded, {}, false}));
}

TEST_F(ObstacleBlocTest, TheCapMarksTheListTruncated)
{
    struct Case {
        int towers;
        std::size_t loaded;
        bool truncated;
    };
    // Exactly 1500 already counts as truncated: reaching the cap is the sign, even when nothing
    // was left out.
    for (const Case& c : {Case{1499, 1499, false}, Case{1500, 1500, true}, Case{1600, 1500, true}}) {
        ObstacleBloc& bloc = blocOver(kObstacleBlocTable + obstacleBlocTowers(c.towers));
        bloc.add(view(10));
        ASSERT_TRUE(waitUntil([&] { return bloc.state().status == ObstacleStatus::loaded; }));
        EXPECT_EQ(bloc.state().obstacles.size(), c.loaded) << c.towers;
        EXPECT_EQ(bloc.state().truncated, c.truncated) << c.towers;
        // The tallest (MSL) first.
        EXPECT_EQ(bloc.state().obstacles.front().amslHeight, 5000 + c.towers) << c.towers;
        // The bloc is closed and destroyed before the helper goes, and blocOver() then sets up the
        // next case.
        m_bloc->close();
        m_bloc.reset();
        m_helper.reset();
    }
}

TEST_F(ObstacleBlocTest, ObstaclesUnder200FtAglAreNeverLoaded)
{
    // LOW has the higher top above sea level, 5400 against 5300, so it is the height above ground
    // that shuts it out. 200 itself is let in.
    ObstacleBloc& bloc = blocOver(kObstacleBlocTable + QStringLiteral("INSERT INTO obstacles VALUES "
                                                                      "('LOW', 40.1, -105.1, 'POLE', 199, 5400, 'N'),"
                                                                      "('OK', 40.2, -105.2, 'TOWER', 200, 5300, 'R');"));
    bloc.add(view(12));
    ASSERT_TRUE(waitUntil([&] { return bloc.state().status == ObstacleStatus::loaded; }));
    ASSERT_EQ(bloc.state().obstacles.size(), 1u);
    EXPECT_EQ(bloc.state().obstacles.front().id, QStringLiteral("OK"));
}

TEST_F(ObstacleBlocTest, ADatabaseWithoutTheTableIsUnavailable)
{
    ObstacleBloc& bloc = blocOver(QStringLiteral("CREATE TABLE airports (id TEXT);"));
    // Asking again must not turn the missing table into an empty loaded list.
    for (int i = 0; i < 2; ++i) {
        bloc.add(view(11));
        ASSERT_TRUE(waitUntil([&] { return bloc.state().status == ObstacleStatus::unavailable; }));
        EXPECT_TRUE(bloc.state().obstacles.empty());
        EXPECT_FALSE(bloc.state().truncated);
    }
}

// Answers in the order the test opens their gates.
class GatedObstacles : public ObstacleLocalDataSource {
public:
    // One gate per call, in the order of the requests. The pointers keep each gate at its address
    // when the vector grows while earlier calls still wait on theirs.
    std::vector<std::unique_ptr<test::CoroutineGate>> gates;
    QCoro::Task<QList<Obstacle>> getObstaclesInBounds(const LatLngBounds& bounds, ObstacleFilter) override
    {
        gates.push_back(std::make_unique<test::CoroutineGate>());
        // The gate is picked before the coroutine suspends, so a later call that appends another
        // does not change which one this call waits for.
        auto waiting = gates.back()->wait();
        co_await waiting;
        Obstacle obstacle;
        // The south edge serves as the id, so an answer names its request: bounds starting at 5
        // give "5".
        obstacle.id = QString::number(bounds.south);
        obstacle.aglHeight = 300;
        co_return QList<Obstacle>{obstacle};
    }
};

TEST_F(ObstacleBlocTest, AnAnswerOlderThanTheLatestRequestIsDropped)
{
    auto source = std::make_shared<GatedObstacles>();
    ObstacleBloc bloc(source, m_clock);
    bloc.add(LoadObstaclesInView{1, 0, 2, 1, 10});
    bloc.add(LoadObstaclesInView{5, 0, 6, 1, 10});
    ASSERT_EQ(source->gates.size(), 2u);
    // The newer request is answered first. open() resumes the waiting call on the spot, so the
    // state can be checked without polling.
    source->gates[1]->open();
    ASSERT_EQ(bloc.state().obstacles.size(), 1u);
    EXPECT_EQ(bloc.state().obstacles.front().id, QStringLiteral("5"));
    source->gates[0]->open();
    ASSERT_EQ(bloc.state().obstacles.size(), 1u);
    EXPECT_EQ(bloc.state().obstacles.front().id, QStringLiteral("5"));

    // A load still on its way when the layer is switched off brings nothing back.
    bloc.add(LoadObstaclesInView{7, 0, 8, 1, 10});
    bloc.add(ClearObstacles{});
    source->gates[2]->open();
    EXPECT_EQ(bloc.state(), ObstacleState{});
    // A local bloc, which the fixture's TearDown() does not close.
    bloc.close();
}

} // namespace
} // namespace qm
