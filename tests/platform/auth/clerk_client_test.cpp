#include "platform/auth/clerk_client.h"

#include "platform/auth/file_session_storage.h"
#include "support/fake_clerk_frontend_api.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QUrlQuery>

namespace qm {
namespace {

const QString kPilot = QStringLiteral("pilot@example.com");
const QString kCode = QStringLiteral("424242");

std::optional<AuthError> errorOf(QCoro::Task<void>&& task)
{
    const auto failure = test::exceptionOf<AuthException>(std::move(task));
    return failure ? std::optional<AuthError>(failure->error()) : std::nullopt;
}

class ClerkClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_api.addUser(kPilot, QStringLiteral("user_pilot"), QStringLiteral("Amelia"), QStringLiteral("Earhart"));
    }

    std::unique_ptr<ClerkClient> makeClient()
    {
        auto client = std::make_unique<ClerkClient>(m_api.endpoints(), std::make_unique<FileSessionStorage>(sessionFile()), m_clock);
        QObject::connect(client.get(), &ClerkClient::errorOccurred, [this](const AuthError& e) { m_reported.append(e); });
        return client;
    }

    void signIn(ClerkClient& client)
    {
        ASSERT_FALSE(errorOf(client.startEmailCodeSignIn(kPilot)));
        ASSERT_FALSE(errorOf(client.attemptEmailCodeSignIn(kCode)));
        ASSERT_TRUE(client.hasActiveSession());
    }

    QString sessionFile() const { return m_dir.filePath(QStringLiteral("support/clerk_session.json")); }

    test::TempDir m_dir;
    ManualClock m_clock;
    test::FakeHttpServer m_server;
    test::FakeClerkFrontendApi m_api{m_server};
    QList<AuthError> m_reported;
};

TEST_F(ClerkClientTest, SignsInWithAnEmailedCodeAndResumesAfterARestart)
{
    auto client = makeClient();
    int changes = 0;
    QObject::connect(client.get(), &ClerkClient::changed, [&] { ++changes; });

    test::runTask(client->initialize());
    EXPECT_TRUE(m_server.requests().empty()); // nothing stored, nothing to fetch
    EXPECT_FALSE(client->hasActiveSession());

    ASSERT_FALSE(errorOf(client->startEmailCodeSignIn(QStringLiteral("  ") + kPilot)));
    EXPECT_EQ(m_api.lastCodeSentTo(), kPilot);
    EXPECT_FALSE(client->hasActiveSession());
    const auto prepare = m_server.requestsTo(QStringLiteral("/v1/client/sign_ins/sia_1/prepare_first_factor"));
    ASSERT_EQ(prepare.size(), 1u);
    EXPECT_TRUE(prepare.front().body.contains("strategy=email_code"));

    const int changesBefore = changes;
    ASSERT_FALSE(errorOf(client->attemptEmailCodeSignIn(kCode)));
    ASSERT_TRUE(client->hasActiveSession());
    EXPECT_GT(changes, changesBefore);
    const ClerkUser user = *client->user();
    EXPECT_EQ(user.id, QStringLiteral("user_pilot"));
    EXPECT_EQ(user.name, QStringLiteral("Amelia Earhart"));
    EXPECT_EQ(user.primaryEmail, kPilot);
    EXPECT_EQ(client->activeSession()->id, m_api.activeSessionId());

    // After the client was created every call is a native one carrying the device credential.
    const auto& requests = m_server.requests();
    for (size_t i = 1; i < requests.size(); ++i) {
        EXPECT_EQ(QString::fromUtf8(requests[i].header("authorization")), m_api.clientToken());
        EXPECT_EQ(QUrlQuery(requests[i].url).queryItemValue(QStringLiteral("_is_native")), QStringLiteral("1"));
    }

    client.reset();
    auto restarted = makeClient();
    test::runTask(restarted->initialize());
    ASSERT_TRUE(restarted->hasActiveSession());
    EXPECT_EQ(restarted->user()->id, QStringLiteral("user_pilot"));
    EXPECT_TRUE(m_reported.isEmpty());
}

