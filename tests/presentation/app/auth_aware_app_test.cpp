/*
 * Runs the sign-in gate against a simulated sign-in world and checks which view it shows, login or
 * main app, and what it leaves in the stored sign-in facts, the backend clients and the current
 * user. The tests arrange the world (recorded sign-in, network, live session) and call open(),
 * which builds the gate and waits for it to initialize. Later events come through the world's
 * client or the login widgets, and the gate is then read again. Counters in the fixture tell a
 * rebuilt page from a rebuilt session.
 */
#include "presentation/app/auth_aware_app.h"

#include "presentation/app/auth_gate_decision.h"
#include "presentation/common/holder_scope.h"
#include "presentation/sync/sync_bloc.h"
#include "support/log_capture.h"
#include "support/sign_in_world.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

class AuthAwareAppTest : public ::testing::Test {
protected:
    AuthGateContext context()
    {
        // Both callables capture the fixture and count their own runs, so the counters measure
        // objects really made, not requests for them.
        return AuthGateContext{*w.clerk,  w.persisted, *w.connectivity, *w.convex, w.authHttp, *w.sync, w.userData, w.clock,
                               [this](HolderScope& session) {
                                   session.provide<SyncBloc>([this] {
                                       ++m_syncBlocsMade;
                                       return std::make_unique<SyncBloc>(*w.sync, *w.connectivity, w.userData);
                                   });
                               },
                               [this](QWidget* parent) -> QWidget* {
                                   ++m_viewsBuilt;
                                   return new QWidget(parent);
                               }};
    }

    void open()
    {
        // The new gate is built before the assignment destroys an earlier one, so a test that
        // opens twice resets m_gate first. A failed ASSERT below leaves only this helper; the test
        // body goes on.
        m_gate = std::make_unique<AuthAwareApp>(context());
        m_gate->resize(800, 600);
        m_gate->show();
        ASSERT_TRUE(w.settle([&] { return m_gate->initialized(); }));
    }

    // Looks the holder up from the application view, as a page would; null while no session view
    // is shown.
    SyncBloc* sessionSync() const
    {
        return m_gate->sessionView() ? HolderScope::find<SyncBloc>(m_gate->sessionView()->applicationView()) : nullptr;
    }

    test::SignInWorld w;
    std::unique_ptr<AuthAwareApp> m_gate;
    int m_syncBlocsMade = 0;
    int m_viewsBuilt = 0;
};

TEST(AuthGateDecision, FollowsTheTable)
{
    // A live user is enough without a valid record. A valid record alone is not: it needs offline
    // or bridged beside it, and neither of those helps once the record is invalid, as the last row
    // shows.
    const struct {
        bool live, offline, bridged, valid;
        AuthGateResult expected;
    } cases[] = {
        {true, false, false, false, AuthGateResult::app},  {false, true, false, true, AuthGateResult::app},
        {false, false, true, true, AuthGateResult::app},   {false, false, false, true, AuthGateResult::login},
        {false, true, true, false, AuthGateResult::login},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AuthGateDecision::decide(c.live, c.offline, c.bridged, c.valid), c.expected);
    }
    EXPECT_EQ(toString(AuthGateResult::login), QStringLiteral("AuthGateResult.login"));
}

// The limit is exclusive: 14 days less one hour (3,600,000 ms) still enters the app, exactly 14
// days does not.
TEST_F(AuthAwareAppTest, OfflineEntryLastsJustUnderFourteenDays)
{
    const struct {
        qint64 ageMs;
        AuthAwareApp::Shown expected;
    } cases[] = {
        {14 * test::SignInWorld::kDayMs - 60 * 60 * 1000, AuthAwareApp::Shown::app},
        {14 * test::SignInWorld::kDayMs, AuthAwareApp::Shown::login},
    };
    w.startOffline();
    for (const auto& c : cases) {
        w.recordSignIn(c.ageMs);
        open();
        EXPECT_EQ(m_gate->shown(), c.expected) << c.ageMs;
        if (c.expected == AuthAwareApp::Shown::app) {
            // The key is "app-" followed by the user id, so it changes with the user.
            EXPECT_EQ(m_gate->identityKey(), QStringLiteral("app-user_pilot"));
            EXPECT_EQ(w.userData.currentUser(), std::optional<QString>(test::SignInWorld::kPilotId));
        } else {
            // The first pass left the pilot as current user in this same world, so an empty value
            // means it was cleared in between.
            EXPECT_EQ(w.userData.currentUser(), std::nullopt);
            ASSERT_NE(m_gate->loginScreen(), nullptr);
        }
        m_gate.reset();
    }
}

