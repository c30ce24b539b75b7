#include "presentation/settings/settings_account_header.h"

#include "presentation/common/message_area.h"
#include "presentation/common/modal_overlay.h"
#include "support/sign_in_world.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

class SettingsAccountHeaderTest : public ::testing::Test {
protected:
    // Closed dialogs hand their answers over from the event loop: let the waiting steps finish.
    void TearDown() override
    {
        w.settle([] { return false; }, 40);
    }

    void open()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 700);
        m_messages = new MessageArea(m_window.get());
        m_messages->setObjectName(QStringLiteral("message_area"));
        m_header = new SettingsAccountHeader(*w.clerk, w.persisted, *w.connectivity, w.authHttp, *w.convex, m_window.get());
        m_header->setGeometry(20, 20, 500, 260);
        m_header->setUser(w.clerk->user());
        m_window->show();
    }

    QString label(const char* name) const
    {
        auto* l = m_header->findChild<QLabel*>(QString::fromLatin1(name));
        return l && l->isVisibleTo(m_header) ? l->text() : QString();
    }
    bool visible(const char* name) const
    {
        auto* widget = m_header->findChild<QWidget*>(QString::fromLatin1(name));
        return widget && widget->isVisibleTo(m_header);
    }
    QPushButton* windowButton(const char* name) const { return m_window->findChild<QPushButton*>(QString::fromLatin1(name)); }
    ModalOverlay* openOverlay() const
    {
        for (auto* overlay : m_window->findChildren<ModalOverlay*>()) {
            if (overlay->isVisible() && !overlay->isFinished()) {
                return overlay;
            }
        }
        return nullptr;
    }

    test::SignInWorld w;
    std::unique_ptr<QWidget> m_window;
    MessageArea* m_messages = nullptr;
    SettingsAccountHeader* m_header = nullptr;
};

TEST_F(SettingsAccountHeaderTest, WithNothingKnownItShowsAQuestionMarkAndNoDeletion)
{
    open();
    EXPECT_EQ(label("settings_account_avatar"), QStringLiteral("?"));
    EXPECT_EQ(label("settings_account_name"), QStringLiteral("User"));
    EXPECT_EQ(label("settings_account_email"), QString());
    EXPECT_FALSE(visible("cached_identity_chip"));
    EXPECT_FALSE(visible("key_settings_delete_account"));
    EXPECT_TRUE(visible("key_settings_sign_out"));
}

TEST_F(SettingsAccountHeaderTest, TheCachedIdentityChipSaysOfflineOrRestoring)
{
    w.recordSignIn(test::SignInWorld::kDayMs);
    w.persisted.load();
    const struct {
        bool offline;
        const char* chip;
    } cases[] = {{true, "offline mode"}, {false, "session restoring…"}};
    for (const auto& c : cases) {
        w.monitor->change(c.offline ? QList<NetworkInterfaceKind>{} : QList<NetworkInterfaceKind>{NetworkInterfaceKind::wifi});
        bool done = false;
        [](ConnectivityService* s, bool* d) -> QCoro::Task<void> { co_await s->checkConnectivity(); *d = true; }(w.connectivity.get(), &done);
        ASSERT_TRUE(w.settle([&] { return done; }));
        open();
        EXPECT_EQ(label("settings_account_name"), QStringLiteral("Amelia Earhart"));
        EXPECT_EQ(label("settings_account_avatar"), QStringLiteral("A"));
        EXPECT_EQ(label("settings_account_email"), test::SignInWorld::kPilotEmail);
        EXPECT_TRUE(visible("cached_identity_chip"));
        EXPECT_EQ(label("cached_identity_chip_text"), QString::fromUtf8(c.chip));
        EXPECT_FALSE(visible("key_settings_delete_account"));
    }
}

TEST_F(SettingsAccountHeaderTest, SignOutClearsTheFactsAndTheClientsSession)
{
    ASSERT_TRUE(w.signInDirectly());
    w.persisted.recordSignedIn(test::SignInWorld::kPilotId, QStringLiteral("Amelia Earhart"), test::SignInWorld::kPilotEmail);
    open();
    EXPECT_TRUE(visible("key_settings_delete_account"));
    QTest::mouseClick(windowButton("key_settings_sign_out"), Qt::LeftButton);
    ASSERT_TRUE(w.settle([&] { return windowButton("key_settings_sign_out_confirm") != nullptr; }));
    QTest::mouseClick(windowButton("key_settings_sign_out_confirm"), Qt::LeftButton);
    ASSERT_TRUE(w.settle([&] { return !w.clerk->hasActiveSession() && !w.persisted.signingOut(); }));
    EXPECT_FALSE(w.persisted.wasSignedIn());
    EXPECT_FALSE(w.persisted.isValid());
}

