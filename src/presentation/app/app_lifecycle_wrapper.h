#pragma once

#include <QPointer>
#include <QWidget>

namespace qm {

class WakeLock;

// Wraps the main application view and shows it unchanged. While it exists the screen is kept
// awake, except while the application is paused: its window minimised or the application
// suspended by the system. Losing focus changes nothing. Each return from a pause enables the
// wake lock again and asks once for the background downloads to be reconciled.
class AppLifecycleWrapper : public QWidget {
    Q_OBJECT
public:
    AppLifecycleWrapper(QWidget* content, WakeLock& wakeLock, QWidget* parent = nullptr);
    ~AppLifecycleWrapper() override;

    QWidget* content() const { return m_content; }
    bool isPaused() const { return m_paused; }
    // The wrapper the widget sits in, or null (a widget not yet placed, a test's own window).
    static AppLifecycleWrapper* around(const QWidget* widget);

Q_SIGNALS:
    // Once per resume. Whoever builds the wrapper connects it to the data holder, which sends
    // itself ReconcileBackgroundDownloads.
    void reconcileBackgroundDownloadsRequested();
    // Once per return from a pause (minimised or suspended; not a return of the focus).
    void resumed();
    // Once per pause: the window minimised or the application suspended.
    void paused();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The top-level window changes when the wrapper is re-parented; the filter follows it.
    void followWindow();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void updatePaused();

    QWidget* m_content;
    WakeLock* m_wakeLock;
    QPointer<QWidget> m_window;
    bool m_minimised = false;
    bool m_suspended = false;
    bool m_paused = false;
};

} // namespace qm
