/*
 * Exercises how a TfrBloc moves between the network, the disk cache and its periodic refresh. A
 * load goes through a WeatherService to a local HTTP server with prepared answers, and the cache
 * lies in a temporary directory that the tests fill and read through cache objects of their own.
 * One manual clock serves them all, so the refresh comes due only when a test advances it. The
 * answers still arrive through the event loop, which is why the steps wait for a request count, a
 * state or a log line.
 */
#include "presentation/tfr/tfr_bloc.h"

#include "data/auth/authenticated_http_client.h"
#include "data/weather/tfr_disk_cache.h"
#include "data/weather/weather_service.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::FakeHttpServer;
using test::waitUntil;
using Response = FakeHttpServer::Response;

const QString kTfrPath = QStringLiteral("/api/v1/tfrs");

// Builds a successful answer whose entries differ only in their number: a count of 2 with the
// prefix "live/" gives live/0 and live/1. The prefix tells in a failed comparison which answer a
// list came from, and the counts differ between answers for the same reason.
QByteArray tfrListJson(int count, const char* prefix)
{
    QByteArray items;
    for (int i = 0; i < count; ++i) {
        items += (i ? "," : "") + QByteArray(R"({"notamNumber": ")") + prefix + QByteArray::number(i) +
                 R"(", "facility": "ZDV", "effectiveDate": "2025-07-04T18:00:00Z", "expireDate": "2025-07-04T23:00:00Z",
                    "tfrType": "SPECIAL", "altitudeHighFt": 3000, "radiusNm": 3, "centerLat": 39.7, "centerLon": -105.0})";
    }
    return R"({"success": true, "data": [)" + items + "]}";
}

class TfrBlocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the service below is built with the server's base URL.
        ASSERT_TRUE(m_server.start());
        m_bloc = std::make_unique<TfrBloc>(std::make_unique<WeatherService>(m_server.baseUrl(), m_tokens, m_clock),
                                           std::make_unique<TfrDiskCache>(m_dir.path(), m_clock), m_clock);
    }
    void TearDown() override
    {
        // Every request has its answer before the holder goes.
        waitUntil([this] { return m_bloc->state().status != TfrStatus::loading; });
        m_bloc->close();
    }

    // A cache written by an earlier run: count TFRs fetched at the given time.
    void seedCache(int count, const QDateTime& fetchedAt)
    {
        // A separate object on the same directory, so the holder's own cache finds the entries on
        // disk just as after a restart.
        TfrDiskCache cache(m_dir.path(), m_clock);
        std::vector<Tfr> tfrs;
        for (int i = 0; i < count; ++i) {
            Tfr tfr;
            tfr.notamNumber = QStringLiteral("cached/%1").arg(i);
            tfr.effectiveDate = fetchedAt;
            tfr.expireDate = fetchedAt.addDays(1);
            tfrs.push_back(tfr);
        }
        test::runTask(cache.save(tfrs, fetchedAt));
    }

    // Waits for the answer to the n-th request and for the holder to take it.
    bool settledAfter(int requests, TfrStatus status)
    {
        // Both halves are needed: the request is counted when it reaches the server, which is
        // before the holder has taken the answer.
        return waitUntil([&] { return m_server.requestCount(kTfrPath) >= requests && m_bloc->state().status == status; });
    }

    ManualClock m_clock;
    FakeHttpServer m_server;
    AuthenticatedHttpClient m_tokens{m_clock};
    test::TempDir m_dir;
    // Declared last and so destroyed first, while the clock, the server and the directory it works
    // with still exist.
    std::unique_ptr<TfrBloc> m_bloc;
};

TEST_F(TfrBlocTest, FailedFirstLoadServesTheCacheAndKeepsRefreshing)
{
    const QDateTime fetchedAt = QDateTime(QDate(2025, 7, 1), QTime(12, 0), Qt::UTC);
    seedCache(12, fetchedAt);
    // The first answer refuses in its body, through success being false, and the second is for the
    // refresh.
    m_server.on("GET", kTfrPath, {Response::json(R"({"success": false, "error": "upstream down"})"), Response::json(tfrListJson(3, "fresh/"))});
    test::LogCapture logs;

    m_bloc->add(LoadTfrs{});
    ASSERT_TRUE(settledAfter(1, TfrStatus::loaded));
    const TfrState& served = m_bloc->state();
    EXPECT_EQ(served.tfrs.size(), 12u);
    // A list served from the cache counts as loaded, so this flag and the error message are what
    // tell it from a fresh one.
    EXPECT_TRUE(served.fromCache);
    ASSERT_TRUE(served.errorMessage);
    EXPECT_TRUE(served.errorMessage->contains(QStringLiteral("upstream down"))) << served.errorMessage->toStdString();
    EXPECT_EQ(served.lastUpdated, fetchedAt.toLocalTime());
    EXPECT_TRUE(m_bloc->isRefreshRunning());
    EXPECT_TRUE(logs.contains(QStringLiteral("TfrBloc: serving 12 cached TFRs from")));

    // 300 s later the refresh replaces the cached list, clears the error and rewrites the cache.
    m_clock.advance(TfrBloc::kRefreshIntervalMs - 1);
    EXPECT_EQ(m_server.requestCount(kTfrPath), 1);
    m_clock.advance(1);
    // The status was loaded before the refresh as well, so only the change from 12 entries to 3
    // shows that the new list is in.
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().tfrs.size() == 3u; }));
    EXPECT_FALSE(m_bloc->state().fromCache);
    EXPECT_FALSE(m_bloc->state().errorMessage);
    EXPECT_EQ(m_bloc->state().lastUpdated, m_clock.now().toLocalTime());
    // Read from disk by a new object and without waiting, so the test relies on the cache being
    // written by the time the new list is published.
    const auto cached = test::runTask(TfrDiskCache(m_dir.path(), m_clock).load());
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->tfrs, m_bloc->state().tfrs);
}

