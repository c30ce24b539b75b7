#include "data/auth/authenticated_http_client.h"

#include "fake_auth_session.h"
#include "platform/auth/clerk_client.h"
#include "platform/auth/file_session_storage.h"
#include "support/fake_clerk_frontend_api.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace qm {
namespace {

using test::FakeClerkFrontendApi;

TEST(AuthenticatedHttpClientTokenExpiryTest, CachedUntilExpLess60SecondsWithinBounds)
{
    ManualClock clock; // starts on a whole second
    const qint64 now = clock.nowMs() / 1000;
    auto jwt = [](const QJsonObject& payload) { return FakeClerkFrontendApi::makeJwt(payload); };
    const struct {
        const char* name;
        QString token;
        qint64 cachedSeconds;
    } cases[] = {
        {"no exp", jwt({{"sub", "user"}}), 45},
        {"two parts", QStringLiteral("abc.def"), 45},
        {"four parts", jwt({{"exp", now + 1800}}) + QStringLiteral(".x"), 45},
        {"payload not base64", QStringLiteral("a.!!!.c"), 45},
        {"payload not an object", QStringLiteral("a.") + QString::fromLatin1(QByteArray("[1]").toBase64(QByteArray::Base64UrlEncoding)) + QStringLiteral(".c"), 45},
        {"exp as text", jwt({{"exp", QString::number(now + 1800)}}), 45},
        {"exp beyond any date", jwt({{"exp", 1e300}}), 45},
        {"exp 30 s ahead", jwt({{"exp", now + 30}}), 1},
        {"exp exactly 60 s ahead", jwt({{"exp", now + 60}}), 1},
        {"exp in the past", jwt({{"exp", now - 3600}}), 1},
        {"exp 30 min ahead", jwt({{"exp", now + 1800}}), 1740},
        {"exp fractional", jwt({{"exp", double(now + 1800) + 0.9}}), 1740},
        {"exp 3060 s ahead", jwt({{"exp", now + 3060}}), 3000},
        {"exp two hours ahead", jwt({{"exp", now + 7200}}), 3000},
    };
    for (const auto& c : cases) {
        const qint64 cachedMs = AuthenticatedHttpClient::tokenExpiryFor(c.token, clock).toMSecsSinceEpoch() - clock.nowMs();
        EXPECT_EQ(cachedMs, c.cachedSeconds * 1000) << c.name;
    }
}

// A signed-in authentication client against the fake service, and the bearer-token provider.
class AuthenticatedHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_api.addUser(QStringLiteral("pilot@example.com"), QStringLiteral("user_pilot"));
        m_api.setTokenExp(m_clock.nowMs() / 1000 + 3600);
        m_clerk = std::make_unique<ClerkClient>(m_api.endpoints(), std::make_unique<FileSessionStorage>(m_dir.filePath(QStringLiteral("s.json"))), m_clock);
        ASSERT_FALSE(test::exceptionOf<AuthException>(m_clerk->startEmailCodeSignIn(QStringLiteral("pilot@example.com"))));
        ASSERT_FALSE(test::exceptionOf<AuthException>(m_clerk->attemptEmailCodeSignIn(QStringLiteral("424242"))));
        QObject::connect(&m_client, &AuthenticatedHttpClient::authFailureCountChanged, [this](int n) { m_counts.append(n); });
        QObject::connect(&m_client, &AuthenticatedHttpClient::sessionDeadChanged, [this](bool dead) { m_dead.append(dead); });
    }

    QByteArray header() { return test::runTask(m_client.getHeaders()).value("Authorization"); }

    test::TempDir m_dir;
    ManualClock m_clock;
    test::FakeHttpServer m_server;
    FakeClerkFrontendApi m_api{m_server};
    std::unique_ptr<ClerkClient> m_clerk;
    AuthenticatedHttpClient m_client{m_clock};
    QList<int> m_counts;
    QList<bool> m_dead;
};