TEST_F(ClerkClientTest, UnknownAccountAndWrongCodeAreTheServicesErrors)
{
    auto client = makeClient();
    test::runTask(client->initialize());

    const auto unknown = errorOf(client->startEmailCodeSignIn(QStringLiteral("stranger@example.com")));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->kind, AuthErrorKind::serverErrorResponse);
    EXPECT_TRUE(unknown->hasServerCode(QStringLiteral("form_identifier_not_found")));
    EXPECT_TRUE(unknown->message.toLower().contains(QStringLiteral("find your account")));
    ASSERT_EQ(m_reported.size(), 1); // the same error also goes out on the error signal
    EXPECT_EQ(m_reported.front().toString(), unknown->toString());

    // The unknown address signs up instead; a wrong code is refused and leaves no session.
    ASSERT_FALSE(errorOf(client->startEmailCodeSignUp(QStringLiteral("stranger@example.com"))));
    const auto wrong = errorOf(client->attemptEmailCodeSignUp(QStringLiteral("111111")));
    ASSERT_TRUE(wrong);
    EXPECT_TRUE(wrong->hasServerCode(QStringLiteral("form_code_incorrect")));
    const QString text = wrong->toString().toLower();
    EXPECT_TRUE(text.contains(QStringLiteral("code")) && text.contains(QStringLiteral("incorrect")));
    EXPECT_FALSE(client->hasActiveSession());
    ASSERT_FALSE(errorOf(client->attemptEmailCodeSignUp(kCode)));
    EXPECT_EQ(client->user()->primaryEmail, QStringLiteral("stranger@example.com"));

    // A wrong code on a sign-in, and a code with no sign-in waiting.
    auto other = makeClient();
    EXPECT_EQ(errorOf(other->attemptEmailCodeSignIn(kCode))->kind, AuthErrorKind::clientSide);
    ASSERT_FALSE(errorOf(other->startEmailCodeSignIn(kPilot)));
    EXPECT_TRUE(errorOf(other->attemptEmailCodeSignIn(QStringLiteral("999999")))->hasServerCode(QStringLiteral("form_code_incorrect")));
    EXPECT_FALSE(other->hasActiveSession());
}

TEST_F(ClerkClientTest, UnreachableOrSilentServiceIsANetworkFailure)
{
    auto client = makeClient();
    m_server.stop();
    const auto unreachable = errorOf(client->startEmailCodeSignIn(kPilot));
    ASSERT_TRUE(unreachable);
    EXPECT_EQ(unreachable->kind, AuthErrorKind::networkFailure);
    EXPECT_TRUE(unreachable->message.contains(QStringLiteral("network")));

    test::FakeHttpServer silent;
    ASSERT_TRUE(silent.start());
    auto slow = test::FakeHttpServer::Response::json("{}");
    slow.delayMs = 60'000;
    silent.on("POST", QStringLiteral("/v1/client"), slow);
    Endpoints endpoints = m_api.endpoints();
    endpoints.authFrontendApi = silent.baseUrl();
    ClerkClient waiting(endpoints, std::make_unique<FileSessionStorage>(sessionFile()), m_clock);
    auto task = waiting.startEmailCodeSignIn(kPilot);
    ASSERT_TRUE(test::waitUntil([&] { return silent.requestCount(QStringLiteral("/v1/client")) == 1; }));
    m_clock.advance(ClerkClient::kRequestTimeoutMs);
    const auto late = errorOf(std::move(task));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->kind, AuthErrorKind::networkFailure);
}

