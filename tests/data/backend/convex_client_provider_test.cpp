/*
 * Exercises the Convex client against a local fake HTTP server that also hosts the fake sign-in
 * service. Calls go out as JSON posts, with a bearer token once initialize has supplied a
 * signed-in client, and the reply envelope becomes either a value or an exception. Time comes from
 * a manual clock, so the call timeout and the polling interval are reached by advancing it rather
 * than by waiting. Replies given as a list are served one per request, so the order of calls in a
 * test must match its script.
 */
#include "data/backend/convex_client_provider.h"

#include "core/error/timeout_exception.h"
#include "data/backend/convex_query_exception.h"
#include "data/backend/convex_subscription.h"
#include "platform/auth/clerk_client.h"
#include "platform/auth/file_session_storage.h"
#include "platform/network/network_exception.h"
#include "support/fake_clerk_frontend_api.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace qm {
namespace {

using Response = test::FakeHttpServer::Response;

const QString kQuery = QStringLiteral("/api/query");
const QString kMutation = QStringLiteral("/api/mutation");
const QString kPath = QStringLiteral("flightPlans:list");

class ConvexClientProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to be running before its base URL is read for the provider.
        ASSERT_TRUE(m_server.start());
        // The base URL ends in a slash, yet requests are still expected at "/api/query" without a
        // doubled one.
        m_convex = std::make_unique<ConvexClientProvider>(m_server.baseUrl() + QStringLiteral("/"), m_clock);
    }

    // A signed-in authentication client on the same fake server.
    std::unique_ptr<ClerkClient> signedInClerk()
    {
        // The user must exist before sign-in starts, and the code attempt depends on the start
        // step having succeeded.
        m_api.addUser(QStringLiteral("pilot@example.com"), QStringLiteral("user_pilot"));
        auto clerk = std::make_unique<ClerkClient>(m_api.endpoints(), std::make_unique<FileSessionStorage>(m_dir.filePath(QStringLiteral("s.json"))), m_clock);
        EXPECT_FALSE(test::exceptionOf<AuthException>(clerk->startEmailCodeSignIn(QStringLiteral("pilot@example.com"))));
        EXPECT_FALSE(test::exceptionOf<AuthException>(clerk->attemptEmailCodeSignIn(QStringLiteral("424242"))));
        return clerk;
    }

    // For calls expected to succeed; failing ones go through exceptionOf so that the exception can
    // be inspected.
    QJsonValue query(const QJsonObject& args = {}) { return test::runTask(m_convex->query(kPath, args)); }

    // Order matters: m_api takes a reference to m_server, and m_convex is declared last so that it
    // is destroyed before the server and clock it works with.
    test::TempDir m_dir;
    ManualClock m_clock;
    test::FakeHttpServer m_server;
    test::FakeClerkFrontendApi m_api{m_server};
    std::unique_ptr<ConvexClientProvider> m_convex;
};

TEST_F(ConvexClientProviderTest, PostsPathThenArgsWithTheBearerTokenWhenThereIsOne)
{
    m_server.on("POST", kQuery, Response::json(R"({"status":"success","value":[{"_id":"p1"}]})"));
    m_server.on("POST", kMutation, Response::json(R"({"status":"success","value":"new_id"})"));

    // Before initialize: sent all the same, without a bearer header.
    EXPECT_FALSE(m_convex->hasAuthSession());
    EXPECT_EQ(query(), QJsonValue(QJsonArray{QJsonObject{{"_id", "p1"}}}));
    const auto first = m_server.requestsTo(kQuery).back();
    // QJsonObject sorts its keys, which would put "args" before "path", so this exact body cannot
    // come from serialising one plain object. Empty arguments are sent as {} and not left out.
    EXPECT_EQ(first.body, QByteArray(R"({"path":"flightPlans:list","args":{}})"));
    EXPECT_EQ(first.header("content-type"), QByteArray("application/json"));
    EXPECT_FALSE(first.headers.contains("authorization"));

    const QJsonObject args{{"name", "KSQL-KTRK"}, {"when", 1'700'000'000'000.0}};
    EXPECT_EQ(test::runTask(m_convex->mutation(QStringLiteral("flightPlans:create"), args)), QJsonValue("new_id"));
    // The timestamp is held as a double but must be written as a whole number, with no exponent or
    // decimal part.
    EXPECT_EQ(m_server.requestsTo(kMutation).back().body,
              QByteArray(R"({"path":"flightPlans:create","args":{"name":"KSQL-KTRK","when":1700000000000}})"));

    auto clerk = signedInClerk();
    // Expiry is in seconds, hence the division. An hour ahead on a clock that stands still keeps
    // the token valid for both queries below.
    m_api.setTokenExp(m_clock.nowMs() / 1000 + 3600);
    test::LogCapture logs;
    m_convex->initialize(clerk.get());
    query();
    query();
    EXPECT_EQ(m_api.tokenRequests(), 1); // cached between calls
    EXPECT_EQ(m_api.lastTokenTemplate(), QStringLiteral("convex"));
    EXPECT_EQ(m_server.requestsTo(kQuery).back().header("authorization"), "Bearer " + m_api.issuedTokens().last().toUtf8());

    // This drops the cached token but not the client: the next query fetches a second token
    // without another initialize. Calling initialize again also discards the cache, which accounts
    // for the third.
    m_convex->clearAuth();
    query();
    EXPECT_EQ(m_api.tokenRequests(), 2);
    m_convex->initialize(clerk.get());
    query();
    EXPECT_EQ(m_api.tokenRequests(), 3);
    EXPECT_EQ(logs.count(QStringLiteral("ConvexClientProvider: Got JWT token from Clerk")), 3);

    // A token that cannot be had does not stop the call.
    m_convex->clearAuth();
    // Clearing first is essential, since a cached token would be used again and the failing fetch
    // would not be tried.
    m_api.failTokens(500);
    query();
    EXPECT_FALSE(m_server.requestsTo(kQuery).back().headers.contains("authorization"));
    EXPECT_EQ(logs.count(QStringLiteral("ConvexClientProvider: Failed to get token: ")), 1);
    // No issued token may show up in the log, including those whose fetch was logged as
    // successful.
    for (const auto& token : m_api.issuedTokens()) {
        EXPECT_FALSE(logs.lines().join(QString()).contains(token));
    }
}

