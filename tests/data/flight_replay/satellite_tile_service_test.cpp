/*
 * Drives SatelliteTileService against a local HTTP server with prepared answers, and checks which
 * tiles it asks for, in what order and batches, and what it keeps after success, failure or
 * disposal. A test sets a route, fetches a box given as south, north, west, east, then compares
 * the server's recorded requests with the tiles the service holds. Held answers freeze a fetch
 * halfway so that its state can be examined. The choice of tiles for a large box is checked
 * through static functions, with no server.
 */
#include "data/flight_replay/satellite_tile_service.h"

#include "core/utils/clock.h"
#include "support/fake_http_server.h"
#include "support/imagery_tiles.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTest>

namespace qm {
namespace {

using test::runTask;

// Shared by the URL template, the routes and the expected request paths, so all three change
// together.
const QString kImageryPath = QStringLiteral("/arcgis/rest/services/World_Imagery/MapServer/tile/");

class SatelliteTileServiceTest : public ::testing::Test {
protected:
    SatelliteTileServiceTest() { m_server.start(); }
    // A destructor's body runs before the members are destroyed, so the wait still has a live
    // server. Services local to a test body are already gone by then.
    ~SatelliteTileServiceTest() override { m_server.waitUntilQuiet(); }

    QString urlTemplate() const { return m_server.baseUrl() + kImageryPath + QStringLiteral("{z}/{y}/{x}"); }
    // A box well inside one tile.
    static std::array<double, 4> boxIn(int column, int row)
    {
        // A tile at zoom 12 is 360 / 4096 = 0.088 degrees wide, so 0.001 degrees either side of
        // its centre stays inside it. The result is in the argument order of fetchTilesForBounds:
        // south, north, west, east.
        const double lat = test::tileCentreLatitude(row), lon = test::tileCentreLongitude(column);
        return {lat - 0.001, lat + 0.001, lon - 0.001, lon + 0.001};
    }