TEST_F(ClerkClientTest, TokensByTemplateThenSignOutRemovesTheSessionFile)
{
    auto client = makeClient();
    signIn(*client);
    ASSERT_TRUE(QFile::exists(sessionFile()));
    EXPECT_EQ(QFile::permissions(sessionFile()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    const QString jwt = test::runTask(client->sessionToken(QStringLiteral("convex")));
    EXPECT_EQ(jwt, m_api.issuedTokens().last());
    EXPECT_EQ(m_api.lastTokenTemplate(), QStringLiteral("convex"));

    test::runTask(client->signOut());
    EXPECT_EQ(m_server.requestsTo(QStringLiteral("/v1/client")).back().method, QByteArray("DELETE"));
    EXPECT_FALSE(client->hasActiveSession());
    EXPECT_FALSE(QFile::exists(sessionFile()));
    const auto afterSignOut = test::exceptionOf<AuthException>(client->sessionToken(QStringLiteral("convex")));
    ASSERT_TRUE(afterSignOut);
    EXPECT_EQ(afterSignOut->error().kind, AuthErrorKind::noActiveSession);

    m_server.clearRequests();
    auto restarted = makeClient();
    test::runTask(restarted->initialize());
    EXPECT_FALSE(restarted->hasActiveSession());
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(ClerkClientTest, AnAnswerArrivingAfterSignOutDoesNotBringTheCredentialBack)
{
    auto client = makeClient();
    signIn(*client);
    m_api.holdTokens(true);
    auto late = client->sessionToken(QStringLiteral("convex"));
    ASSERT_TRUE(test::waitUntil([&] { return m_api.tokenRequests() == 1; }));
    test::runTask(client->signOut());
    ASSERT_FALSE(QFile::exists(sessionFile()));
    // The token answer arrives only now, after the sign-out.
    ASSERT_EQ(m_server.releaseHeld(), 1);
    const auto dropped = test::exceptionOf<AuthException>(std::move(late));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->error().kind, AuthErrorKind::clientSide);
    EXPECT_FALSE(QFile::exists(sessionFile()));
    EXPECT_FALSE(client->hasActiveSession());
}

TEST_F(ClerkClientTest, SignOutWhileUnreachableStillForgetsTheDevice)
{
    auto client = makeClient();
    signIn(*client);
    m_server.stop();
    test::runTask(client->signOut()); // never throws
    EXPECT_FALSE(client->hasActiveSession());
    ASSERT_EQ(m_reported.size(), 1);
    EXPECT_EQ(m_reported.front().kind, AuthErrorKind::networkFailure);
    EXPECT_FALSE(QFile::exists(sessionFile()));
}

TEST_F(ClerkClientTest, SessionsEndedOrCredentialRefusedByTheServiceAreDropped)
{
    auto client = makeClient();
    signIn(*client);
    m_api.endAllSessions();
    const auto ended = test::exceptionOf<AuthException>(client->sessionToken(QStringLiteral("convex")));
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->error().hasServerCode(QStringLiteral("session_not_found")));
    EXPECT_FALSE(client->hasActiveSession());

    signIn(*client);
    m_api.forgetClient();
    const auto refused = errorOf(client->refreshClient());
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->hasServerCode(QStringLiteral("authentication_invalid")));
    EXPECT_FALSE(client->hasActiveSession());
    EXPECT_FALSE(QFile::exists(sessionFile())); // the refused credential is not kept
}

TEST_F(ClerkClientTest, DeletingTheUserEndsItsSessions)
{
    auto client = makeClient();
    signIn(*client);
    const QString sessionId = client->activeSession()->id;
    ASSERT_FALSE(errorOf(client->deleteUser()));
    const auto deletion = m_server.requestsTo(QStringLiteral("/v1/me"));
    ASSERT_EQ(deletion.size(), 1u);
    EXPECT_EQ(deletion.front().method, QByteArray("DELETE"));
    EXPECT_EQ(QUrlQuery(deletion.front().url).queryItemValue(QStringLiteral("_clerk_session_id")), sessionId);
    EXPECT_FALSE(client->hasActiveSession());
    EXPECT_TRUE(errorOf(client->startEmailCodeSignIn(kPilot))->hasServerCode(QStringLiteral("form_identifier_not_found")));
    EXPECT_EQ(errorOf(client->deleteUser())->kind, AuthErrorKind::noActiveSession);
}

TEST_F(ClerkClientTest, NoCodeTokenOrSessionIdInErrorsOrLogs)
{
    test::LogCapture logs;
    auto client = makeClient();
    ASSERT_FALSE(errorOf(client->startEmailCodeSignIn(kPilot)));
    ASSERT_TRUE(errorOf(client->attemptEmailCodeSignIn(QStringLiteral("135790"))));
    ASSERT_FALSE(errorOf(client->attemptEmailCodeSignIn(kCode)));
    const QString jwt = test::runTask(client->sessionToken(QStringLiteral("convex")));
    const QString sessionId = m_api.activeSessionId();
    m_api.failTokens(401, QStringLiteral("session_token_expired"));
    ASSERT_TRUE(test::exceptionOf<AuthException>(client->sessionToken(QStringLiteral("convex"))));
    m_api.failTokens(0);
    m_api.endAllSessions(); // the service names the session in its message
    const auto ended = test::exceptionOf<AuthException>(client->sessionToken(QStringLiteral("convex")));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->error().message, QStringLiteral("No session was found with id [redacted]"));
    m_server.stop();
    ASSERT_TRUE(errorOf(client->refreshClient()));

    QStringList texts = logs.lines();
    for (const auto& error : m_reported) {
        texts << error.toString() << error.argument.value_or(QString());
    }
    ASSERT_GE(m_reported.size(), 3);
    for (const QString& secret : {QStringLiteral("135790"), kCode, m_api.clientToken(), sessionId, jwt}) {
        ASSERT_FALSE(secret.isEmpty());
        for (const auto& text : texts) {
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
        }
    }
}

} // namespace
} // namespace qm
