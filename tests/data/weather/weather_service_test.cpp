#include "data/weather/weather_service.h"

#include "data/auth/authenticated_http_client.h"
#include "data/auth/http_client_exception.h"
#include "data/weather/weather_service_exception.h"
#include "data/auth/fake_auth_session.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>

namespace qm {
namespace {

using test::FakeHttpServer;
using test::runTask;
using test::waitUntil;
using Response = FakeHttpServer::Response;

const QByteArray kDenver = R"({"stationId": "KDEN", "rawText": "KDEN 011453Z 27015KT 10SM FEW080 05/M05 A3012",
    "observationTime": "2025-03-01T14:53:00Z", "latitude": 39.86, "longitude": -104.67, "flightCategory": "VFR"})";

QByteArray envelope(const QByteArray& data) { return R"({"success": true, "data": )" + data + "}"; }

// Lets the event loop deliver what is already under way (a refused connection answers at once).
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

class WeatherServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_service = std::make_unique<WeatherService>(m_server.baseUrl(), m_tokens, m_clock);
    }

    void signIn() { m_tokens.initialize(&m_session); }

    template <typename T>
    std::optional<QString> serviceError(QCoro::Task<T>&& task)
    {
        const auto error = test::exceptionOf<WeatherServiceException>(std::move(task));
        return error ? std::optional<QString>(error->message()) : std::nullopt;
    }

    ManualClock m_clock;
    FakeHttpServer m_server;
    test::FakeAuthSession m_session;
    AuthenticatedHttpClient m_tokens{m_clock};
    std::unique_ptr<WeatherService> m_service;
};

TEST_F(WeatherServiceTest, RefusedConnectionIsRetriedAfter300And600MsThenAnswersEmpty)
{
    const QString unreachable = m_server.baseUrl();
    m_server.stop();
    WeatherService service(unreachable, m_tokens, m_clock);
    test::LogCapture logs;
    const QString retry1 = QStringLiteral("WeatherService: connect failure on /metar — retry 1: connectionError");
    const QString retry2 = QStringLiteral("WeatherService: connect failure on /metar — retry 2: connectionError");

    auto metars = service.getMetars({QStringLiteral("KDEN")});
    ASSERT_TRUE(waitUntil([&] { return logs.contains(retry1); }));
    m_clock.advance(299);
    settle();
    EXPECT_FALSE(logs.contains(retry2)); // the second attempt waits the whole 300 ms
    m_clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return logs.contains(retry2); }));
    m_clock.advance(599);
    settle();
    EXPECT_FALSE(metars.isReady()); // the third attempt waits 600 ms
    m_clock.advance(1);
    EXPECT_TRUE(runTask(std::move(metars)).empty());
    EXPECT_EQ(logs.count(QStringLiteral("WeatherService: connect failure on /metar")), 2); // three attempts in all
    EXPECT_TRUE(logs.contains(QStringLiteral("WeatherService.getMetars failed: network error: connection refused")));
}

TEST_F(WeatherServiceTest, ConnectionNotMadeWithinTenSecondsIsRetried)
{
    m_server.on("GET", "/api/v1/metar", Response::json(envelope("[" + kDenver + "]")));
    test::LogCapture logs;
    auto metars = m_service->getMetars({QStringLiteral("KDEN")});
    // No event has run yet, so the client cannot know of a connection. (Qt's network thread may
    // still have put the first request on the wire, so the server can see one or two.)
    m_clock.advance(WeatherService::kConnectTimeoutMs);
    ASSERT_TRUE(waitUntil([&] { return logs.contains(QStringLiteral("retry 1: connectionError (network error: connection timed out)")); }));
    m_clock.advance(300);
    EXPECT_EQ(runTask(std::move(metars)).size(), 1u);
    const int served = m_server.requestCount(QStringLiteral("/api/v1/metar"));
    EXPECT_GE(served, 1);
    EXPECT_LE(served, 2);

    // Once connected, a slow answer is waited for: the ten seconds are for connecting only.
    Response slow = Response::json(envelope("[" + kDenver + "]"));
    slow.delayMs = 200;
    m_server.on("GET", "/api/v1/metar", slow);
    auto waiting = m_service->getMetars({QStringLiteral("KDEN")});
    // The client hears that its request went out a moment after the server has it; only the
    // overall limit's timer is left then.
    ASSERT_TRUE(waitUntil([&] { return m_server.requestCount(QStringLiteral("/api/v1/metar")) == served + 1 && m_clock.pendingTimers() == 1; }));
    m_clock.advance(WeatherService::kConnectTimeoutMs + 1);
    EXPECT_EQ(runTask(std::move(waiting)).size(), 1u);
    EXPECT_EQ(logs.count(QStringLiteral("connect failure")), 1);
}

