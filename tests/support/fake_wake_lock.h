#pragma once

#include "platform/wake_lock/wake_lock.h"

#include <QStringList>

namespace qm::test {

// Records every call, so a test can check the order of enables and releases.
class FakeWakeLock : public WakeLock {
public:
    QStringList calls;

    void enable() override
    {
        calls.append(QStringLiteral("enable"));
        m_enabled = true;
    }
    void release() override
    {
        calls.append(QStringLiteral("release"));
        m_enabled = false;
    }
    bool isEnabled() const override { return m_enabled; }

private:
    bool m_enabled = false;
};

} // namespace qm::test