TEST_F(AuthenticatedHttpClientTest, TenConcurrentCallersCauseOneFetchThenTheCacheServes)
{
    test::LogCapture logs;
    EXPECT_TRUE(header().isEmpty()); // no session given yet: no header, nothing fetched
    EXPECT_EQ(m_api.tokenRequests(), 0);

    m_client.initialize(m_clerk.get());
    std::vector<QCoro::Task<QMap<QByteArray, QByteArray>>> callers;
    for (int i = 0; i < 10; ++i) {
        callers.push_back(m_client.getHeaders());
    }
    for (auto& caller : callers) {
        const QByteArray authorization = test::runTask(std::move(caller)).value("Authorization");
        EXPECT_EQ(authorization, "Bearer " + m_api.issuedTokens().value(0).toUtf8());
    }
    EXPECT_EQ(m_api.tokenRequests(), 1);
    EXPECT_EQ(m_api.lastTokenTemplate(), QStringLiteral("convex"));

    m_clock.advance(2'999'000); // the one-hour token is served for 3000 s
    header();
    EXPECT_EQ(m_api.tokenRequests(), 1);
    m_clock.advance(1'000);
    const RequestOptions options = test::runTask(m_client.getRequestOptions(30'000));
    EXPECT_EQ(m_api.tokenRequests(), 2);
    EXPECT_EQ(options.headers.value("Authorization"), "Bearer " + m_api.issuedTokens().value(1).toUtf8());
    EXPECT_EQ(options.receiveTimeoutMs, 30'000);
    EXPECT_FALSE(options.sendTimeoutMs);

    for (const auto& token : m_api.issuedTokens()) {
        EXPECT_FALSE(logs.lines().join(QLatin1Char('\n')).contains(token));
    }
}

TEST_F(AuthenticatedHttpClientTest, RefusalsAreCountedAndEvictTheToken)
{
    m_client.initialize(m_clerk.get());
    header();
    m_client.notifyAuthFailure(500);
    m_client.notifyAuthFailure(404);
    header();
    EXPECT_EQ(m_client.authFailureCount(), 0);
    EXPECT_EQ(m_api.tokenRequests(), 1);

    for (int i = 1; i <= 3; ++i) {
        m_client.notifyAuthFailure(i == 2 ? 403 : 401);
        EXPECT_EQ(m_client.authFailureCount(), i);
        const QByteArray authorization = header();
        EXPECT_EQ(authorization, "Bearer " + m_api.issuedTokens().last().toUtf8());
        EXPECT_EQ(m_api.tokenRequests(), 1 + i); // each refusal makes the next request fetch afresh
    }
    m_client.notifyAuthSuccess();
    m_client.notifyAuthSuccess();
    EXPECT_EQ(m_counts, (QList<int>{1, 2, 3, 0})); // the second success wakes no listener
}

TEST_F(AuthenticatedHttpClientTest, RecoveryOutcomes)
{
    // Before any session: nothing to recover, a new sign-in is needed.
    EXPECT_EQ(test::runTask(m_client.attemptRecovery()), AuthRecovery::needsSignIn);
    EXPECT_TRUE(m_client.sessionDead());
    m_client.initialize(m_clerk.get());
    EXPECT_FALSE(m_client.sessionDead());

    // A token to be had: recovered, and the revision moves by exactly one.
    m_client.notifyAuthFailure(401);
    const qint64 revision = AuthenticatedHttpClient::sessionRevision().value();
    EXPECT_EQ(test::runTask(m_client.attemptRecovery()), AuthRecovery::recovered);
    EXPECT_EQ(AuthenticatedHttpClient::sessionRevision().value(), revision + 1);
    EXPECT_EQ(m_client.authFailureCount(), 0);
    EXPECT_EQ(m_server.requestsTo(QStringLiteral("/v1/client")).back().method, QByteArray("GET")); // re-read

    // The service unreachable: transient, nothing else changes.
    m_api.setUnreachable(true);
    m_client.notifyAuthFailure(401);
    EXPECT_EQ(test::runTask(m_client.attemptRecovery()), AuthRecovery::transient);
    EXPECT_FALSE(m_client.sessionDead());
    EXPECT_EQ(m_client.authFailureCount(), 1);
    EXPECT_EQ(AuthenticatedHttpClient::sessionRevision().value(), revision + 1);

    // Reachable again, but the session ended there: dead, a sign-in is needed.
    m_api.setUnreachable(false);
    m_api.endAllSessions();
    EXPECT_EQ(test::runTask(m_client.attemptRecovery()), AuthRecovery::needsSignIn);
    EXPECT_TRUE(m_client.sessionDead());
    EXPECT_FALSE(m_clerk->hasActiveSession());
    m_client.initialize(m_clerk.get());
    EXPECT_FALSE(m_client.sessionDead());
    EXPECT_EQ(m_dead, (QList<bool>{true, false, true, false}));
}

TEST_F(AuthenticatedHttpClientTest, SignOutForReauthClearsEvenWhenTheServiceIsUnreachable)
{
    m_client.initialize(m_clerk.get());
    m_client.notifyAuthFailure(401);
    m_api.setUnreachable(true);
    test::runTask(m_client.signOutForReauth());
    EXPECT_EQ(m_client.authFailureCount(), 0);
    EXPECT_FALSE(m_client.sessionDead());
    EXPECT_FALSE(m_clerk->hasActiveSession()); // the device forgot its session all the same
    EXPECT_TRUE(m_client.hasAuthSession());
}

TEST(AuthenticatedHttpClientTimingTest, AFetchPastTenSecondsGivesNoHeaderAndALateAnswerIsNotCached)
{
    ManualClock clock;
    test::FakeAuthSession session;
    AuthenticatedHttpClient client(clock);
    client.initialize(&session);
    test::LogCapture logs;

    session.holdTokens = true;
    auto waiting = client.getHeaders();
    clock.advance(AuthenticatedHttpClient::kTokenFetchTimeoutMs - 1);
    EXPECT_FALSE(waiting.isReady());
    clock.advance(1);
    EXPECT_TRUE(test::runTask(std::move(waiting)).isEmpty());
    EXPECT_EQ(logs.count(QStringLiteral("AuthenticatedHttpClient: Failed to get token: timed out after 10000 ms")), 1);
    session.release(); // the late answer is dropped

    // A fetch that outlives clearAuth still answers its waiting callers but fills no cache.
    auto first = client.getHeaders();
    auto second = client.getHeaders();
    EXPECT_EQ(session.tokenCalls, 2);
    client.clearAuth();
    session.holdTokens = false;
    session.release();
    const QByteArray bearer = "Bearer " + session.token.toUtf8();
    EXPECT_EQ(test::runTask(std::move(first)).value("Authorization"), bearer);
    EXPECT_EQ(test::runTask(std::move(second)).value("Authorization"), bearer);
    EXPECT_EQ(test::runTask(client.getHeaders()).value("Authorization"), bearer);
    EXPECT_EQ(session.tokenCalls, 3);
    EXPECT_FALSE(logs.lines().join(QString()).contains(session.token));

    // No token while the session is still there: the failure may pass.
    session.failTokens = true;
    client.notifyAuthFailure(401);
    EXPECT_EQ(test::runTask(client.attemptRecovery()), AuthRecovery::transient);
    EXPECT_FALSE(client.sessionDead());
    EXPECT_EQ(session.refreshCalls, 1);
}

} // namespace
} // namespace qm