TEST_F(AuthAwareAppTest, TheEmailCodeReachesTheMainAppKeyedByTheUser)
{
    open();
    ASSERT_EQ(m_gate->shown(), AuthAwareApp::Shown::login);
    LoginScreen* login = m_gate->loginScreen();
    QTest::keyClicks(login->findChild<QLineEdit*>(QStringLiteral("key_login_email_field")), test::SignInWorld::kPilotEmail);
    QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("key_login_continue")), Qt::LeftButton);
    // Sending the code is asynchronous, so the second step must wait for it.
    ASSERT_TRUE(w.settle([&] { return login->codeSent(); }));
    QTest::keyClicks(login->findChild<QLineEdit*>(QStringLiteral("key_login_code_field")), test::SignInWorld::kCode);
    QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("key_login_verify")), Qt::LeftButton);
    ASSERT_TRUE(w.settle([&] { return m_gate->shown() == AuthAwareApp::Shown::app; }));
    EXPECT_EQ(m_gate->identityKey(), QStringLiteral("app-user_pilot"));
    // The session reaches the backend clients and the facts are recorded for offline entry.
    EXPECT_TRUE(w.convex->hasAuthSession());
    EXPECT_TRUE(w.authHttp.hasAuthSession());
    EXPECT_TRUE(w.persisted.isValid());
    EXPECT_EQ(w.persisted.email(), std::optional<QString>(test::SignInWorld::kPilotEmail));
    EXPECT_EQ(w.userData.currentUser(), std::optional<QString>(test::SignInWorld::kPilotId));
}

TEST_F(AuthAwareAppTest, OnlineWithARecordedSignInButNoSessionYetIsBridged)
{
    w.recordSignIn(2 * test::SignInWorld::kDayMs);
    open();
    EXPECT_TRUE(m_gate->bridge().armed());
    EXPECT_EQ(m_gate->shown(), AuthAwareApp::Shown::app);
    EXPECT_EQ(m_gate->identityKey(), QStringLiteral("app-user_pilot"));

    // A live user ends the bridge without leaving the app; the session revision moves once.
    const qint64 revision = AuthenticatedHttpClient::sessionRevision().value();
    ASSERT_TRUE(w.signInDirectly());
    EXPECT_FALSE(m_gate->bridge().armed());
    EXPECT_EQ(m_gate->shown(), AuthAwareApp::Shown::app);
    // The revision is read through the class, not through w.authHttp, so other tests may have
    // moved it; only the difference from the saved value counts.
    EXPECT_EQ(AuthenticatedHttpClient::sessionRevision().value(), revision + 1);
}

// The kind and message are the same for every code, so tests that differ only in the code show
// that the gate decides by the server's own entry.
AuthError serverErrorWithCode(const QString& code)
{
    AuthError error;
    error.kind = AuthErrorKind::serverErrorResponse;
    error.message = QStringLiteral("refused");
    error.serverErrors.append({code, QStringLiteral("refused"), QString()});
    return error;
}

TEST_F(AuthAwareAppTest, AFatalCodeMattersOnlyWithoutAnActiveSession)
{
    ASSERT_TRUE(w.signInDirectly());
    open();
    ASSERT_EQ(m_gate->shown(), AuthAwareApp::Shown::app);
    test::LogCapture log;
    AuthError withArgument = serverErrorWithCode(QStringLiteral("session_revoked"));
    withArgument.argument = QStringLiteral("session");
    Q_EMIT w.clerk->errorOccurred(withArgument);
    // After code= the line has the error kind, not the server's session_revoked; arg= has the
    // argument set above.
    EXPECT_TRUE(log.contains(QStringLiteral("Clerk auth error: code=") + toString(AuthErrorKind::serverErrorResponse) +
                             QStringLiteral(" message=refused arg=session full=") + withArgument.toString()))
        << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(w.persisted.wasSignedIn()) << "ignored while the client holds a session";
    EXPECT_EQ(m_gate->shown(), AuthAwareApp::Shown::app);
}

