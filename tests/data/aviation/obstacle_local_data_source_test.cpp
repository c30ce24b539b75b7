/*
 * Checks the obstacle data source: its rectangle query, its query for several boxes, and the
 * filter that sets a limit, a minimum height, the order and the thread. Small hand-written tables
 * pin down edges, nulls and ordering, while generated databases are compared with plain SQL and
 * with the same query after the spatial tree is dropped. A wrapper that forwards only the one-box
 * query exercises the base class's own handling of several boxes. The last test follows a route
 * from corridor boxes through the query into the profile calculator.
 */
#include "data/aviation/obstacle_local_data_source.h"

#include "bench/support/aviation_database_generator.h"
#include "data/aviation/aviation_database_test.h"
#include "domain/navigation/route_corridor.h"
#include "domain/terrain/route_profile_calculator.h"

#include <algorithm>

namespace qm {
namespace {

using test::idsOf;
using test::runTask;

class ObstacleLocalDataSourceTest : public test::AviationDatabaseTest {};

// The obstacles table has no primary key, so a row may have a null id, as one in the rectangle
// test does.
const QString kObstacleLocalDataSourceSchema = QStringLiteral(
    "CREATE TABLE airports (id TEXT PRIMARY KEY, latitude REAL, longitude REAL);"
    "CREATE TABLE obstacles (id TEXT, latitude REAL, longitude REAL, obstacle_type TEXT, agl_height REAL, "
    "amsl_height REAL, lighting TEXT);");


TEST_F(ObstacleLocalDataSourceTest, MissingTableRaisesUnavailable)
{
    // The database opens normally but has no obstacles table, so the failure belongs to the query
    // and not to opening the file.
    ObstacleLocalDataSourceImpl source(useDatabase(QStringLiteral("CREATE TABLE airports (id TEXT);")));
    try {
        runTask(source.getObstaclesInBounds({.south = 39, .west = -106, .north = 41, .east = -104}));
        // FAIL leaves the test at once, unlike ADD_FAILURE; nothing after it would be worth
        // checking.
        FAIL() << "no error without an obstacles table";
    } catch (const ObstacleDataUnavailableException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("obstacles table not present in the aviation database"));
    }
}

TEST_F(ObstacleLocalDataSourceTest, RectangleFilterOrderAndLimit)
{
    ObstacleLocalDataSourceImpl source(useDatabase(kObstacleLocalDataSourceSchema +
        "INSERT INTO obstacles VALUES "
        "('SHORT', 40.0, -105.0, 'POLE', 150, 5650, 'N'),"
        "('TALL', 40.5, -105.5, 'TOWER', 1200.7, 7000.9, 'R'),"
        "('EDGE', 41.0, -104.0, 'STACK', 300, 5500, 'D'),"   // on the north-east corner
        "('MID', 39.0, -106.0, 'BLDG', 200, 6200, NULL),"     // on the south-west corner, exactly 200 ft
        "('OUT', 41.01, -105.0, 'TOWER', 900, 6000, 'R'),"
        "(NULL, 40.2, -105.2, NULL, NULL, NULL, NULL);"));
    // The bounds include their edges, so both corner rows count, while OUT at 41.01 does not. The
    // null id reads as an empty text and sorts first; the sort is needed because no order was
    // asked for.
    QStringList all = idsOf(runTask(source.getObstaclesInBounds({.south = 39, .west = -106, .north = 41, .east = -104})));
    all.sort();
    EXPECT_EQ(all, (QStringList{"", "EDGE", "MID", "SHORT", "TALL"}));

    // The minimum is inclusive: MID at exactly 200 ft stays, SHORT at 150 goes, and so does the
    // row with a null height. Tallest means height above sea level, so MID at 6200 comes before
    // EDGE at 5500 although EDGE is taller above ground.
    const ObstacleFilter mapLayer{.limit = 1500, .minAglHeightFt = 200, .tallestFirst = true};
    EXPECT_EQ(idsOf(runTask(source.getObstaclesInBounds({.south = 39, .west = -106, .north = 41, .east = -104}, mapLayer))), (QStringList{"TALL", "MID", "EDGE"}));
    // The order applies before the limit. The first two rows of the table are SHORT and TALL, but
    // the two tallest are TALL at 7000 and MID at 6200.
    EXPECT_EQ(idsOf(runTask(source.getObstaclesInBounds({.south = 39, .west = -106, .north = 41, .east = -104}, {.limit = 2, .tallestFirst = true}))),
        (QStringList{"TALL", "MID"}));
    // A negative limit gives nothing. SQLite itself reads a negative LIMIT as no limit, so the
    // value cannot simply be passed through.
    EXPECT_TRUE(runTask(source.getObstaclesInBounds({.south = 39, .west = -106, .north = 41, .east = -104}, {.limit = -1})).isEmpty());

    const QList<Obstacle> tall = runTask(source.getObstaclesInBounds({.south = 40.4, .west = -105.6, .north = 40.6, .east = -105.4}));
    ASSERT_EQ(tall.size(), 1);
    // Heights are cut and not rounded: 1200.7 becomes 1200 and 7000.9 becomes 7000.
    EXPECT_EQ(tall.first(), (Obstacle{"TALL", {40.5, -105.5}, 1200, 7000, "TOWER", "R"}));
    const QList<Obstacle> bare = runTask(source.getObstaclesInBounds({.south = 40.1, .west = -105.3, .north = 40.3, .east = -105.1}));
    ASSERT_EQ(bare.size(), 1);
    // Null columns come back as empty texts and zero heights, so a caller cannot tell a null
    // height from a stored 0.
    EXPECT_EQ(bare.first(), (Obstacle{"", {40.2, -105.2}, 0, 0, "", ""}));
}

TEST_F(ObstacleLocalDataSourceTest, AWorkerQueryAnswersAsTheUiThreadOne)
{
    ObstacleLocalDataSourceImpl source(useDatabase(kObstacleLocalDataSourceSchema +
        "INSERT INTO obstacles VALUES "
        "('SHORT', 40.0, -105.0, 'POLE', 150, 5650, 'N'),"
        "('TALL', 40.5, -105.5, 'TOWER', 1200.7, 7000.9, 'R'),"
        "('OUT', 41.01, -105.0, 'TOWER', 900, 6000, 'R');"));
    const LatLngBounds box{.south = 39, .west = -106, .north = 41, .east = -104};
    for (const ObstacleFilter& filter : {ObstacleFilter{}, ObstacleFilter{.limit = 1, .tallestFirst = true}}) {
        // Only the thread flag differs between the two calls, so any difference in the answers
        // comes from the route taken. Whole obstacles are compared, in order.
        ObstacleFilter offThread = filter;
        offThread.offUiThread = true;
        EXPECT_EQ(runTask(source.getObstaclesInBounds(box, offThread)), runTask(source.getObstaclesInBounds(box, filter)));
    }
}

TEST_F(ObstacleLocalDataSourceTest, AWorkerQueryWithoutTheTableRaisesUnavailable)
{
    ObstacleLocalDataSourceImpl source(useDatabase(QStringLiteral("CREATE TABLE airports (id TEXT);")));
    // The error raised on the worker must reach the waiting caller with its own type, so that
    // callers need one handler for both routes.
    EXPECT_THROW(runTask(source.getObstaclesInBounds({.south = 39, .west = -106, .north = 41, .east = -104}, {.offUiThread = true})),
                 ObstacleDataUnavailableException);
}

TEST_F(ObstacleLocalDataSourceTest, MapQueryMatchesAFullScanOnARealisticDatabase)
{
    bench::generateAviationDatabase(databasePath(), bench::AviationDataSize::small(), 6);
    ObstacleLocalDataSourceImpl source(helper());
    Database* db = runTask(helper().database());
    const double north = 42, east = -100, south = 36, west = -110;
    // The SQL repeats the four bounds above as literals and the minimum height of the filter
    // below; change them together.
    const auto rows = db->query(QStringLiteral("SELECT id, agl_height, amsl_height FROM obstacles WHERE latitude BETWEEN 36 AND 42 "
                                               "AND longitude BETWEEN -110 AND -100 AND agl_height >= 200"));
    // More than 20 rows must match, or the limit of 20 below would cut nothing.
    ASSERT_GT(rows.size(), 20u);
    const QList<Obstacle> found =
        runTask(source.getObstaclesInBounds({.south = south, .west = west, .north = north, .east = east}, {.limit = 20, .minAglHeightFt = 200, .tallestFirst = true}));
    ASSERT_EQ(found.size(), 20);
    std::vector<qint64> heights;
    for (const Row& row : rows) {
        heights.push_back(row.integer("amsl_height"));
    }
    // Sorting through reverse iterators puts the greatest height first.
    std::sort(heights.rbegin(), heights.rend());
    for (int i = 0; i < 20; ++i) {
        // Heights are compared and not ids, because obstacles of equal height may come in either
        // order, and a tie at the limit may be cut either way.
        EXPECT_EQ(found.at(i).amslHeight, heights[static_cast<std::size_t>(i)]);
        EXPECT_GE(found.at(i).aglHeight, 200);
    }
}

// The helper's R*Tree narrows the rows; the answers are those of the plain query, also for rows
// whose position is text or null or whose height is null.
TEST_F(ObstacleLocalDataSourceTest, TreeAndPlainQueryAgree)
{
    bench::generateAviationDatabase(databasePath(), bench::AviationDataSize::small(), 12);
    {
        // The extra rows go in through a connection of their own that closes with this block,
        // before the helper is first used, so they are already in the file when the helper opens
        // it.
        auto db = Database::open(databasePath());
        db->executeScript(QStringLiteral(
            "INSERT INTO obstacles VALUES ('NULLAGL', 39.5, -105.5, 'TOWER', NULL, 6000, 'R'), "
            "('TEXTLAT', 'north', -105.5, 'POLE', 300, 5000, 'N'), "
            "('NULLLAT', NULL, -105.5, 'POLE', 300, 5000, 'N'), ('EDGE', 40.0, -104.0, 'BLDG', 200, 5300, 'D');"));
    }
    ObstacleLocalDataSourceImpl source(helper());
    Database* db = runTask(helper().database());
    // Without the tree the first pass would run the plain query too, and the comparison would show
    // nothing.
    ASSERT_TRUE(db->tableExists(DatabaseHelper::obstacleRtreeTable()));

    // The fields run north, east, south, west, unlike LatLngBounds, and the rows below fill them
    // by position, so the order matters.
    struct Query {
        double north, east, south, west;
        ObstacleFilter filter;
    };
    const std::vector<Query> queries = {
        {40.0, -104.0, 39.0, -106.0, {}},
        {40.0, -104.0, 39.0, -106.0, {.minAglHeightFt = 200}},
        {40.0, -104.0, 39.0, -106.0, {.minAglHeightFt = 0, .tallestFirst = true}},
        {45.0, -95.0, 35.0, -110.0, {.limit = 40, .minAglHeightFt = 200, .tallestFirst = true}},
        {49.0, -67.0, 25.0, -124.0, {.limit = 1500, .minAglHeightFt = 1000, .tallestFirst = true}},
        {30.0, -100.0, 31.0, -99.0, {}}, // south above north: nothing
    };
    // Heights in order where the order is set (equal heights may come either way), else the ids.
    const auto describe = [](QList<Obstacle> obstacles, bool ordered) {
        QStringList items;
        for (const Obstacle& o : obstacles) {
            items.append(ordered ? QString::number(o.amslHeight) : QStringLiteral("%1/%2").arg(o.id).arg(o.amslHeight));
        }
        if (!ordered) {
            items.sort();
        }
        return items.join(QLatin1Char(' ')).toStdString();
    };
    // The answers with the tree are gathered first, because dropping it further down cannot be
    // undone within the test.
    std::vector<std::string> withTree;
    for (const Query& q : queries) {
        withTree.push_back(describe(runTask(source.getObstaclesInBounds({.south = q.south, .west = q.west, .north = q.north, .east = q.east}, q.filter)),
            q.filter.tallestFirst));
    }
    // The row with no height above ground belongs in the unfiltered answer but not in the one with
    // a minimum of 200, two checks further on: a null height meets no minimum.
    EXPECT_NE(withTree[0].find("NULLAGL/6000"), std::string::npos);
    EXPECT_NE(withTree[0].find("EDGE/5300"), std::string::npos);
    EXPECT_EQ(withTree[1].find("NULLAGL/6000"), std::string::npos);
    // Queries 4 and 5 are the extremes: the widest box must find something, and the box with its
    // south above its north must find nothing.
    EXPECT_FALSE(withTree[4].empty());
    EXPECT_TRUE(withTree[5].empty());

    // Drops the tree on the helper's own connection while the source stays in use, so the same
    // object now has to answer without it.
    db->executeScript(QStringLiteral("DROP TABLE obstacles_rtree"));
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const Query& q = queries[i];
        EXPECT_EQ(describe(runTask(source.getObstaclesInBounds({.south = q.south, .west = q.west, .north = q.north, .east = q.east}, q.filter)), q.filter.tallestFirst),
            withTree[i])
            << "query " << i;
    }
}

