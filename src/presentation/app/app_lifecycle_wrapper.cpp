/*
 * Merges two pause sources into one state: the application's state signal sets m_suspended, and
 * window-state events caught by a filter on the top-level window set m_minimised. Both end in
 * updatePaused(), which acts when the combined value flips and then moves the wake lock and emits
 * the signals. The lock is enabled on construction and released on destruction, so its hold is
 * tied to the wrapper's lifetime.
 */
#include "presentation/app/app_lifecycle_wrapper.h"

#include "core/log/app_logger.h"
#include "platform/wake_lock/wake_lock.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace qm {

AppLifecycleWrapper::AppLifecycleWrapper(QWidget* content, WakeLock& wakeLock, QWidget* parent)
    : QWidget(parent), m_content(content), m_wakeLock(&wakeLock)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_content) {
        layout->addWidget(m_content);
    }
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppLifecycleWrapper::onApplicationStateChanged);
    followWindow();
    m_wakeLock->enable();
}

AppLifecycleWrapper::~AppLifecycleWrapper()
{
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    m_wakeLock->release();
}

AppLifecycleWrapper* AppLifecycleWrapper::around(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* wrapper = qobject_cast<AppLifecycleWrapper*>(w)) {
            return wrapper;
        }
    }
    return nullptr;
}

bool AppLifecycleWrapper::event(QEvent* event)
{
    // Qt sends ParentChange to the re-parented widget itself, not to its descendants. Show covers
    // the case where an ancestor moved the wrapper into another window.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        followWindow();
    }
    return QWidget::event(event);
}

bool AppLifecycleWrapper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange) {
        m_minimised = m_window->windowState().testFlag(Qt::WindowMinimized);
        updatePaused();
    }
    return QWidget::eventFilter(watched, event);
}

void AppLifecycleWrapper::followWindow()
{
    // m_window is a QPointer, so a destroyed window reads as null here and is replaced without
    // touching the old one.
    QWidget* now = window();
    if (now == m_window) {
        return;
    }
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    m_window = now;
    // The wrapper is its own window until it is placed; its own state events come through event().
    m_window->installEventFilter(this);
    m_minimised = m_window->windowState().testFlag(Qt::WindowMinimized);
    updatePaused();
}

void AppLifecycleWrapper::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Inactive (focus elsewhere) and hidden are not pauses; only the system suspending us is.
    m_suspended = state == Qt::ApplicationSuspended;
    updatePaused();
}

void AppLifecycleWrapper::updatePaused()
{
    const bool paused = m_minimised || m_suspended;
    // The two causes can overlap: minimised and then suspended gives one pause, and it lasts until
    // both flags are false again.
    if (paused == m_paused) {
        return;
    }
    // Stored before the signals go out, so a slot that calls isPaused() sees the new state.
    m_paused = paused;
    if (paused) {
        m_wakeLock->release();
        Q_EMIT this->paused();
        return;
    }
    AppLogger::debug(QStringLiteral("AppLifecycleWrapper"), QStringLiteral("App resumed - reconciling background downloads"));
    m_wakeLock->enable();
    Q_EMIT reconcileBackgroundDownloadsRequested();
    Q_EMIT resumed();
}

} // namespace qm
