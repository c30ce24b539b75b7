#include "presentation/auth/login_screen.h"

#include "presentation/auth/friendly_login_error.h"
#include "platform/auth/auth_error.h"
#include "support/sign_in_world.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

class LoginScreenTest : public ::testing::Test {
protected:
    void open()
    {
        m_screen = std::make_unique<LoginScreen>(*w.clerk, w.persisted, *w.connectivity, w.clock);
        m_screen->resize(800, 700);
        m_screen->show();
    }

    template <typename T>
    T* child(const char* name) const
    {
        return m_screen->findChild<T*>(QString::fromLatin1(name));
    }

    void type(const char* field, const QString& text)
    {
        auto* edit = child<QLineEdit>(field);
        ASSERT_NE(edit, nullptr) << field;
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    void click(const char* button)
    {
        auto* b = child<QPushButton>(button);
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isVisible()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QString shownError() const
    {
        auto* box = child<QLabel>("login_error");
        return box && box->isVisible() ? box->text() : QString();
    }

    bool idle() { return !m_screen->loading(); }

    test::SignInWorld w;
    std::unique_ptr<LoginScreen> m_screen;
};

TEST_F(LoginScreenTest, AKnownAddressGetsACodeAndTheCodeSignsIn)
{
    open();
    EXPECT_EQ(child<QLabel>("login_title")->text(), QStringLiteral("Sign In"));
    type("key_login_email_field", QStringLiteral("  ") + test::SignInWorld::kPilotEmail + QStringLiteral(" "));
    click("key_login_continue");
    ASSERT_TRUE(w.settle([&] { return m_screen->codeSent(); }));
    EXPECT_FALSE(m_screen->isSignUp());
    EXPECT_EQ(w.clerkApi.lastCodeSentTo(), test::SignInWorld::kPilotEmail);
    EXPECT_EQ(child<QLabel>("login_title")->text(), QStringLiteral("Check Your Email"));
    EXPECT_TRUE(child<QLabel>("login_subtitle")->text().contains(QStringLiteral("\n  ") + test::SignInWorld::kPilotEmail));
    EXPECT_TRUE(child<QPushButton>("key_login_resend")->isVisible());

    type("key_login_code_field", test::SignInWorld::kCode);
    click("key_login_verify");
    ASSERT_TRUE(w.settle([&] { return idle() && w.clerk->hasActiveSession(); }));
    EXPECT_EQ(w.clerk->user()->id, test::SignInWorld::kPilotId);
    EXPECT_EQ(shownError(), QString());
}

TEST_F(LoginScreenTest, AnUnknownAddressTakesTheSignUpPathWithTheSameCode)
{
    open();
    type("key_login_email_field", QStringLiteral("newcomer@example.com"));
    click("key_login_continue");
    ASSERT_TRUE(w.settle([&] { return m_screen->codeSent(); }));
    EXPECT_TRUE(m_screen->isSignUp());
    EXPECT_EQ(w.clerkApi.lastCodeSentTo(), QStringLiteral("newcomer@example.com"));

    type("key_login_code_field", test::SignInWorld::kCode);
    click("key_login_verify");
    ASSERT_TRUE(w.settle([&] { return idle() && w.clerk->hasActiveSession(); }));
    EXPECT_TRUE(w.clerk->user()->id.startsWith(QStringLiteral("user_new")));

    // Change email goes back to the address step and keeps the address.
    m_screen->changeEmail();
    EXPECT_FALSE(m_screen->codeSent());
    EXPECT_FALSE(m_screen->isSignUp());
    EXPECT_EQ(child<QLineEdit>("key_login_email_field")->text(), QStringLiteral("newcomer@example.com"));
    EXPECT_TRUE(child<QLineEdit>("key_login_code_field")->text().isEmpty());
}

TEST_F(LoginScreenTest, ABlankAddressIsRefusedWithoutACall)
{
    open();
    type("key_login_email_field", QStringLiteral("   "));
    click("key_login_continue");
    EXPECT_EQ(shownError(), QStringLiteral("Please enter your email"));
    EXPECT_FALSE(m_screen->codeSent());
    QTest::qWait(20);
    EXPECT_TRUE(w.server.requests().empty());
}

TEST_F(LoginScreenTest, AWrongCodeIsNamedAndTheStepStays)
{
    open();
    type("key_login_email_field", test::SignInWorld::kPilotEmail);
    click("key_login_continue");
    ASSERT_TRUE(w.settle([&] { return m_screen->codeSent(); }));
    type("key_login_code_field", QStringLiteral("111111"));
    click("key_login_verify");
    ASSERT_TRUE(w.settle([&] { return idle() && !shownError().isEmpty(); }));
    EXPECT_EQ(shownError(), QStringLiteral("Invalid code — check the 6 digits from your email."));
    EXPECT_TRUE(m_screen->codeSent());
    EXPECT_EQ(child<QLineEdit>("key_login_code_field")->text(), QStringLiteral("111111"));
    EXPECT_FALSE(w.clerk->hasActiveSession());
}

TEST_F(LoginScreenTest, AVerificationThatYieldsNoSessionWithin400MsFails)
{
    open();
    type("key_login_email_field", test::SignInWorld::kPilotEmail);
    click("key_login_continue");
    ASSERT_TRUE(w.settle([&] { return m_screen->codeSent(); }));
    w.clerkApi.setAttemptYieldsNoSession(true);
    type("key_login_code_field", test::SignInWorld::kCode);
    click("key_login_verify");
    // The attempt's answer arrives, then nothing happens for 400 ms of the clock.
    ASSERT_TRUE(w.settle([&] { return !w.server.requestsTo(QStringLiteral("/v1/client/sign_ins/sia_1/attempt_first_factor")).empty(); }));
    const qint64 answeredAt = w.clock.nowMs();
    ASSERT_TRUE(w.settle([&] { return idle(); }));
    EXPECT_GE(w.clock.nowMs() - answeredAt, 380);
    EXPECT_EQ(shownError(), QStringLiteral("Sign-in failed — please try again."));
}

TEST_F(LoginScreenTest, AnUnreachableServiceAndAnOfflineMachineSayWhy)
{
    w.clerkApi.setUnreachable(true);
    open();
    type("key_login_email_field", test::SignInWorld::kPilotEmail);
    click("key_login_continue");
    ASSERT_TRUE(w.settle([&] { return idle() && !shownError().isEmpty(); }));
    EXPECT_EQ(shownError(), LoginScreen::kOfflineMessage);

    // Offline the screen says so before any call, and clears it when the network returns.
    m_screen.reset();
    w.startOffline();
    bool ready = false;
    [](ConnectivityService* c, bool* done) -> QCoro::Task<void> { co_await c->initialize(); *done = true; }(w.connectivity.get(), &ready);
    ASSERT_TRUE(w.settle([&] { return ready; }));
    open();
    EXPECT_EQ(shownError(), QStringLiteral("Can't reach the sign-in service — check your connection and try again."));
    w.monitor->change({NetworkInterfaceKind::ethernet});
    ASSERT_TRUE(w.settle([&] { return shownError().isEmpty(); }));
}

TEST_F(LoginScreenTest, TheFieldStartsWithTheLastRecordedAddress)
{
    w.recordSignIn(15 * test::SignInWorld::kDayMs);
    open();
    EXPECT_EQ(child<QLineEdit>("key_login_email_field")->text(), test::SignInWorld::kPilotEmail);
}

TEST(FriendlyLoginError, ReadsTheErrorsTextFirstMatchWins)
{
    const auto make = [](AuthErrorKind kind, const char* message, const char* code = "") {
        AuthError error;
        error.kind = kind;
        error.message = QString::fromUtf8(message);
        if (*code) {
            error.serverErrors.append({QString::fromLatin1(code), QString(), QString()});
        }
        return error;
    };
    const struct {
        AuthError error;
        const char* expected;
    } cases[] = {
        {make(AuthErrorKind::networkFailure, "Connection refused"), "Can't reach the sign-in service — check your connection and try again."},
        {make(AuthErrorKind::clientSide, "Failed host lookup: clerk"), "Can't reach the sign-in service — check your connection and try again."},
        {make(AuthErrorKind::serverErrorResponse, "Couldn't find your account.", "form_identifier_not_found"), "No account found for this email."},
        {make(AuthErrorKind::serverErrorResponse, "Incorrect code", "form_code_incorrect"), "Invalid code — check the 6 digits from your email."},
        {make(AuthErrorKind::serverErrorResponse, "This code has expired"), "Invalid code — check the 6 digits from your email."},
        {make(AuthErrorKind::noSessionTokenRetrieved, "Verification didn’t complete — please try again."), "Sign-in failed — please try again."},
        {make(AuthErrorKind::serverErrorResponse, "Too many requests", "too_many_requests"), "Sign-in failed — please try again."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(friendlyLoginError(c.error), QString::fromUtf8(c.expected)) << c.error.toString().toStdString();
    }
}

} // namespace
} // namespace qm