class AccountDeletionTest : public SettingsAccountHeaderTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(w.signInDirectly());
        w.persisted.recordSignedIn(test::SignInWorld::kPilotId, QStringLiteral("Amelia Earhart"), test::SignInWorld::kPilotEmail);
        open();
    }

    void confirmDeletion()
    {
        QTest::mouseClick(windowButton("key_settings_delete_account"), Qt::LeftButton);
        ASSERT_TRUE(w.settle([&] { return windowButton("key_settings_delete_account_confirm") != nullptr; }));
        QTest::mouseClick(windowButton("key_settings_delete_account_confirm"), Qt::LeftButton);
    }
};

TEST_F(AccountDeletionTest, PurgeThenDeletionSignsTheDeviceOut)
{
    confirmDeletion();
    ASSERT_TRUE(w.settle([&] { return !w.clerk->hasActiveSession() && openOverlay() == nullptr; }));
    EXPECT_EQ(w.backend.count(QStringLiteral("account:purge")), 1);
    EXPECT_FALSE(w.persisted.wasSignedIn());
    EXPECT_FALSE(w.persisted.signingOut());
    EXPECT_TRUE(m_messages->text().isEmpty());
}

TEST_F(AccountDeletionTest, AFailedPurgeDeletesNothingAndSaysSo)
{
    w.backend.script(QStringLiteral("account:purge"), {test::FakeConvexBackend::Answer::failure(QStringLiteral("purge unavailable"))});
    confirmDeletion();
    ASSERT_TRUE(w.settle([&] { return !m_messages->text().isEmpty(); }));
    EXPECT_EQ(m_messages->text(), SettingsAccountHeader::kDeletionFailed);
    EXPECT_TRUE(w.clerk->hasActiveSession());
    EXPECT_TRUE(w.persisted.wasSignedIn());
    EXPECT_TRUE(w.server.requestsTo(QStringLiteral("/v1/me")).empty());
}

TEST_F(AccountDeletionTest, AUserStillReportedAfterThePurgeIsToldTheTruthAndTheDeletionAloneIsRetried)
{
    w.clerkApi.setUserDeletionKeepsSession(true);
    confirmDeletion();
    ASSERT_TRUE(w.settle([&] { return windowButton("key_settings_delete_account_retry") != nullptr; }));
    auto* text = m_window->findChild<QLabel*>(QStringLiteral("confirm_dialog_text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), SettingsAccountHeader::kPurgedButNotDeleted);
    EXPECT_TRUE(w.persisted.wasSignedIn());

    w.clerkApi.setUserDeletionKeepsSession(false);
    QTest::mouseClick(windowButton("key_settings_delete_account_retry"), Qt::LeftButton);
    ASSERT_TRUE(w.settle([&] { return !w.clerk->hasActiveSession() && openOverlay() == nullptr; }));
    EXPECT_EQ(w.backend.count(QStringLiteral("account:purge")), 1) << "the purge is not asked for twice";
    EXPECT_FALSE(w.persisted.wasSignedIn());
}

TEST_F(AccountDeletionTest, BackAndEscapeAreIgnoredWhileDeleting)
{
    // The backend's token takes a while, so the progress view stays up.
    w.convex->initialize(w.clerk.get());
    w.clerkApi.setTokenDelayMs(600);
    confirmDeletion();
    ASSERT_TRUE(w.settle([&] { return openOverlay() != nullptr && openOverlay()->objectName() == QStringLiteral("delete_account_progress_dialog"); }));
    ModalOverlay* progress = openOverlay();
    EXPECT_EQ(progress->findChild<QLabel*>(QStringLiteral("delete_account_progress_text"))->text(), QStringLiteral("Deleting account…"));
    QTest::keyClick(progress, Qt::Key_Escape);
    progress->dismiss();
    QTest::mouseClick(progress, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(progress->isFinished());
    ASSERT_TRUE(w.settle([&] { return openOverlay() == nullptr; }, 2000));
    EXPECT_FALSE(w.clerk->hasActiveSession());
}

} // namespace
} // namespace qm