TEST_F(ConvexClientProviderTest, EveryEnvelopeFailureHasItsExactText)
{
    // The expected error text is taken from Qt's own parser, so the test does not depend on Qt's
    // wording.
    QJsonParseError parseError{};
    QJsonDocument::fromJson("<html>oops</html>", &parseError);
    // The HTTP status is judged before the body, so a 401 fails even with a "success" envelope. A
    // missing, null, empty or blank errorMessage gives the generic text, and a missing status is
    // reported as "null".
    const struct {
        Response reply;
        QString message;
    } cases[] = {
        {Response::text("Internal failure", 500), QStringLiteral("HTTP 500: Internal failure")},
        {Response::json(R"({"status":"success"})", 401), QStringLiteral(R"(HTTP 401: {"status":"success"})")},
        {Response::text("<html>oops</html>"), QStringLiteral("invalid JSON response: ") + parseError.errorString()},
        {Response::json("[1,2]"), QStringLiteral("unexpected response shape: [1,2]")},
        {Response::json(R"({"status":"error"})"), QStringLiteral("unknown Convex error")},
        {Response::json(R"({"status":"error","errorMessage":null})"), QStringLiteral("unknown Convex error")},
        {Response::json(R"({"status":"error","errorMessage":""})"), QStringLiteral("unknown Convex error")},
        {Response::json(R"({"status":"error","errorMessage":"  "})"), QStringLiteral("unknown Convex error")},
        {Response::json(R"({"status":"error","errorMessage":"Not authorized"})"), QStringLiteral("Not authorized")},
        {Response::json(R"({"status":"pending","value":1})"), QStringLiteral(R"(unexpected envelope status "pending": {"status":"pending","value":1})")},
        {Response::json(R"({"value":1})"), QStringLiteral(R"(unexpected envelope status "null": {"value":1})")},
    };
    // Replies are queued in the order of the cases, with one extra success at the end for the
    // query after the loop.
    std::vector<Response> script;
    for (const auto& c : cases) {
        script.push_back(c.reply);
    }
    script.push_back(Response::json(R"({"status":"success"})"));
    m_server.on("POST", kQuery, script);

    for (const auto& c : cases) {
        const auto failure = test::exceptionOf<ConvexQueryException>(m_convex->query(kPath));
        ASSERT_TRUE(failure) << c.message.toStdString();
        EXPECT_EQ(failure->message(), c.message);
        EXPECT_EQ(failure->path(), kPath);
        EXPECT_EQ(failure->toString(), QStringLiteral("ConvexQueryException(flightPlans:list): ") + c.message);
    }
    EXPECT_TRUE(query().isNull()); // "success" without "value" is null
}

TEST_F(ConvexClientProviderTest, AnswersLargeEnoughForAWorkerDecodeAndFailAsSmallOnesDo)
{
    QJsonArray entries;
    for (int i = 0; i < 2500; ++i) {
        entries.append(QJsonObject{{"_id", QStringLiteral("entry_%1").arg(i)}, {"remarks", QString(100, QLatin1Char('x'))}});
    }
    // 2500 entries with 100 characters of remarks each exceed 250,000 bytes. The assertion below
    // makes the test fail if the worker threshold is ever raised beyond this body, instead of
    // quietly testing the small path.
    const QByteArray list = "{\"status\":\"success\",\"value\":" + QJsonDocument(entries).toJson(QJsonDocument::Compact) + '}';
    ASSERT_GE(list.size(), ConvexClientProvider::kWorkerDecodeBytes);
    // Spaces between or after JSON tokens carry no meaning, so padding pushes a tiny reply over
    // the threshold without changing its content. In the last reply it follows a colon with no
    // value, which is a parse error.
    const QByteArray padding(ConvexClientProvider::kWorkerDecodeBytes, ' ');
    m_server.on("POST", kQuery, std::vector<Response>{Response::json(list),
        Response::json("{\"status\":\"error\",\"errorMessage\":\"Not authorized\"}" + padding),
        Response::json("{\"status\":" + padding)});

    EXPECT_EQ(query(), QJsonValue(entries));
    const auto refused = test::exceptionOf<ConvexQueryException>(m_convex->query(kPath));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), QStringLiteral("Not authorized"));
    const auto broken = test::exceptionOf<ConvexQueryException>(m_convex->query(kPath));
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->message().startsWith(QStringLiteral("invalid JSON response: ")));
}