TEST_F(AuthAwareAppTest, AFatalCodeWithoutASessionErasesTheFactsAndShowsTheLogin)
{
    w.recordSignIn(test::SignInWorld::kDayMs);
    // One refusal is counted beforehand so that the zero checked at the end proves a reset.
    w.authHttp.notifyAuthFailure(401);
    open();
    ASSERT_EQ(m_gate->shown(), AuthAwareApp::Shown::app) << "bridged";
    ASSERT_TRUE(HolderScope::find<SyncBloc>(m_gate->sessionView()->applicationView()));

    // Codes outside the list leave the bridge as it is.
    Q_EMIT w.clerk->errorOccurred(serverErrorWithCode(QStringLiteral("too_many_requests")));
    EXPECT_EQ(m_gate->shown(), AuthAwareApp::Shown::app);

    test::LogCapture log;
    Q_EMIT w.clerk->errorOccurred(serverErrorWithCode(QStringLiteral("session_revoked")));
    EXPECT_TRUE(log.contains(QStringLiteral("AuthGate: Clerk positively reports the session dead (")));
    EXPECT_FALSE(w.persisted.wasSignedIn());
    EXPECT_EQ(w.preferences.getString(PersistedAuthSession::kLastUserIdKey), std::nullopt);
    EXPECT_EQ(w.authHttp.authFailureCount(), 0) << "bearer auth cleared";
    EXPECT_FALSE(m_gate->bridge().armed());
    EXPECT_EQ(m_gate->shown(), AuthAwareApp::Shown::login);
    EXPECT_EQ(w.userData.currentUser(), std::nullopt);
}

TEST_F(AuthAwareAppTest, ANewUserIdKeepsTheSessionHoldersAndRebuildsThePages)
{
    w.recordSignIn(test::SignInWorld::kDayMs);
    w.startOffline();
    open();
    ASSERT_EQ(m_gate->identityKey(), QStringLiteral("app-user_pilot"));
    SyncBloc* sync = sessionSync();
    ASSERT_NE(sync, nullptr);
    // A QPointer turns null when its widget is destroyed, which is how the test sees that the old
    // page is gone.
    const QPointer<QWidget> firstView = m_gate->sessionView()->applicationView();
    const int builtBefore = m_viewsBuilt;

    // Another pilot signs in on this machine while the app is shown.
    w.clerkApi.addUser(QStringLiteral("second@example.com"), QStringLiteral("user_second"));
    w.monitor->change({NetworkInterfaceKind::wifi});
    bool done = false;
    // The lambda captures nothing and takes pointers as parameters: the coroutine frame copies
    // parameters, while captures would die with the temporary lambda at the end of this statement.
    [](ClerkClient* client, bool* finished) -> QCoro::Task<void> {
        co_await client->startEmailCodeSignIn(QStringLiteral("second@example.com"));
        co_await client->attemptEmailCodeSignIn(test::SignInWorld::kCode);
        *finished = true;
    }(w.clerk.get(), &done);
    // Waits for the key as well as for done, since the sign-in finishing does not by itself show
    // that the gate has switched.
    ASSERT_TRUE(w.settle([&] { return done && m_gate->identityKey() == QStringLiteral("app-user_second"); }));
    EXPECT_EQ(sessionSync(), sync);
    // An equal pointer could also be a new object at a reused address; the count of one rules that
    // out.
    EXPECT_EQ(m_syncBlocsMade, 1);
    EXPECT_EQ(m_viewsBuilt, builtBefore + 1);
    EXPECT_TRUE(firstView.isNull());
    EXPECT_EQ(w.userData.currentUser(), std::optional<QString>(QStringLiteral("user_second")));
}

// Being offline lets in only a user with a valid record, and here nothing was recorded, so there
// is also nothing to bridge.
TEST_F(AuthAwareAppTest, NeverSignedInOfflineShowsTheLoginAtOnce)
{
    w.startOffline();
    open();
    EXPECT_EQ(m_gate->shown(), AuthAwareApp::Shown::login);
    EXPECT_FALSE(m_gate->bridge().armed());
}

} // namespace
} // namespace qm
