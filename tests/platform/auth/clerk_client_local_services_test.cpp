// The application's authentication client against the real quillmarsh-services.
#include "platform/auth/clerk_client.h"

#include "platform/auth/file_session_storage.h"
#include "support/local_services.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace qm {
namespace {

const QString kLocalServicesPilot = QStringLiteral("pilot@example.com");

QJsonObject localTokenClaims(const QString& jwt)
{
    const QStringList parts = jwt.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        return {};
    }
    return QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding)).object();
}

class ClerkClientLocalServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString output;
        ASSERT_TRUE(m_services.start({QStringLiteral("--token-lifetime"), QStringLiteral("2")}, &output)) << output.toStdString();
    }

    std::unique_ptr<ClerkClient> makeClient(const QString& sessionFile)
    {
        return std::make_unique<ClerkClient>(m_services.endpoints(), std::make_unique<FileSessionStorage>(m_dir.filePath(sessionFile)), m_clock);
    }

    void signUp(ClerkClient& client, const QString& email)
    {
        test::runTask(client.startEmailCodeSignUp(email));
        const QString code = m_services.latestCode(email);
        ASSERT_EQ(code.size(), 6);
        test::runTask(client.attemptEmailCodeSignUp(code));
    }

    test::LocalServices m_services;
    test::TempDir m_dir;
    SystemClock m_clock;
};

TEST_F(ClerkClientLocalServicesTest, SignsUpByTheOutboxCodeAndGetsShortLivedTokensForItsUser)
{
    auto client = makeClient(QStringLiteral("a/session.json"));
    test::runTask(client->initialize());
    signUp(*client, kLocalServicesPilot);
    ASSERT_TRUE(client->hasActiveSession());
    ASSERT_TRUE(client->user());
    EXPECT_EQ(client->user()->primaryEmail, kLocalServicesPilot);

    const QString first = test::runTask(client->sessionToken(QStringLiteral("convex")));
    const QJsonObject claims = localTokenClaims(first);
    EXPECT_EQ(claims.value(QStringLiteral("sub")).toString(), client->user()->id);
    EXPECT_EQ(claims.value(QStringLiteral("aud")).toString(), QStringLiteral("convex"));
    EXPECT_EQ(claims.value(QStringLiteral("exp")).toInteger() - claims.value(QStringLiteral("iat")).toInteger(), 2);

    // A token asked for later is a new one for the same session, expiring later.
    QThread::msleep(1100);
    const QString second = test::runTask(client->sessionToken(QStringLiteral("convex")));
    EXPECT_NE(second, first);
    EXPECT_GT(localTokenClaims(second).value(QStringLiteral("exp")).toInteger(), claims.value(QStringLiteral("exp")).toInteger());
    EXPECT_EQ(localTokenClaims(second).value(QStringLiteral("sid")), claims.value(QStringLiteral("sid")));

    const auto unknownTemplate = test::exceptionOf<AuthException>(client->sessionToken(QStringLiteral("no-such-template")));
    ASSERT_TRUE(unknownTemplate);
    EXPECT_TRUE(unknownTemplate->error().hasServerCode(QStringLiteral("resource_not_found")));
}

TEST_F(ClerkClientLocalServicesTest, ASessionSurvivesARestartOfTheAppAndEndsWithSignOut)
{
    QString userId;
    {
        auto client = makeClient(QStringLiteral("a/session.json"));
        test::runTask(client->initialize());
        signUp(*client, kLocalServicesPilot);
        userId = client->user()->id;
    }
    auto restarted = makeClient(QStringLiteral("a/session.json"));
    test::runTask(restarted->initialize());
    ASSERT_TRUE(restarted->hasActiveSession());
    EXPECT_EQ(restarted->user()->id, userId);

    // Another device signs in to the same account by its own code.
    auto other = makeClient(QStringLiteral("b/session.json"));
    test::runTask(other->initialize());
    test::runTask(other->startEmailCodeSignIn(kLocalServicesPilot));
    const auto wrong = test::exceptionOf<AuthException>(other->attemptEmailCodeSignIn(QStringLiteral("000000x")));
    ASSERT_TRUE(wrong);
    EXPECT_TRUE(wrong->error().hasServerCode(QStringLiteral("form_code_incorrect")));
    test::runTask(other->attemptEmailCodeSignIn(m_services.latestCode(kLocalServicesPilot)));
    ASSERT_TRUE(other->hasActiveSession());
    EXPECT_EQ(other->user()->id, userId);

    test::runTask(restarted->signOut());
    EXPECT_FALSE(restarted->hasActiveSession());
    auto afterSignOut = makeClient(QStringLiteral("a/session.json"));
    test::runTask(afterSignOut->initialize());
    EXPECT_FALSE(afterSignOut->hasActiveSession());
    // The other device keeps its session.
    test::runTask(other->refreshClient());
    EXPECT_TRUE(other->hasActiveSession());
}

TEST_F(ClerkClientLocalServicesTest, ADeletedUserCannotSignInAgainAndAnUnknownAddressIsRefused)
{
    auto client = makeClient(QStringLiteral("a/session.json"));
    test::runTask(client->initialize());
    const auto unknown = test::exceptionOf<AuthException>(client->startEmailCodeSignIn(QStringLiteral("nobody@example.com")));
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->error().hasServerCode(QStringLiteral("form_identifier_not_found")));

    signUp(*client, kLocalServicesPilot);
    test::runTask(client->deleteUser());
    EXPECT_FALSE(client->hasActiveSession());
    const auto gone = test::exceptionOf<AuthException>(client->startEmailCodeSignIn(kLocalServicesPilot));
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->error().hasServerCode(QStringLiteral("form_identifier_not_found")));
}

} // namespace
} // namespace qm