TEST_F(ConvexClientProviderTest, TimeOutAndTransportFailuresReachTheCallerUnwrapped)
{
    Response silent = Response::json(R"({"status":"success","value":1})");
    // Far longer than the test runs, so the call can end only through the manual clock.
    silent.delayMs = 60'000;
    m_server.on("POST", kQuery, silent);
    auto waiting = m_convex->query(kPath);
    // The request must be in flight before the clock moves, or the timeout would not be measured
    // from a started call.
    ASSERT_TRUE(test::waitUntil([&] { return m_server.requestCount(kQuery) == 1; }));
    // Checks the exact edge: still pending at 14,999 ms, failed at 15,000 ms.
    m_clock.advance(ConvexClientProvider::kCallTimeoutMs - 1);
    EXPECT_FALSE(waiting.isReady());
    m_clock.advance(1);
    const auto timeout = test::exceptionOf<TimeoutException>(std::move(waiting));
    ASSERT_TRUE(timeout);
    // The literal pins the limit itself, which comparing with the constant would not do.
    EXPECT_EQ(timeout->limitMs(), 15'000);

    m_server.on("POST", kQuery, Response::dropped());
    EXPECT_TRUE(test::exceptionOf<NetworkException>(m_convex->query(kPath)));
    // Stopping the server comes last because nothing can be answered afterwards. A refused
    // connection must surface as the same exception type as a dropped one.
    m_server.stop();
    const auto refused = test::exceptionOf<NetworkException>(m_convex->query(kPath));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->message().contains(QStringLiteral("127.0.0.1"))); // no address in the text
}

TEST_F(ConvexClientProviderTest, LiveQueryPollsFiveSecondsAfterEachAnswerUntilDropped)
{
    test::LogCapture logs;
    // One reply per poll: a value, a failure, the same value again, then a new one that arrives
    // while paused.
    m_server.on("POST", kQuery,
                {Response::json(R"({"status":"success","value":1})"), Response::text("down", 503),
                 Response::json(R"({"status":"success","value":1})"), Response::json(R"({"status":"success","value":2})")});
    // Declared before the subscription so that it outlives the handler that appends to it.
    QList<QJsonValue> values;
    auto subscription = m_convex->subscribe(kPath, {{"aircraftId", "a1"}});
    QObject::connect(subscription.get(), &ConvexSubscription::valueReceived, [&](const QJsonValue& v) { values.append(v); });
    auto requests = [&] { return m_server.requestCount(kQuery); };
    // Runs the event loop briefly, giving an unwanted request the chance to appear before the
    // count is checked.
    auto settle = [&] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };

    ASSERT_TRUE(test::waitUntil([&] { return values.size() == 1; }));
    EXPECT_EQ(m_server.requestsTo(kQuery).front().body, QByteArray(R"({"path":"flightPlans:list","args":{"aircraftId":"a1"}})"));
    m_clock.advance(4'999);
    settle();
    EXPECT_EQ(requests(), 1);
    m_clock.advance(1);
    // The failure emits no value, so the log line is the sign that the second poll has finished.
    ASSERT_TRUE(test::waitUntil([&] { return logs.contains(QStringLiteral("ConvexClientProvider: Subscription error: ConvexQueryException(flightPlans:list): HTTP 503: down")); }));
    EXPECT_EQ(values.size(), 1); // a failure delivers nothing and polling goes on
    m_clock.advance(5'000);
    ASSERT_TRUE(test::waitUntil([&] { return values.size() == 2; })); // unchanged results are delivered too
    EXPECT_EQ(values, (QList<QJsonValue>{1, 1}));

    // Paused: the next result is held and no further request starts until it is delivered.
    subscription->pause();
    // Pausing does not cancel the poll already due, so the fourth request still goes out and its
    // result is held.
    m_clock.advance(5'000);
    ASSERT_TRUE(test::waitUntil([&] { return subscription->hasHeldValue(); }));
    // Long enough for four more polls if pausing did not hold them back.
    m_clock.advance(20'000);
    settle();
    EXPECT_EQ(requests(), 4);
    EXPECT_EQ(values.size(), 2);
    // The held value is delivered inside resume itself, as no events are processed before the next
    // check.
    subscription->resume();
    EXPECT_EQ(values.last(), QJsonValue(2));

    // Dropped: nothing more is sent.
    subscription.reset();
    // At five seconds a poll this would allow twelve more requests, yet the count must stay at
    // four.
    m_clock.advance(60'000);
    settle();
    EXPECT_EQ(requests(), 4);
}

} // namespace
} // namespace qm