// Asks the implementation box by box through the one-box query alone, as a source without its
// own per-box query does.
class ObstaclesThroughOneBox : public ObstacleLocalDataSource {
public:
    // Keeps only a reference, so the wrapped source must outlive this object; the test below
    // declares it first.
    explicit ObstaclesThroughOneBox(ObstacleLocalDataSource& inner) : m_inner(inner) {}
    QCoro::Task<QList<Obstacle>> getObstaclesInBounds(const LatLngBounds& bounds, ObstacleFilter filter) override
    {
        // This is a plain function that hands on the inner task, so the count rises on the call
        // itself and not when the task is awaited.
        ++asked;
        return m_inner.getObstaclesInBounds(bounds, filter);
    }
    int asked = 0;

private:
    ObstacleLocalDataSource& m_inner;
};

// Overlapping boxes give each obstacle once, in the table's order; a box across the date line
// reaches both sides; the limit and the order apply to the whole answer; a source with only the
// one-box query answers the same.
TEST_F(ObstacleLocalDataSourceTest, BoxesGiveEachObstacleOnce)
{
    // BOTH lies in the overlap of the two boxes, WEST and EAST in one box each, and BETWEEN at
    // latitude 41.5 is north of both and must never appear.
    ObstacleLocalDataSourceImpl source(useDatabase(kObstacleLocalDataSourceSchema +
        "INSERT INTO obstacles VALUES "
        "('WEST', 40.0, -105.5, 'POLE', 150, 5650, 'N'),"
        "('BOTH', 40.0, -105.0, 'TOWER', 1200, 7000, 'R'),"
        "('EAST', 40.0, -104.5, 'STACK', 300, 5500, 'D'),"
        "('BETWEEN', 41.5, -105.0, 'STACK', 300, 5500, 'D'),"
        "('DATELINE_E', 10.0, 179.8, 'TOWER', 500, 800, 'R'),"
        "('DATELINE_W', 10.0, -179.8, 'TOWER', 600, 900, 'R');"));
    ObstaclesThroughOneBox oneBox(source);
    // The second box first: the answer keeps the table's order all the same.
    const std::vector<LatLngBounds> boxes = {{.south = 39.5, .west = -105.2, .north = 40.5, .east = -104.0},
                                             {.south = 39.5, .west = -106.0, .north = 40.5, .east = -104.8}};
    // An east edge of 180.5 stands for -179.5, so the obstacle at -179.8, which is 180.2 on that
    // scale, falls inside.
    const std::vector<LatLngBounds> dateLine = {{.south = 9.5, .west = 179.5, .north = 10.5, .east = 180.5}};
    struct Case {
        std::vector<LatLngBounds> boxes;
        ObstacleFilter filter;
        QStringList ids;
    };
    // Expected ids are in answer order. With a limit of 2 the tallest are BOTH at 7000 and WEST at
    // 5650, ahead of EAST at 5500. The minimum of 200 drops WEST, which is 150 ft above ground. No
    // boxes give no obstacles.
    const std::vector<Case> cases = {
        {boxes, {}, {"WEST", "BOTH", "EAST"}},
        {boxes, {.offUiThread = true}, {"WEST", "BOTH", "EAST"}},
        {boxes, {.limit = 2, .tallestFirst = true}, {"BOTH", "WEST"}},
        {boxes, {.minAglHeightFt = 200}, {"BOTH", "EAST"}},
        {dateLine, {}, {"DATELINE_E", "DATELINE_W"}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(idsOf(runTask(source.getObstaclesInBoxes(c.boxes, c.filter))), c.ids);
        // The one-box query sets no order unless asked for the tallest first.
        QStringList viaOneBox = idsOf(runTask(oneBox.getObstaclesInBoxes(c.boxes, c.filter)));
        // A copy, so that sorting for the wrapper's answer leaves the case's own order alone.
        QStringList expected = c.ids;
        if (!c.filter.tallestFirst) {
            viaOneBox.sort();
            expected.sort();
        }
        EXPECT_EQ(viaOneBox, expected);
    }
    // Five of the six cases have boxes, so this is one inner query for each of them and none for
    // the empty list. The two overlapping boxes together therefore cost a single one-box query.
    EXPECT_EQ(oneBox.asked, 5);

    ObstacleLocalDataSourceImpl noTable(useDatabase(QStringLiteral("CREATE TABLE airports (id TEXT);")));
    // The query for several boxes reports a missing table with the same exception as the one-box
    // query, also from the worker.
    EXPECT_THROW(runTask(noTable.getObstaclesInBoxes(boxes, {.offUiThread = true})), ObstacleDataUnavailableException);
}

// A route with a dog-leg reads the obstacles of each leg's corridor, none from the empty corner of
// the box around the whole route, and its profile keeps exactly what the whole box gave it.
TEST_F(ObstacleLocalDataSourceTest, ADogLegReadsItsLegsCorridorsOnly)
{
    ObstacleLocalDataSourceImpl source(useDatabase(kObstacleLocalDataSourceSchema +
        "INSERT INTO obstacles VALUES "
        "('LEG1', 40.03, -104.5, 'TOWER', 500, 6000, 'R'),"        // 2 NM off the eastbound leg
        "('EDGE1', 39.94, -104.5, 'TOWER', 500, 6000, 'R'),"       // 3.7 NM south of it
        "('LEG2', 40.5, -104.05, 'TOWER', 500, 9000, 'R'),"        // 2.3 NM off the northbound leg
        "('TURN', 40.02, -103.98, 'POLE', 100, 5500, 'N'),"        // at the turn, in both legs' boxes
        "('OFF1', 39.91, -104.5, 'TOWER', 500, 6000, 'R'),"        // 5.4 NM off: in the route's box only
        "('CORNER', 40.8, -104.8, 'TOWER', 2000, 9900, 'R'),"      // the box's empty corner
        "('CORNER2', 40.95, -104.9, 'POLE', 200, 6000, 'N');"));
    // One degree east, then one degree north, so the box around the route has a large corner in
    // the north-west that neither leg comes near.
    const std::vector<LatLng> route = {{40.0, -105.0}, {40.0, -104.0}, {41.0, -104.0}};
    const double halfWidth = 4.0;

    // The whole-route box is widened by 6 NM and the leg boxes by 4 NM. That brings OFF1, 5.4 NM
    // south of the first leg, into this answer, so all seven rows are read.
    const QList<Obstacle> wholeBox = runTask(source.getObstaclesInBounds(RouteCorridor(route, 6.0).boundingBox()));
    const QList<Obstacle> legBoxes = runTask(source.getObstaclesInBoxes(RouteCorridor(route, halfWidth).legBoxes(), {.offUiThread = true}));
    EXPECT_EQ(wholeBox.size(), 7);
    const QStringList read = idsOf(legBoxes);
    // CORNER is 48 NM north of the first leg and about 36 NM west of the second, inside the
    // route's box but far outside both legs' boxes.
    EXPECT_FALSE(read.contains(QStringLiteral("CORNER")));
    EXPECT_FALSE(read.contains(QStringLiteral("CORNER2")));
    // TURN lies in both legs' boxes and must still be read once, or the profile would show it
    // twice.
    EXPECT_EQ(read.count(QStringLiteral("TURN")), 1);

    const auto profileIds = [&](const QList<Obstacle>& obstacles) {
        RouteProfileCalculator::Input input;
        // Cruising at 8500 ft makes LEG2, with its top at 9000, the conflict among the obstacles
        // along the route; the other tops there are at 6000 ft or lower.
        input.cruiseAltitudeFt = 8500;
        input.routePoints = route;
        // The calculator gets the same half width as the leg boxes and leaves out obstacles beyond
        // it, so extra rows read by the wider box do not change the profile.
        input.corridorHalfWidthNm = halfWidth;
        input.obstacles.assign(obstacles.begin(), obstacles.end());
        QStringList ids;
        for (const ProfileObstacle& o : RouteProfileCalculator::build(input).obstacles) {
            // A conflict is marked with an exclamation mark on the id, so one list compares both
            // which obstacles are kept and how they are judged.
            ids.append(o.id + (o.conflict ? QStringLiteral("!") : QString()));
        }
        ids.sort();
        return ids;
    };
    EXPECT_EQ(profileIds(legBoxes), (QStringList{"EDGE1", "LEG1", "LEG2!", "TURN"}));
    // The calculator gets seven obstacles from one source and fewer from the other, yet must build
    // the same list: reading less may not change what the pilot's profile shows.
    EXPECT_EQ(profileIds(legBoxes), profileIds(wholeBox));
}

} // namespace
} // namespace qm
