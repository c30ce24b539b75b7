/*
 * Drives the cloud and visibility grid store against a local fake HTTP server and a clock moved by
 * hand. Tests that load register an answer per forecast hour, run the store's coroutine to its end
 * and then look at the grid handed back, at what the store still holds and at how many requests
 * reached the server. Decoded grids and the archives they came from are counted apart, because a
 * grid can expire while its archive stays. The request count is what tells a fetch from a decode
 * of a kept archive.
 */
#include "data/weather_grids/cloud_vis_grid_store.h"

#include "data/auth/authenticated_http_client.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/npz_writer.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::FakeHttpServer;
using test::runTask;
using Response = FakeHttpServer::Response;

QByteArray hourArchive(int hour) { return test::cloudVisArchive({.forecastHour = hour}).archive(); }

// The cycle goes in a response header beside the archive, so a test can pair an archive with any
// cycle text, even one that names no real time.
Response gridAnswer(int hour, const QByteArray& cycle)
{
    Response r;
    r.body = hourArchive(hour);
    r.headers = {{QByteArrayLiteral("x-cloudvis-cycle"), cycle}};
    return r;
}

QString gridPath(int hour) { return QStringLiteral("/api/v1/cloud-vis-grids/%1").arg(hour); }

class CloudVisGridStoreTest : public ::testing::Test {
protected:
    // The store takes the base URL in its constructor, so the server must be listening first. That
    // is why the store is a pointer filled here and not a plain member.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_store = std::make_unique<CloudVisGridStore>(m_server.baseUrl(), m_tokens, m_clock);
    }
    void TearDown() override { m_server.waitUntilQuiet(); }

    CloudVisGridStore::Grid load(int hour) { return runTask(m_store->get(hour)); }

    // Members are destroyed in reverse order: the store goes first, then the token client, then
    // the server and the clock they were built on.
    ManualClock m_clock;
    FakeHttpServer m_server;
    AuthenticatedHttpClient m_tokens{m_clock};
    std::unique_ptr<CloudVisGridStore> m_store;
};

TEST_F(CloudVisGridStoreTest, TwoGetsWhileLoadingShareOneRequestAndCountTheLoad)
{
    m_server.on("GET", gridPath(6), gridAnswer(6, "2024030112"));
    std::vector<int> counts;
    QObject::connect(m_store.get(), &CloudVisGridStore::loadingCountChanged, [&](int n) { counts.push_back(n); });
    auto first = m_store->get(6);
    // Both calls are made before either is awaited, so this one finds hour 6 still loading and
    // joins that load.
    auto second = m_store->get(6);
    const CloudVisGridStore::Grid a = runTask(std::move(first));
    const CloudVisGridStore::Grid b = runTask(std::move(second));
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->cycle, QStringLiteral("2024030112"));
    EXPECT_EQ(m_server.requestCount(gridPath(6)), 1);
    // The count goes up once and down once. A second caller that joins a running load does not
    // raise it to 2.
    EXPECT_EQ(counts, (std::vector<int>{1, 0}));
    EXPECT_EQ(m_store->resident(6), a);
}

// Bad answers come back as an empty grid, not as an exception. Among them are a 404, an empty
// body, a server error, an archive for hour 5 given to a request for hour 6, and a cycle in month
// 13.
TEST_F(CloudVisGridStoreTest, AnswersWithoutAGridYieldNothing)
{
    Response noCycle;
    noCycle.body = hourArchive(1);
    Response wrongHour = gridAnswer(5, "2024030112");
    const struct {
        int hour;
        Response answer;
    } cases[] = {{1, Response::text("", 404)}, {2, Response::text("", 200)}, {3, noCycle}, {4, Response::text("oops", 500)},
        {6, wrongHour}, {7, gridAnswer(7, "2024131212")}};
    test::LogCapture logs;
    for (const auto& c : cases) {
        m_server.on("GET", gridPath(c.hour), c.answer);
        EXPECT_FALSE(load(c.hour)) << c.hour;
    }
    EXPECT_TRUE(logs.contains(QStringLiteral("cloud-vis grid 4 fetch failed: HTTP 500")));
    EXPECT_TRUE(logs.contains(QStringLiteral("cloud-vis grid 6: CloudVisGridDecodeException: forecast_hour 5 != requested 6")));
    EXPECT_EQ(m_store->residentCount(), 0);
    // A refused archive must not stay behind, since a later get would decode it instead of asking
    // the server again.
    EXPECT_EQ(m_store->archiveCount(), 0);
}

TEST_F(CloudVisGridStoreTest, CycleWalkback)
{
    // The last two digits are the hour, so the cycles are 12:00, 08:00 and 09:00. Age is measured
    // from the newest cycle seen, not from the clock, which never moves in this test.
    m_server.on("GET", gridPath(0), gridAnswer(0, "2024030112"));
    m_server.on("GET", gridPath(1), gridAnswer(1, "2024030108"));
    m_server.on("GET", gridPath(2), gridAnswer(2, "2024030109"));
    ASSERT_TRUE(load(0));
    EXPECT_FALSE(load(1)); // four hours older than the newest
    ASSERT_TRUE(load(2));  // three hours: still admitted
    m_server.on("GET", gridPath(3), gridAnswer(3, "2024030116"));
    ASSERT_TRUE(load(3));
    // 16:00 drops everything before 13:00, grids and kept archives alike.
    EXPECT_FALSE(m_store->resident(0));
    EXPECT_FALSE(m_store->resident(2));
    EXPECT_TRUE(m_store->resident(3));
    EXPECT_EQ(m_store->archiveCount(), 1);
}