TEST_F(WeatherServiceTest, RejectedTokenIsRetriedOnceAfter401AndNeverAfter403)
{
    const struct {
        int status;
        bool signedIn;
        int requests;
    } cases[] = {
        {401, false, 1}, // no session: no token to renew
        {401, true, 2},  // evicted, then asked once more with a fresh token
        {403, true, 1},  // final
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << (c.signedIn ? " signed in" : " signed out"));
        m_server.clearRequests();
        m_server.on("GET", "/api/v1/metar", Response::json(R"({"success": false})", c.status));
        if (c.signedIn) {
            signIn();
        }
        const int tokenCallsBefore = m_session.tokenCalls;
        const auto rejection = test::exceptionOf<HttpClientException>(m_service->getMetars({QStringLiteral("KDEN")}));
        ASSERT_TRUE(rejection);
        EXPECT_EQ(rejection->status(), c.status);
        EXPECT_EQ(rejection->message(), QStringLiteral("HTTP %1").arg(c.status));
        const auto requests = m_server.requestsTo(QStringLiteral("/api/v1/metar"));
        ASSERT_EQ(static_cast<int>(requests.size()), c.requests);
        for (const auto& request : requests) {
            EXPECT_EQ(request.header("Authorization"), c.signedIn ? QByteArray("Bearer header.payload.signature") : QByteArray());
        }
        if (c.signedIn) {
            EXPECT_EQ(m_session.tokenCalls - tokenCallsBefore, c.requests); // a token asked for each attempt
        }
    }
    EXPECT_EQ(m_tokens.authFailureCount(), 4);
    m_server.on("GET", "/api/v1/metar", Response::json(envelope("[]")));
    EXPECT_TRUE(runTask(m_service->getMetars({QStringLiteral("KDEN")})).empty());
    EXPECT_EQ(m_tokens.authFailureCount(), 0); // a served request reports success
}

TEST_F(WeatherServiceTest, NotamOperationsAnswerARejectionWithEmpty)
{
    signIn();
    m_server.on("GET", "/api/v1/*", Response::json("{}", 403));
    EXPECT_TRUE(runTask(m_service->getNotams(QStringLiteral("KDEN"))).empty());
    EXPECT_TRUE(runTask(m_service->searchNotams(QStringLiteral("crane"))).empty());
    EXPECT_TRUE(runTask(m_service->getNotamBriefing({QStringLiteral("KDEN"), QStringLiteral("KAPA")})).isEmpty());
    EXPECT_TRUE(test::exceptionOf<HttpClientException>(m_service->getSigmets())); // others pass it on
}

TEST_F(WeatherServiceTest, NoContentIsEmptyForListsAndAFailureForTfrs)
{
    m_server.on("GET", "/api/v1/*", Response::json(envelope("[" + kDenver + "]"), 204));
    EXPECT_TRUE(runTask(m_service->getMetars({QStringLiteral("KDEN")})).empty());
    EXPECT_TRUE(runTask(m_service->getSigmets()).empty());
    EXPECT_EQ(serviceError(m_service->getTfrs()), QStringLiteral("TFR fetch failed: HTTP 204"));
    EXPECT_EQ(serviceError(m_service->getConvectiveOutlook(1)), QStringLiteral("Convective outlook failed: HTTP 204"));
}

