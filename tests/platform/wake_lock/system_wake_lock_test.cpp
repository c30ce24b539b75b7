#include "platform/wake_lock/system_wake_lock.h"

#include <gtest/gtest.h>

#if defined(Q_OS_LINUX)

#include "platform/wake_lock/fake_screen_saver.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>

namespace qm {
namespace {

// A private message bus of our own (dbus-daemon), with a fake screen saver registered on it.
class SystemWakeLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted(10'000));
        ASSERT_TRUE(test::waitUntil([this] { return m_daemon.canReadLine(); }, 10'000));
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_serviceBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("qm_screen_saver_side")));
        m_clientBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("qm_wake_lock_side")));
        ASSERT_TRUE(m_serviceBus->isConnected());
        ASSERT_TRUE(m_clientBus->isConnected());
        ASSERT_TRUE(m_serviceBus->registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_screenSaver,
                                                 QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_serviceBus->registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }

    void TearDown() override
    {
        m_clientBus.reset();
        m_serviceBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("qm_screen_saver_side"));
        QDBusConnection::disconnectFromBus(QStringLiteral("qm_wake_lock_side"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(5'000);
        }
    }

    QProcess m_daemon;
    test::FakeScreenSaver m_screenSaver;
    std::unique_ptr<QDBusConnection> m_serviceBus;
    std::unique_ptr<QDBusConnection> m_clientBus;
};

TEST_F(SystemWakeLockTest, InhibitsTheScreenSaverOnceAndLetsItGo)
{
    SystemWakeLock lock(*m_clientBus);
    lock.enable();
    lock.enable();
    EXPECT_TRUE(lock.isEnabled());
    ASSERT_TRUE(test::waitUntil([this] { return m_screenSaver.active.size() == 1; }));
    EXPECT_EQ(m_screenSaver.lastApplication, QStringLiteral("Quillmarsh"));

    lock.release();
    EXPECT_FALSE(lock.isEnabled());
    ASSERT_TRUE(test::waitUntil([this] { return m_screenSaver.active.isEmpty(); }));
    lock.enable();
    ASSERT_TRUE(test::waitUntil([this] { return m_screenSaver.active.size() == 1; }));
    EXPECT_EQ(m_screenSaver.inhibitCalls, 2);
}

TEST_F(SystemWakeLockTest, AReleaseBeforeTheAnswerUndoesTheInhibition)
{
    SystemWakeLock lock(*m_clientBus);
    lock.enable();
    lock.release();
    ASSERT_TRUE(test::waitUntil([this] { return m_screenSaver.unInhibitCalls == 1; }));
    EXPECT_TRUE(m_screenSaver.active.isEmpty());
    EXPECT_EQ(m_screenSaver.inhibitCalls, 1);
}

TEST_F(SystemWakeLockTest, WithoutTheServiceTheLockStillAnswers)
{
    m_serviceBus->unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    test::LogCapture logs;
    SystemWakeLock lock(*m_clientBus);
    lock.enable();
    EXPECT_TRUE(lock.isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return logs.contains(QStringLiteral("SystemWakeLock: Inhibit failed")); }));
    lock.release();
    EXPECT_FALSE(lock.isEnabled());
    EXPECT_EQ(m_screenSaver.inhibitCalls, 0);
}

} // namespace
} // namespace qm

#endif