TEST_F(CloudVisGridStoreTest, CycleTexts)
{
    EXPECT_EQ(CloudVisGridStore::cycleTimeOf(QStringLiteral("2024022918")), QDateTime(QDate(2024, 2, 29), QTime(18, 0), Qt::UTC));
    // Refused in turn: nine digits, month 13, 29 February in a year that is not a leap year, hour
    // 24, letters for the hour, and no text.
    for (const QString& text : {QStringLiteral("202402291"), QStringLiteral("2024132918"), QStringLiteral("2023022918"),
             QStringLiteral("2024022924"), QStringLiteral("20240229xx"), QStringLiteral("")}) {
        EXPECT_FALSE(CloudVisGridStore::cycleTimeOf(text)) << text.toStdString();
    }
}

TEST_F(CloudVisGridStoreTest, AGridStaysThirtyMinutesThenDecodesAgainFromItsArchive)
{
    m_server.on("GET", gridPath(6), gridAnswer(6, "2024030112"));
    const CloudVisGridStore::Grid first = load(6);
    ASSERT_TRUE(first);
    // A grid is aging only after 25 minutes and up to 30. At exactly 25 it is not yet, and once it
    // has expired it no longer is.
    m_clock.advance(25 * 60 * 1000);
    EXPECT_FALSE(m_store->isAging(6));
    m_clock.advance(1);
    EXPECT_TRUE(m_store->isAging(6));
    // 25 min + 1 ms + 5 min - 1 ms comes to exactly 30 minutes since the load.
    m_clock.advance(5 * 60 * 1000 - 1);
    EXPECT_EQ(m_store->resident(6), first); // exactly 30 minutes old
    m_clock.advance(1);                     // the clock's least step past it
    EXPECT_FALSE(m_store->isAging(6));
    EXPECT_FALSE(m_store->resident(6));
    const CloudVisGridStore::Grid again = load(6);
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
    EXPECT_EQ(m_server.requestCount(gridPath(6)), 1); // decoded from the kept archive
    EXPECT_FALSE(m_store->isAging(6));
    // Only a refresh goes to the network while an admissible archive is kept.
    ASSERT_TRUE(runTask(m_store->refresh(6)));
    EXPECT_EQ(m_server.requestCount(gridPath(6)), 2);
}

TEST_F(CloudVisGridStoreTest, AnOlderCycleKeepsTheResidentGridAndItsBytesAreNotKept)
{
    // The two answers are served in turn. The second cycle is one hour older, which the three-hour
    // limit would admit, so it is the newer resident grid that keeps it out.
    m_server.on("GET", gridPath(6), {gridAnswer(6, "2024030112"), gridAnswer(6, "2024030111")});
    const CloudVisGridStore::Grid newer = load(6);
    const CloudVisGridStore::Grid answer = runTask(m_store->refresh(6));
    EXPECT_EQ(answer, newer);
    EXPECT_EQ(m_store->archiveCount(), 1);
}

TEST_F(CloudVisGridStoreTest, KeepsFourGridsAndSixteenArchives)
{
    // Seventeen loads are one more than the archive limit. Hours 13 to 16 remain as grids and
    // hours 1 to 16 as archives.
    for (int hour = 0; hour < 17; ++hour) {
        m_server.on("GET", gridPath(hour), gridAnswer(hour, "2024030112"));
        ASSERT_TRUE(load(hour));
    }
    EXPECT_EQ(m_store->residentCount(), 4);
    EXPECT_EQ(m_store->archiveCount(), 16);
    EXPECT_TRUE(m_store->resident(13));
    EXPECT_FALSE(m_store->resident(12));
    // Hour 0's archive went first: it needs the network again; hour 1's does not.
    ASSERT_TRUE(load(1));
    // Hour 0 comes after hour 1 on purpose: fetching it adds an archive to a full set and pushes
    // another one out.
    ASSERT_TRUE(load(0));
    EXPECT_EQ(m_server.requestCount(gridPath(1)), 1);
    EXPECT_EQ(m_server.requestCount(gridPath(0)), 2);
}

TEST_F(CloudVisGridStoreTest, EvictAllDuringALoadDiscardsIt)
{
    Response held = gridAnswer(6, "2024030112");
    held.held = true;
    m_server.on("GET", gridPath(6), held);
    auto loading = m_store->get(6);
    // The eviction has to fall in the middle of the load, so the test waits until the request is
    // at the server, where the held answer keeps it open.
    ASSERT_TRUE(test::waitUntil([&] { return m_server.requestCount(gridPath(6)) == 1; }));
    m_store->evictAll();
    m_server.releaseHeld();
    // The waiting caller gets an empty grid. Storing the late answer would bring back what
    // evictAll had just cleared.
    EXPECT_FALSE(runTask(std::move(loading)));
    EXPECT_EQ(m_store->residentCount(), 0);
    EXPECT_EQ(m_store->archiveCount(), 0);
    EXPECT_EQ(m_store->loadingCount(), 0);
}

} // namespace
} // namespace qm