    ManualClock m_clock;
    test::FakeHttpServer m_server;
};

TEST_F(SatelliteTileServiceTest, FetchesTheTileRowBeforeColumnAndSamplesItsPixels)
{
    // Only this path is given a picture. The path puts row 1583 before column 655, while the tile
    // key, 12_655_1583, puts the column first.
    m_server.on("GET", kImageryPath + QStringLiteral("12/1583/655"), test::FakeHttpServer::Response::text(test::solidTilePng(QColor(10, 120, 200))));
    SatelliteTileService service(m_clock, urlTemplate());
    const auto box = boxIn(655, 1583);
    EXPECT_EQ(runTask(service.fetchTilesForBounds(box[0], box[1], box[2], box[3])), 1);
    ASSERT_EQ(m_server.requests().size(), 1u);
    EXPECT_EQ(m_server.requests()[0].path, kImageryPath + QStringLiteral("12/1583/655"));
    EXPECT_TRUE(service.tiles().contains(QStringLiteral("12_655_1583")));
    // Four bytes for each of 256 by 256 pixels: the tile is held as decoded pixels, not as the PNG
    // that arrived.
    EXPECT_EQ(service.tiles().value(QStringLiteral("12_655_1583")).size(), 256 * 256 * 4);
    EXPECT_TRUE(service.isReady());
    EXPECT_EQ(service.sampleColorAt(test::tileCentreLatitude(1583), test::tileCentreLongitude(655)), qRgb(10, 120, 200));
    // The next column was not fetched, so sampling there gives no colour at all instead of a
    // default one.
    EXPECT_EQ(service.sampleColorAt(test::tileCentreLatitude(1583), test::tileCentreLongitude(656)), std::nullopt);

    // Held tiles are not asked again; dispose drops them.
    EXPECT_EQ(runTask(service.fetchTilesForBounds(box[0], box[1], box[2], box[3])), 1);
    // The second fetch still returns 1, because tiles already held count toward the result, yet
    // the server has seen no new request.
    EXPECT_EQ(m_server.requests().size(), 1u);
    service.dispose();
    EXPECT_FALSE(service.isReady());
}

TEST_F(SatelliteTileServiceTest, FailedTilesAreLeftOutAndOnlyErrorsAreLogged)
{
    struct Case {
        test::FakeHttpServer::Response answer;
        bool logged;
    };
    // An HTTP error status is passed over in silence, while a body that is no picture and a
    // dropped connection each leave one log line.
    const std::vector<Case> cases{
        {test::FakeHttpServer::Response::text("", 404), false},
        {test::FakeHttpServer::Response::text("busy", 503), false},
        {test::FakeHttpServer::Response::text("not a picture"), true},
        {test::FakeHttpServer::Response::dropped(), true},
    };
    for (const Case& c : cases) {
        // Each row starts from cleared routes, a new log capture and a new service, so nothing
        // from the row before can decide its outcome.
        m_server.clearRoutes();
        m_server.on("GET", kImageryPath + QStringLiteral("*"), c.answer);
        test::LogCapture log;
        SatelliteTileService service(m_clock, urlTemplate());
        const auto box = boxIn(700, 1500);
        EXPECT_EQ(runTask(service.fetchTilesForBounds(box[0], box[1], box[2], box[3])), 0);
        EXPECT_FALSE(service.isReady());
        EXPECT_EQ(log.contains(QStringLiteral("SatelliteTileService: failed to fetch tile 12_700_1500: ")), c.logged) << c.answer.status;
        // Counting every line that names the service also catches a second message or one worded
        // differently.
        EXPECT_EQ(log.count(QStringLiteral("SatelliteTileService")), c.logged ? 1 : 0);
    }
}

TEST_F(SatelliteTileServiceTest, AsksSixAtATimeColumnByColumn)
{
    test::FakeHttpServer::Response held = test::FakeHttpServer::Response::text(test::solidTilePng(Qt::darkGreen));
    // The server keeps these answers back until releaseHeld, which lets the test count the
    // requests that are out at one moment.
    held.held = true;
    m_server.on("GET", kImageryPath + QStringLiteral("*"), held);
    SatelliteTileService service(m_clock, urlTemplate());
    // Columns 700..702, rows 1500..1503: 12 tiles.
    const double north = test::tileCentreLatitude(1500), south = test::tileCentreLatitude(1503);
    const double west = test::tileCentreLongitude(700), east = test::tileCentreLongitude(702);
    std::optional<int> held_count;
    std::vector<std::pair<int, int>> progress;
    // A QCoro task starts as soon as it is created, so requests can go out before anything awaits
    // it. The callback holds progress by reference, so the vector must outlive the fetch.
    auto fetching = service.fetchTilesForBounds(south, north, west, east, {}, [&progress](int done, int total) { progress.emplace_back(done, total); });
    // The task and the output pointer are parameters, not captures: the lambda object dies at the
    // end of this statement, while parameters are kept in the coroutine's own frame. When the
    // fetch ends, the count is stored, and the wait below sees it.
    QCoro::Task<void> watch = [](QCoro::Task<int> task, std::optional<int>* out) -> QCoro::Task<void> { *out = co_await std::move(task); }(std::move(fetching), &held_count);
    Q_UNUSED(watch);

    QSet<QString> firstBatch;
    // Twelve tiles make two batches. Releasing the first six answers is what lets the next six
    // requests start.
    for (int batch = 0; batch < 2; ++batch) {
        ASSERT_TRUE(test::waitUntil([this, batch] { return int(m_server.requests().size()) == 6 * (batch + 1); }));
        QTest::qWait(100); // no seventh request while six are out
        EXPECT_EQ(int(m_server.requests().size()), 6 * (batch + 1));
        m_server.releaseHeld();
    }
    ASSERT_TRUE(test::waitUntil([&held_count] { return held_count.has_value(); }));
    EXPECT_EQ(*held_count, 12);
    for (int i = 0; i < 6; ++i) {
        firstBatch.insert(m_server.requests()[std::size_t(i)].path);
    }
    // The first batch: every row of column 700, then column 701 from its first row.
    QSet<QString> expected;
    // Four rows of column 700 and two of column 701 make six. The paths are compared as a set
    // because requests sent together can arrive in any order.
    for (const auto& [row, column] : std::vector<std::pair<int, int>>{{1500, 700}, {1501, 700}, {1502, 700}, {1503, 700}, {1500, 701}, {1501, 701}}) {
        expected.insert(kImageryPath + QStringLiteral("12/%1/%2").arg(row).arg(column));
    }
    EXPECT_EQ(firstBatch, expected);
    // Progress comes once per finished batch, not once per tile.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{6, 12}, {12, 12}}));
}

TEST_F(SatelliteTileServiceTest, DisposingMidFetchKeepsNothingAndStopsAfterTheBatch)
{
    test::FakeHttpServer::Response held = test::FakeHttpServer::Response::text(test::solidTilePng(Qt::darkGreen));
    held.held = true;
    m_server.on("GET", kImageryPath + QStringLiteral("*"), held);
    auto service = std::make_unique<SatelliteTileService>(m_clock, urlTemplate());
    // Row numbers grow toward the south, so row 1500 gives the northern edge and row 1503 the
    // southern one.
    const double north = test::tileCentreLatitude(1500), south = test::tileCentreLatitude(1503);
    // The test owns this task, which outlives the service destroyed below and is run to its end
    // afterwards.
    QCoro::Task<int> fetching = service->fetchTilesForBounds(south, north, test::tileCentreLongitude(700), test::tileCentreLongitude(702));
    ASSERT_TRUE(test::waitUntil([this] { return m_server.requests().size() == 6; }));
    service->dispose();
    EXPECT_FALSE(service->isReady());
    service.reset(); // the screen went: the answers still arrive, to nobody
    m_server.releaseHeld();
    EXPECT_EQ(runTask(std::move(fetching)), 0);
    // Gives a second batch time to show itself; six of the twelve tiles were never asked for.
    QTest::qWait(100);
    EXPECT_EQ(m_server.requests().size(), 6u);
}

TEST(SatelliteTileListTest, ABoxOfMoreThan256TilesTakesThoseNearestTheTrack)
{
    // A small box: every tile, column by column.
    const auto small = SatelliteTileService::tilesToFetch(test::tileCentreLatitude(1501), test::tileCentreLatitude(1500),
                                                          test::tileCentreLongitude(700), test::tileCentreLongitude(701), {});
    // With no track, a box under the limit yields all its tiles, here two columns of two rows.
    EXPECT_EQ(small, (std::vector<SatelliteTileService::TileId>{{700, 1500}, {700, 1501}, {701, 1500}, {701, 1501}}));

    // 200 NM by 200 NM at 40 degrees north: about 2,500 tiles; a diagonal track across it.
    const double south = 38.33, north = 41.67, west = -106.2, east = -101.8;
    std::vector<LatLng> track;
    // Steps of about 0.033 by 0.044 degrees are roughly half a tile each way, so the 101 points
    // follow the diagonal without gaps.
    for (int i = 0; i <= 100; ++i) {
        track.push_back({south + (north - south) * i / 100.0, west + (east - west) * i / 100.0});
    }
    const auto list = SatelliteTileService::tilesToFetch(south, north, west, east, track);
    ASSERT_EQ(int(list.size()), SatelliteTileService::kMaxTiles);
    QSet<QString> chosen;
    for (const auto& t : list) {
        chosen.insert(SatelliteTileService::tileKey(t.column, t.row));
    }
    // Every tile under the track is held, and none is far from it.
    int underTrack = 0;
    for (const LatLng& p : track) {
        EXPECT_TRUE(chosen.contains(SatelliteTileService::tileKey(SatelliteTileService::lngToTileX(p.longitude), SatelliteTileService::latToTileY(p.latitude))));
        ++underTrack;
    }
    EXPECT_GT(underTrack, 0);
    for (const auto& t : list) {
        // Starts above any possible gap, since zoom 12 has only 4096 columns and rows.
        int nearest = 1 << 20;
        for (const LatLng& p : track) {
            // The distance is the larger of the column gap and the row gap, so a limit of 3 allows
            // the block of 7 by 7 tiles around a track point.
            nearest = std::min(nearest, std::max(std::abs(t.column - SatelliteTileService::lngToTileX(p.longitude)),
                                                 std::abs(t.row - SatelliteTileService::latToTileY(p.latitude))));
        }
        EXPECT_LE(nearest, 3) << t.column << "," << t.row;
    }
    // Nearness to the track decides which tiles are chosen, but the list is still returned column
    // by column, like that of the small box.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.column != b.column ? a.column < b.column : a.row < b.row;
    }));
}

} // namespace
} // namespace qm
