#pragma once

#include "platform/wake_lock/wake_lock.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

#if defined(Q_OS_LINUX)
#include <QDBusConnection>
#endif

namespace qm {

// The operating system's screen wake lock: on Linux the desktop's screen saver is inhibited over
// D-Bus (org.freedesktop.ScreenSaver); on Windows the thread's execution state asks for the
// display. Elsewhere it only remembers the request. A desktop without the service keeps working:
// the failure is logged and the screen may dim.
class SystemWakeLock : public QObject, public WakeLock {
    Q_OBJECT
public:
    explicit SystemWakeLock(QObject* parent = nullptr);
#if defined(Q_OS_LINUX)
    // Tests pass a private bus with their own screen-saver service.
    explicit SystemWakeLock(const QDBusConnection& bus, QObject* parent = nullptr);
#endif
    ~SystemWakeLock() override;

    void enable() override;
    void release() override;
    bool isEnabled() const override { return m_wanted; }

private:
#if defined(Q_OS_LINUX)
    void inhibit();
    void uninhibit(std::uint32_t cookie);

    QDBusConnection m_bus;
    // The screen saver's cookie for our inhibition, once it has answered.
    std::optional<std::uint32_t> m_cookie;
    bool m_inhibitPending = false;
#endif
    bool m_wanted = false;
};

} // namespace qm
