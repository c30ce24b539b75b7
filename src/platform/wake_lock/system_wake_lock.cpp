#include "platform/wake_lock/system_wake_lock.h"

#include "core/log/app_logger.h"

#if defined(Q_OS_LINUX)
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace qm {

#if defined(Q_OS_LINUX)
namespace {
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kScreenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
} // namespace

SystemWakeLock::SystemWakeLock(QObject* parent) : SystemWakeLock(QDBusConnection::sessionBus(), parent) {}

SystemWakeLock::SystemWakeLock(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

SystemWakeLock::~SystemWakeLock() { release(); }

void SystemWakeLock::enable()
{
    m_wanted = true;
    if (!m_cookie && !m_inhibitPending) {
        inhibit();
    }
}

void SystemWakeLock::release()
{
    m_wanted = false;
    if (m_cookie) {
        uninhibit(*m_cookie);
        m_cookie.reset();
    }
    // An inhibition still on its way is undone when its cookie arrives.
}

void SystemWakeLock::inhibit()
{
    if (!m_bus.isConnected()) {
        AppLogger::warning(QStringLiteral("SystemWakeLock"), QStringLiteral("No session bus; the screen may dim"));
        return;
    }
    auto message = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverInterface, QStringLiteral("Inhibit"));
    message << QStringLiteral("Quillmarsh") << QStringLiteral("Moving map in use");
    m_inhibitPending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        m_inhibitPending = false;
        QDBusPendingReply<uint> reply = *call;
        if (reply.isError()) {
            AppLogger::warning(QStringLiteral("SystemWakeLock"), QStringLiteral("Inhibit failed: ") + reply.error().message());
            return;
        }
        const std::uint32_t cookie = reply.value();
        if (m_wanted) {
            m_cookie = cookie;
        } else {
            uninhibit(cookie);
        }
    });
}

void SystemWakeLock::uninhibit(std::uint32_t cookie)
{
    auto message = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath, kScreenSaverInterface, QStringLiteral("UnInhibit"));
    message << uint(cookie);
    // Nothing to do with the answer; the service drops a cookie whose owner left anyway.
    m_bus.call(message, QDBus::NoBlock);
}

#else

SystemWakeLock::SystemWakeLock(QObject* parent) : QObject(parent) {}

SystemWakeLock::~SystemWakeLock() { release(); }

void SystemWakeLock::enable()
{
    m_wanted = true;
#if defined(Q_OS_WIN)
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
#endif
}

void SystemWakeLock::release()
{
    if (!m_wanted) {
        return;
    }
    m_wanted = false;
#if defined(Q_OS_WIN)
    SetThreadExecutionState(ES_CONTINUOUS);
#endif
}

#endif

} // namespace qm
