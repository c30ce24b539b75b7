/*
 * Tests how map tiles are loaded: through a gate that limits open requests, with retries after
 * passing failures, an optional disk cache and a bearer token for signed-in users. A fake server
 * can hold its answers back, which lets a test look at loads while they are open. Most timing runs
 * on a clock moved by hand, while short real waits give the event loop time to deliver what the
 * move set off. Loads are started detached and report into a shared outcome, so many can run side
 * by side.
 */
#include "data/weather_tiles/authenticated_wms_tile_provider.h"

#include "core/error/timeout_exception.h"
#include "data/auth/authenticated_http_client.h"
#include "data/auth/fake_auth_session.h"
#include "data/weather_tiles/tile_disk_cache.h"
#include "platform/network/network_exception.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qm {
namespace {

using test::FakeHttpServer;
using test::waitUntil;
using Response = FakeHttpServer::Response;

// Encodes the same small image on each call, so a test can compare the bytes a load returned with
// a fresh call.
QByteArray tilePng()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(QColor(0, 200, 0, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Response pngResponse(QList<QPair<QByteArray, QByteArray>> headers = {})
{
    Response r;
    r.body = tilePng();
    r.headers = std::move(headers);
    r.headers.append(QPair<QByteArray, QByteArray>("Content-Type", "image/png"));
    return r;
}

// The server keeps this answer back until releaseHeld is called, so the request stays open and can
// run into the receive limit.
Response heldResponse()
{
    Response r = pngResponse();
    r.held = true;
    return r;
}

// One load run on its own; its outcome is kept for the test.
struct LoadOutcome {
    bool done = false;
    QByteArray bytes;
    QString error;
};

// The URL and the outcome are taken by value because a coroutine keeps copies of its parameters in
// its frame, while a reference to a caller's temporary would dangle after the first suspension.
// The provider is a reference and has to outlive the load.
QCoro::Task<void> runLoad(AuthenticatedWmsTileProvider& provider, QString url, std::shared_ptr<LoadOutcome> outcome)
{
    try {
        auto loading = provider.loadBytes(std::move(url));
        outcome->bytes = co_await std::move(loading);
    } catch (const std::exception& e) {
        // A failure is stored as text and not rethrown, since nobody awaits this task and the
        // exception would be lost.
        outcome->error = QString::fromUtf8(e.what());
    }
    // Set last, after success and failure alike, so a test that sees done can read the bytes and
    // the error.
    outcome->done = true;
}

// A QCoro task starts running when it is called and goes on after its Task object is dropped. The
// load has therefore run to its first real wait when this returns, and the shared outcome stays
// valid for whichever side finishes last.
std::shared_ptr<LoadOutcome> startLoad(AuthenticatedWmsTileProvider& provider, const QString& url)
{
    auto outcome = std::make_shared<LoadOutcome>();
    QCoro::Task<void> task = runLoad(provider, url, outcome);
    Q_UNUSED(task);
    return outcome;
}

TEST(TileFetchGate, LetsSixThroughAndPassesFreedSlotsFirstComeFirstServed)
{
    TileFetchGate gate;
    std::vector<int> granted;
    // The captures live in the lambda object and not in the coroutine frame, so the lambda must
    // outlive the suspended tasks. The id is a parameter and is copied into each frame.
    auto take = [&gate, &granted](int id) -> QCoro::Task<void> {
        auto acquiring = gate.acquire();
        co_await std::move(acquiring);
        granted.push_back(id);
    };
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < 9; ++i) {
        tasks.push_back(take(i));
    }
    EXPECT_EQ(granted, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(gate.active(), 6);
    EXPECT_EQ(gate.waiting(), 3);
    // A freed slot goes straight to the longest waiter, which resumes inside this call. The active
    // count therefore stays at 6 while anyone waits.
    gate.release();
    EXPECT_EQ(granted.back(), 6);
    EXPECT_EQ(gate.active(), 6);
    gate.release();
    gate.release();
    EXPECT_EQ(granted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // With the queue empty, six releases give back the six slots still held, by ids 3 to 8.
    for (int i = 0; i < 6; ++i) {
        gate.release();
    }
    EXPECT_EQ(gate.active(), 0);
    gate.release(); // one too many changes nothing
    EXPECT_EQ(gate.active(), 0);
}

TEST(AuthenticatedWmsTileProviderRules, WhichFailuresAreTriedAgain)
{
    // The auto parameter keeps the concrete type of the error, so the exception pointer holds
    // exactly what a real throw would.
    const auto of = [](auto error) { return AuthenticatedWmsTileProvider::isTransient(std::make_exception_ptr(error)); };
    EXPECT_TRUE(of(TimeoutException(30'000)));
    EXPECT_TRUE(of(NetworkException(QStringLiteral("network error: connection refused"), true)));
    // This one and the next two are built alike and differ only in their text, so the text
    // decides: a closed connection is worth another try, a failed TLS handshake or a cancelled
    // request is not.
    EXPECT_TRUE(of(NetworkException(QStringLiteral("network error: connection closed by the server"))));
    EXPECT_FALSE(of(NetworkException(QStringLiteral("network error: TLS handshake failed"))));
    EXPECT_FALSE(of(NetworkException(QStringLiteral("network error: request cancelled"))));
    // A server error may pass, so 5xx is tried again. A 4xx would be answered the same way next
    // time.
    EXPECT_TRUE(of(TileHttpStatusException(500, QStringLiteral("u"))));
    EXPECT_TRUE(of(TileHttpStatusException(503, QStringLiteral("u"))));
    EXPECT_FALSE(of(TileHttpStatusException(404, QStringLiteral("u"))));
    EXPECT_FALSE(of(TileHttpStatusException(401, QStringLiteral("u"))));
    EXPECT_TRUE(of(std::runtime_error("empty tile response from u")));
    EXPECT_FALSE(of(42)); // not an exception at all: a programming error

    // Cloud and visibility tiles get 45 seconds. An empty result means that the provider's usual
    // limit applies.
    EXPECT_EQ(AuthenticatedWmsTileProvider::receiveTimeoutOverride(QStringLiteral("https://h/api/v1/cloud-vis-tiles/ceiling/5/1/2.png?forecastHour=3")),
        45'000);
    EXPECT_EQ(AuthenticatedWmsTileProvider::receiveTimeoutOverride(QStringLiteral("https://h/api/v1/wms-tiles/rain?LAYERS=refd_0000")), std::nullopt);
}

class AuthenticatedWmsTileProviderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.start()); }
    void TearDown() override
    {
        // Held answers are let go first, so loads still waiting on them can end. No load may be
        // left running when the members are destroyed, and a gate that is not back at 0 means some
        // path kept its slot.
        m_server.releaseHeld();
        m_server.waitUntilQuiet();
        waitUntil([this] { return m_provider->inFlight() == 0; }, 5000);
        EXPECT_EQ(m_provider->inFlight(), 0);
        EXPECT_EQ(m_provider->gate().active(), 0);
    }

    QString url(const QString& path) const { return m_server.baseUrl() + path; }

    ManualClock m_clock;
    FakeHttpServer m_server;
    test::FakeAuthSession m_session;
    AuthenticatedHttpClient m_tokens{m_clock};
    test::TempDir m_dir;
    TileDiskCache m_disk{m_dir.path(), m_clock};
    // Declared last, so it is destroyed first, before the disk cache, the token client and the
    // clock it was given.
    std::unique_ptr<AuthenticatedWmsTileProvider> m_provider =
        std::make_unique<AuthenticatedWmsTileProvider>(AuthenticatedWmsTileProvider::headersOf(m_tokens), &m_disk, m_clock);
};

TEST_F(AuthenticatedWmsTileProviderTest, TwentyTilesKeepSixOpenAtTheServerAndTheRestFollowInTurn)
{
    m_server.on("GET", QStringLiteral("/api/v1/tiles/*"), heldResponse());
    // Without the disk cache's reads (which end in any order on their workers) the loads reach
    // the gate in the order they were asked for.
    m_provider = std::make_unique<AuthenticatedWmsTileProvider>(AuthenticatedWmsTileProvider::headersOf(m_tokens), nullptr, m_clock);
    int highest = 0;
    QObject::connect(m_provider.get(), &AuthenticatedWmsTileProvider::inFlightChanged, [&highest](int n) { highest = std::max(highest, n); });
    std::vector<std::shared_ptr<LoadOutcome>> loads;
    for (int i = 0; i < 20; ++i) {
        loads.push_back(startLoad(*m_provider, url(QStringLiteral("/api/v1/tiles/%1.png").arg(i))));
    }
    // Loads waiting at the gate count as in flight too: 6 open at the server and 14 queued.
    EXPECT_EQ(m_provider->inFlight(), 20);
    EXPECT_EQ(highest, 20);
    // The six requests of one wave may arrive in any order on their connections, so waves are
    // compared as sets. The size check makes a missing request fail the comparison instead of
    // reading past the end.
    const auto pathsOf = [this](int from, int to) {
        QSet<QString> paths;
        const auto& all = m_server.requests();
        for (int i = from; i < to && i < static_cast<int>(all.size()); ++i) {
            paths.insert(all[static_cast<std::size_t>(i)].path);
        }
        return paths;
    };
    const auto expected = [](int from, int to) {
        QSet<QString> paths;
        for (int i = from; i < to; ++i) {
            paths.insert(QStringLiteral("/api/v1/tiles/%1.png").arg(i));
        }
        return paths;
    };
    ASSERT_TRUE(waitUntil([this] { return m_server.requests().size() == 6; }));
    // The sixth request alone proves no limit. This pause gives a seventh the time to show up.
    QTest::qWait(100);
    EXPECT_EQ(m_server.requests().size(), 6u);
    EXPECT_EQ(pathsOf(0, 6), expected(0, 6));
    EXPECT_EQ(m_provider->gate().waiting(), 14);

    // Each answer frees one slot for the next load in the order they asked.
    EXPECT_EQ(m_server.releaseHeld(), 6);
    ASSERT_TRUE(waitUntil([this] { return m_server.requests().size() == 12; }));
    QTest::qWait(100);
    EXPECT_EQ(m_server.requests().size(), 12u);
    EXPECT_EQ(pathsOf(6, 12), expected(6, 12));
    // Releases wave after wave until nothing is held and all loads are done. After the first 12
    // requests, 8 remain, which go out as 6 and then 2.
    while (m_server.releaseHeld() > 0 || !std::all_of(loads.begin(), loads.end(), [](const auto& l) { return l->done; })) {
        QTest::qWait(20);
    }
    for (const auto& load : loads) {
        EXPECT_EQ(load->bytes, tilePng()) << load->error.toStdString();
    }
    EXPECT_EQ(m_server.requests().size(), 20u);
    EXPECT_EQ(m_provider->inFlight(), 0);
}

TEST_F(AuthenticatedWmsTileProviderTest, TwoTimeOutsThenASuccessWaitTwoHundredFiftyAndFiveHundredMilliseconds)
{
    const QString path = QStringLiteral("/api/v1/radar/composite/5/6/7.png");
    // The answers are used in turn: two that never come in time, then the tile.
    m_server.on("GET", path, std::vector<Response>{heldResponse(), heldResponse(), pngResponse()});
    auto load = startLoad(*m_provider, url(path));
    // Each request is let out only once it has reached the server and the client knows it went:
    // from then on only the receive limit runs.
    const auto sent = [this, &path](int n) {
        const bool arrived = waitUntil([&] { return m_server.requestCount(path) == n; });
        QTest::qWait(150);
        return arrived;
    };
    // Moves the clock, then waits in real time so that a request set off by the move can arrive
    // before they are counted. The wait also lets the client notice a time-out and begin its pause
    // at the current clock time.
    const auto quietAfter = [this, &path](qint64 advanceMs) {
        m_clock.advance(advanceMs);
        QTest::qWait(100);
        return m_server.requestCount(path);
    };
    ASSERT_TRUE(sent(1));
    // The first attempt has timed out, but no new request may follow yet, because the pause of 250
    // ms has only begun.
    EXPECT_EQ(quietAfter(AuthenticatedWmsTileProvider::kReceiveTimeoutMs), 1);
    EXPECT_EQ(quietAfter(249), 1);
    m_clock.advance(1);
    ASSERT_TRUE(sent(2));
    EXPECT_EQ(quietAfter(AuthenticatedWmsTileProvider::kReceiveTimeoutMs), 2);
    // The second pause is twice the first: still quiet after 499 ms, and the third request goes
    // out on the next one.
    EXPECT_EQ(quietAfter(499), 2);
    m_clock.advance(1);
    ASSERT_TRUE(sent(3));
    ASSERT_TRUE(waitUntil([&] { return load->done; }));
    EXPECT_EQ(load->bytes, tilePng()) << load->error.toStdString();
}

TEST_F(AuthenticatedWmsTileProviderTest, CloudBaseTilesWaitFortyFiveSecondsForTheirAnswer)
{
    const QString cloud = QStringLiteral("/api/v1/cloud-vis-tiles/ceiling/6/10/20.png");
    const QString radar = QStringLiteral("/api/v1/radar/composite/6/10/20.png");
    m_server.on("GET", cloud, heldResponse());
    m_server.on("GET", radar, heldResponse());
    auto cloudLoad = startLoad(*m_provider, url(cloud + QStringLiteral("?forecastHour=3")));
    auto radarLoad = startLoad(*m_provider, url(radar));
    ASSERT_TRUE(waitUntil([&] { return m_server.requests().size() == 2; }));
    QTest::qWait(60);
    // At 30 s the radar tile's attempt ends; the cloud tile's runs on.
    m_clock.advance(30'000);
    // The radar load gives its slot back for the length of its pause, so other tiles can use it.
    // The clock stands still here, so the pause cannot end early.
    ASSERT_TRUE(waitUntil([&] { return m_provider->gate().active() == 1; }));
    // The new answers apply to later requests only. The cloud request that is already open stays
    // held.
    m_server.on("GET", cloud, pngResponse());
    m_server.on("GET", radar, pngResponse());
    m_clock.advance(250);
    ASSERT_TRUE(waitUntil([&] { return radarLoad->done; }));
    EXPECT_EQ(m_server.requestCount(radar), 2);
    // 30,000 + 250 + 14,749 = 44,999 ms, one short of the cloud tile's limit.
    m_clock.advance(14'749);
    QTest::qWait(60);
    EXPECT_EQ(m_provider->gate().active(), 1);
    EXPECT_EQ(m_server.requestCount(cloud), 1);
    // At 45 s it ends too, and the next attempt brings the tile.
    m_clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return m_provider->gate().active() == 0; }));
    m_clock.advance(250);
    ASSERT_TRUE(waitUntil([&] { return cloudLoad->done; }));
    EXPECT_EQ(cloudLoad->bytes, tilePng());
    EXPECT_EQ(m_server.requestCount(cloud), 2);
}

TEST_F(AuthenticatedWmsTileProviderTest, AMaxAgeAnswerIsServedFromDiskWithoutARequestUntilItExpires)
{
    const QString path = QStringLiteral("/api/v1/wms-tiles/rain");
    m_server.on("GET", path, pngResponse({{"Cache-Control", "public, max-age=300"}}));
    const QString tile = url(path + QStringLiteral("?LAYERS=refd_0030&BBOX=1,2,3,4"));
    EXPECT_EQ(test::runTask(m_provider->loadBytes(tile)), tilePng());
    // The bytes are handed out without waiting for the disk write, so the test waits for the file.
    // A second load started too soon would miss it and go to the server.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(QDir(m_disk.directory()).filePath(TileDiskCache::fileNameFor(tile))); }));
    EXPECT_EQ(test::runTask(m_provider->loadBytes(tile)), tilePng());
    EXPECT_EQ(m_server.requestCount(path), 1);
    // 300 seconds are 300,000 ms. At exactly that age the tile has already expired, so the next
    // load makes a request.
    m_clock.advance(300'000);
    EXPECT_EQ(test::runTask(m_provider->loadBytes(tile)), tilePng());
    EXPECT_EQ(m_server.requestCount(path), 2);
}

TEST_F(AuthenticatedWmsTileProviderTest, TheBearerGoesWithEveryTileOnceThePilotIsSignedIn)
{
    const QString path = QStringLiteral("/api/v1/wms-tiles/echo_tops");
    m_server.on("GET", path, pngResponse());
    // The two loads use different queries, so the second is another tile and cannot be served from
    // anything kept for the first.
    test::runTask(m_provider->loadBytes(url(path + QStringLiteral("?a=1"))));
    // The session arrives after the provider was built, so the headers have to be looked up for
    // each request and not once at construction.
    m_tokens.initialize(&m_session);
    test::runTask(m_provider->loadBytes(url(path + QStringLiteral("?a=2"))));
    const auto requests = m_server.requestsTo(path);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].header("Authorization").isEmpty());
    EXPECT_EQ(requests[1].header("Authorization"), QByteArray("Bearer header.payload.signature"));
}

TEST(AuthenticatedWmsTileProviderAnswers, FourHundredsFailAtOnceFiveHundredsAndEmptyAnswersThreeTimes)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.start());
    // This test runs on the system clock, so the pauses are real: a tile tried three times waits
    // 250 + 500 ms, well inside the 10 seconds allowed below.
    AuthenticatedHttpClient tokens{Clock::system()};
    AuthenticatedWmsTileProvider provider(AuthenticatedWmsTileProvider::headersOf(tokens), nullptr, Clock::system());
    const struct {
        const char* name;
        Response response;
        int requests;
        const char* error;
    } cases[] = {
        {"404", Response::text("gone", 404), 1, "HTTP 404"},
        {"503", Response::text("busy", 503), 3, "HTTP 503"},
        {"empty", Response::text("", 200), 3, "empty tile response from "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A path of its own for each case starts its request count at zero.
        const QString path = QStringLiteral("/api/v1/wms-tiles/") + QString::fromLatin1(c.name);
        server.on("GET", path, c.response);
        const QString tile = server.baseUrl() + path + QStringLiteral("?LAYERS=x");
        auto load = startLoad(provider, tile);
        ASSERT_TRUE(waitUntil([&] { return load->done; }, 10'000));
        EXPECT_EQ(server.requestCount(path), c.requests);
        EXPECT_TRUE(load->error.contains(QString::fromLatin1(c.error))) << load->error.toStdString();
        if (QByteArray(c.name) == "empty") {
            // The message ends in the full tile URL, query included.
            EXPECT_EQ(load->error, QStringLiteral("empty tile response from ") + tile);
        }
        EXPECT_EQ(provider.inFlight(), 0);
    }
    server.waitUntilQuiet();
}

TEST_F(AuthenticatedWmsTileProviderTest, ViewsBuildTheMapViewsUrlsAndDecodeTheTiles)
{
    m_server.on("GET", QStringLiteral("/api/v1/wms-tiles/rain"), pngResponse());
    m_server.on("GET", QStringLiteral("/api/v1/radar/composite/*"), pngResponse());
    WmsOptions wms;
    wms.baseUrl = url(QStringLiteral("/api/v1/wms-tiles/rain?"));
    wms.layers = {QStringLiteral("refd_0030")};
    auto rain = m_provider->forWms(wms);
    auto radar = m_provider->forUrlTemplate(url(QStringLiteral("/api/v1/radar/composite/{z}/{x}/{y}.png")));
    // The two views share one provider, so their keys must differ or tiles of one layer could be
    // taken for the other's.
    EXPECT_NE(rain->cacheKey(), radar->cacheKey());
    EXPECT_FALSE(test::runTask(rain->loadTile({5, 7, 12})).isNull());
    EXPECT_FALSE(test::runTask(radar->loadTile({5, 7, 12})).isNull());
    const auto wmsRequest = m_server.requestsTo(QStringLiteral("/api/v1/wms-tiles/rain")).at(0);
    // The server records only path and query, so the base URL is cut from the expected address
    // before the two are compared.
    EXPECT_EQ(wmsRequest.url.toString(QUrl::FullyEncoded), TileLayer::wmsTileUrl(wms, {5, 7, 12}).toString(QUrl::FullyEncoded).mid(m_server.baseUrl().size()));
    EXPECT_EQ(m_server.requestsTo(QStringLiteral("/api/v1/radar/composite/5/7/12.png")).size(), 1u);
}

} // namespace
} // namespace qm