TEST_F(TfrBlocTest, FailureAfterASuccessKeepsTheListAndServesNoCache)
{
    // Twelve entries against the server's two: if the cache were served after the failure, the
    // size would show it.
    seedCache(12, QDateTime(QDate(2025, 7, 1), QTime(12, 0), Qt::UTC));
    m_server.on("GET", kTfrPath, {Response::json(tfrListJson(2, "live/")), Response::json("{}", 500)});
    m_bloc->add(LoadTfrs{});
    ASSERT_TRUE(settledAfter(1, TfrStatus::loaded));
    ASSERT_EQ(m_bloc->state().tfrs.size(), 2u);

    m_bloc->add(LoadTfrs{});
    ASSERT_TRUE(settledAfter(2, TfrStatus::error));
    EXPECT_EQ(m_bloc->state().tfrs.size(), 2u); // kept, the cache is not served
    EXPECT_FALSE(m_bloc->state().fromCache);
    EXPECT_TRUE(m_bloc->state().errorMessage);

    // A failed refresh keeps the list too.
    test::LogCapture logs;
    m_clock.advance(TfrBloc::kRefreshIntervalMs);
    // The failed refresh changes neither the status nor the list, so the log line is the sign that
    // it has run.
    ASSERT_TRUE(waitUntil([&] { return logs.contains(QStringLiteral("TfrBloc: Error refreshing TFRs: ")); }));
    EXPECT_EQ(m_bloc->state().status, TfrStatus::error);
    EXPECT_EQ(m_bloc->state().tfrs.size(), 2u);
}

TEST_F(TfrBlocTest, ClearStopsTheRefreshAndALaterLoadStartsItAgain)
{
    // This one answer serves all three requests of the test.
    m_server.on("GET", kTfrPath, Response::json(tfrListJson(1, "x/")));
    m_bloc->add(LoadTfrs{});
    ASSERT_TRUE(settledAfter(1, TfrStatus::loaded));
    ASSERT_TRUE(m_bloc->isRefreshRunning());

    m_bloc->add(ClearTfrs{});
    // Checked without waiting, since the clear takes effect within add().
    EXPECT_EQ(m_bloc->state(), TfrState{});
    EXPECT_FALSE(m_bloc->isRefreshRunning());
    m_clock.advance(3 * TfrBloc::kRefreshIntervalMs);
    // Lets a request that was wrongly started reach the server before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server.requestCount(kTfrPath), 1);

    m_bloc->add(LoadTfrs{});
    ASSERT_TRUE(settledAfter(2, TfrStatus::loaded));
    EXPECT_TRUE(m_bloc->isRefreshRunning());
    m_clock.advance(TfrBloc::kRefreshIntervalMs);
    // The clock moved on after the second load, so only the refresh can have set this time. That
    // makes three requests: two loads and one refresh.
    EXPECT_TRUE(waitUntil([&] { return m_bloc->state().lastUpdated == m_clock.now().toLocalTime(); }));
    EXPECT_EQ(m_server.requestCount(kTfrPath), 3);
}

TEST_F(TfrBlocTest, FailedLoadWithoutACacheIsAnErrorAndStillStartsTheRefresh)
{
    m_server.on("GET", kTfrPath, Response::json("{}", 503));
    m_bloc->add(LoadTfrs{});
    ASSERT_TRUE(settledAfter(1, TfrStatus::error));
    EXPECT_TRUE(m_bloc->state().tfrs.empty());
    // With nothing to show, the running refresh is what can still recover without another load.
    EXPECT_TRUE(m_bloc->isRefreshRunning());
}

} // namespace
} // namespace qm