TEST_F(WeatherServiceTest, MetarAnswersBySuccessAndShapeOfTheEnvelope)
{
    const struct {
        const char* name;
        QByteArray body;
        int metars;              // when the call succeeds
        std::optional<QString> failure; // the message it fails with
    } cases[] = {
        {"list", envelope("[" + kDenver + "]"), 1, {}},
        {"single object", envelope(kDenver), 1, {}},
        {"null data", envelope("null"), 0, {}},
        {"no data", R"({"success": true})", 0, {}},
        {"data a number", envelope("5"), 0, QStringLiteral("METAR fetch failed: malformed response: \"data\" is not a list")},
        {"not JSON", "<html>busy</html>", 0, QStringLiteral("METAR fetch failed: malformed response: illegal value")},
        {"not an object", "[1]", 0, QStringLiteral("METAR fetch failed: malformed response: not a JSON object")},
        {"unsuccessful", R"({"success": false, "error": "station list too long"})", 0, QStringLiteral("METAR fetch failed: station list too long")},
        {"success not a boolean", R"({"success": "yes", "data": []})", 0, QStringLiteral("METAR fetch failed: unknown error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.on("GET", "/api/v1/metar", Response::json(c.body));
        test::LogCapture logs;
        if (c.failure) {
            EXPECT_EQ(serviceError(m_service->getMetars({QStringLiteral("KDEN")})), c.failure);
            EXPECT_TRUE(logs.contains(QStringLiteral("WeatherService.getMetars error: ") + *c.failure));
        } else {
            EXPECT_EQ(static_cast<int>(runTask(m_service->getMetars({QStringLiteral("KDEN")})).size()), c.metars);
        }
    }
}

TEST_F(WeatherServiceTest, UnreadableRecordIsLeftOutOfAListButFailsTheTfrs)
{
    test::LogCapture logs;
    m_server.on("GET", "/api/v1/metar", Response::json(envelope("[" + kDenver + R"(, {"stationId": "KBAD", "observationTime": "soon"}])")));
    const std::vector<Metar> metars = runTask(m_service->getMetars({QStringLiteral("KDEN"), QStringLiteral("KBAD")}));
    ASSERT_EQ(metars.size(), 1u);
    EXPECT_EQ(metars[0].stationId, QStringLiteral("KDEN"));
    EXPECT_TRUE(logs.contains(QStringLiteral("WeatherService.getMetars error: record 1 (KBAD): \"observationTime\"")));

    m_server.on("GET", "/api/v1/tfrs", Response::json(envelope(R"([{"notamNumber": "4/1"}, {"notamNumber": "4/2", "city": 7}])")));
    EXPECT_EQ(serviceError(m_service->getTfrs()),
        QStringLiteral("TFR fetch failed: record 1: \"city\": expected a text, got 7"));
    EXPECT_TRUE(logs.contains(QStringLiteral("WeatherService.getTfrs: TFR fetch failed: record 1")));
}

TEST_F(WeatherServiceTest, TfrFailuresArePassedOnWithTheirReason)
{
    test::LogCapture logs;
    m_server.on("GET", "/api/v1/tfrs",
        {Response::json(R"({"success": false, "error": "FAA source unavailable"})"), Response::json(R"({"success": false})"),
            Response::json(envelope("null")), Response::json("{}", 401)});
    EXPECT_EQ(serviceError(m_service->getTfrs()), QStringLiteral("TFR fetch failed: FAA source unavailable"));
    EXPECT_EQ(serviceError(m_service->getTfrs()), QStringLiteral("TFR fetch failed: unknown error"));
    EXPECT_EQ(serviceError(m_service->getTfrs()), QStringLiteral("TFR fetch failed: unknown error"));
    EXPECT_TRUE(test::exceptionOf<HttpClientException>(m_service->getTfrs()));
    EXPECT_TRUE(logs.contains(QStringLiteral("WeatherService.getTfrs: unauthorized (401)")));
    EXPECT_TRUE(logs.contains(QStringLiteral("WeatherService.getTfrs: TFR fetch failed: FAA source unavailable")));
}

TEST_F(WeatherServiceTest, QueriesCarryTheirParametersInOrder)
{
    signIn();
    m_server.on("GET", "/api/v1/*", Response::json(envelope("null")));
    const struct {
        const char* path;
        std::function<void()> call;
        const char* query; // as sent, percent-encoded
    } cases[] = {
        {"/api/v1/metar", [&] { runTask(m_service->getMetars({QStringLiteral("KDEN"), QStringLiteral("kapa")})); }, "stations=KDEN%2Ckapa"},
        {"/api/v1/metar/nearest", [&] { runTask(m_service->getMetarsNearby(39.5, -104, 25)); }, "lat=39.5&lon=-104.0&radius_nm=25.0"},
        {"/api/v1/taf", [&] { runTask(m_service->getTafs({QStringLiteral("KDEN")})); }, "stations=KDEN"},
        {"/api/v1/taf/nearest", [&] { runTask(m_service->getTafsNearby(39.86, -104.67)); }, "lat=39.86&lon=-104.67&radius_nm=50.0"},
        {"/api/v1/winds", [&] { runTask(m_service->getWindsAloft(40, -105.25)); }, "lat=40.0&lon=-105.25&radius_nm=100.0&forecast_hours=6"},
        {"/api/v1/sigmets", [&] { runTask(m_service->getSigmets()); }, ""},
        {"/api/v1/pireps", [&] { runTask(m_service->getPireps(39, -105, 40.1, -104)); },
            "hours=2.0&min_lon=-105.0&min_lat=39.0&max_lon=-104.0&max_lat=40.1"},
        {"/api/v1/tfrs", [&] { test::exceptionOf<WeatherServiceException>(m_service->getTfrs()); }, ""},
        {"/api/v1/tfrs", [&] { test::exceptionOf<WeatherServiceException>(m_service->getTfrs(39, -105, 40, -104)); },
            "min_lon=-105.0&min_lat=39.0&max_lon=-104.0&max_lat=40.0"},
        {"/api/v1/notams", [&] { runTask(m_service->getNotams(QStringLiteral("KDEN"))); }, "location=KDEN"},
        {"/api/v1/notams/briefing", [&] { runTask(m_service->getNotamBriefing({QStringLiteral("KDEN"), QStringLiteral("KCOS")})); },
            "locations=KDEN%2CKCOS"},
        {"/api/v1/notams/search", [&] { runTask(m_service->searchNotams(QStringLiteral("RWY 17L&CLSD+"), QStringLiteral("FDC"))); },
            "q=RWY%2017L%26CLSD%2B&classification=FDC"},
        {"/api/v1/outlook/convective", [&] { runTask(m_service->getConvectiveOutlook(2)); }, "day=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        m_server.clearRequests();
        c.call();
        ASSERT_EQ(m_server.requests().size(), 1u);
        const auto& request = m_server.requests().front();
        EXPECT_EQ(request.path, QString::fromLatin1(c.path));
        EXPECT_EQ(request.url.query(QUrl::FullyEncoded), QString::fromLatin1(c.query));
        EXPECT_EQ(request.url.hasQuery(), *c.query != '\0'); // no "?" at all without parameters
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer header.payload.signature"));
    }
}

TEST_F(WeatherServiceTest, ConvectiveOutlooksByDay)
{
    const QByteArray outlook = R"({"day": 1, "issueTime": "2025-06-01T12:00:00Z", "validFrom": "2025-06-01T12:00:00Z",
        "validTo": "2025-06-02T12:00:00Z", "riskAreas": [{"risk": "SLGT"}]})";
    m_server.on("GET", "/api/v1/outlook/convective/all",
        {Response::json(envelope(R"({"day1": )" + outlook + R"(, "day2": null, "dayX": )" + outlook + "}")),
            Response::json(R"({"success": false, "error": "SPC feed stale"})")});
    const std::map<int, ConvectiveOutlook> byDay = runTask(m_service->getAllConvectiveOutlooks());
    ASSERT_EQ(byDay.size(), 1u);
    EXPECT_EQ(byDay.at(1).maxRisk(), ConvectiveRisk::slight);
    EXPECT_EQ(serviceError(m_service->getAllConvectiveOutlooks()), QStringLiteral("Convective outlooks failed: SPC feed stale"));

    m_server.on("GET", "/api/v1/outlook/convective", {Response::json(envelope("null")), Response::json(envelope(outlook))});
    EXPECT_FALSE(runTask(m_service->getConvectiveOutlook(3)).has_value());
    EXPECT_EQ(runTask(m_service->getConvectiveOutlook(1))->riskAreas.size(), 1u);
}

TEST_F(WeatherServiceTest, EmptyStationListsSendNothing)
{
    EXPECT_TRUE(runTask(m_service->getMetars({})).empty());
    EXPECT_TRUE(runTask(m_service->getTafs({})).empty());
    EXPECT_TRUE(m_server.requests().empty());
    EXPECT_EQ(m_service->getRadarTileUrl(), m_server.baseUrl() + QStringLiteral("/api/v1/radar/composite/{z}/{x}/{y}.png"));
}

} // namespace
} // namespace qm
