#include "presentation/app/app_lifecycle_wrapper.h"

#include "support/fake_wake_lock.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <memory>

namespace qm {
namespace {

// The main window of the application with the wrapper inside it, as the sign-in gate builds it.
class AppLifecycleWrapperTest : public ::testing::Test {
protected:
    AppLifecycleWrapperTest()
    {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_wrapper = new AppLifecycleWrapper(new QLabel(QStringLiteral("main app")), m_wakeLock);
        layout->addWidget(m_wrapper);
        m_window->resize(640, 480);
        m_window->show();
    }
    ~AppLifecycleWrapperTest() override
    {
        m_window.reset();
        setApplicationState(Qt::ApplicationActive);
    }

    static void setApplicationState(Qt::ApplicationState state)
    {
        // As the platform reports it; the test platform itself never suspends.
        Q_EMIT qApp->applicationStateChanged(state);
    }

    test::FakeWakeLock m_wakeLock;
    std::unique_ptr<QWidget> m_window;
    AppLifecycleWrapper* m_wrapper = nullptr;
};

TEST_F(AppLifecycleWrapperTest, ShowsItsContentAndKeepsTheScreenAwake)
{
    EXPECT_EQ(m_wrapper->content()->parentWidget(), m_wrapper);
    EXPECT_TRUE(m_wrapper->content()->isVisible());
    EXPECT_EQ(m_wakeLock.calls, QStringList{QStringLiteral("enable")});
}

TEST_F(AppLifecycleWrapperTest, MinimisingReleasesAndRestoringEnablesAndReconcilesOnce)
{
    QSignalSpy reconcile(m_wrapper, &AppLifecycleWrapper::reconcileBackgroundDownloadsRequested);
    test::LogCapture logs;
    m_wakeLock.calls.clear();

    m_window->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(m_wrapper->isPaused());
    EXPECT_EQ(m_wakeLock.calls, QStringList{QStringLiteral("release")});
    EXPECT_EQ(reconcile.count(), 0);

    m_window->setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(m_wrapper->isPaused());
    EXPECT_EQ(m_wakeLock.calls, (QStringList{QStringLiteral("release"), QStringLiteral("enable")}));
    EXPECT_EQ(reconcile.count(), 1);
    EXPECT_TRUE(logs.contains(QStringLiteral("App resumed - reconciling background downloads")));

    // Maximising is no resume: nothing was paused.
    m_window->setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(reconcile.count(), 1);
    EXPECT_EQ(m_wakeLock.calls.size(), 2);
}

TEST_F(AppLifecycleWrapperTest, OnlyASuspendedApplicationPauses)
{
    QSignalSpy reconcile(m_wrapper, &AppLifecycleWrapper::reconcileBackgroundDownloadsRequested);
    m_wakeLock.calls.clear();

    // Another window taking the focus, or the application hidden, changes nothing.
    setApplicationState(Qt::ApplicationInactive);
    setApplicationState(Qt::ApplicationHidden);
    setApplicationState(Qt::ApplicationActive);
    EXPECT_TRUE(m_wakeLock.calls.isEmpty());
    EXPECT_EQ(reconcile.count(), 0);

    setApplicationState(Qt::ApplicationSuspended);
    EXPECT_EQ(m_wakeLock.calls, QStringList{QStringLiteral("release")});
    // Minimised while suspended is still one pause; the return from both is one resume.
    m_window->setWindowState(Qt::WindowMinimized);
    setApplicationState(Qt::ApplicationActive);
    EXPECT_TRUE(m_wrapper->isPaused());
    m_window->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(m_wakeLock.calls, (QStringList{QStringLiteral("release"), QStringLiteral("enable")}));
    EXPECT_EQ(reconcile.count(), 1);
}

TEST_F(AppLifecycleWrapperTest, RemovingTheMainViewReleasesTheWakeLock)
{
    m_wakeLock.calls.clear();
    delete m_wrapper; // the gate shows the login view instead
    EXPECT_EQ(m_wakeLock.calls, QStringList{QStringLiteral("release")});
    EXPECT_FALSE(m_wakeLock.isEnabled());
    // The window it sat in no longer reaches it.
    m_window->setWindowState(Qt::WindowMinimized);
    m_window->setWindowState(Qt::WindowNoState);
    EXPECT_EQ(m_wakeLock.calls.size(), 1);
}

} // namespace
} // namespace qm
