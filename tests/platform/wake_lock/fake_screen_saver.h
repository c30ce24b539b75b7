#pragma once

#include <QObject>
#include <QSet>
#include <QString>

namespace qm::test {

// The desktop's screen-saver service as the wake lock sees it on D-Bus: hands out cookies and
// forgets them again.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QSet<uint> active;
    int inhibitCalls = 0;
    int unInhibitCalls = 0;
    QString lastApplication;

public Q_SLOTS:
    uint Inhibit(const QString& application, const QString& reason)
    {
        Q_UNUSED(reason);
        ++inhibitCalls;
        lastApplication = application;
        const uint cookie = m_next++;
        active.insert(cookie);
        return cookie;
    }
    void UnInhibit(uint cookie)
    {
        ++unInhibitCalls;
        active.remove(cookie);
    }

private:
    uint m_next = 41;
};

} // namespace qm::test
