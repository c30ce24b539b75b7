/*
 * Drives the polling as a chain of coroutines on one-shot timers: start() runs readFirst(), which
 * arms the timer, and each poll() arms the next once its refresh and read are done, so polls never
 * overlap. A failed first read breaks the chain.
 */
#include "data/logbook/logbook_entries_subscription.h"

#include "core/log/app_logger.h"
#include "core/utils/clock.h"

#include <exception>

namespace qm {

LogbookEntriesSubscription::LogbookEntriesSubscription(Read read, Refresh refresh, Clock& clock, QObject* parent)
    : QObject(parent), m_read(std::move(read)), m_refresh(std::move(refresh)), m_clock(clock)
{
}

LogbookEntriesSubscription::~LogbookEntriesSubscription()
{
    // Zero means no timer is pending; a pending one's callback captures this and must not outlive
    // it.
    if (m_timer != 0) {
        m_clock.cancel(m_timer);
    }
}

void LogbookEntriesSubscription::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    QCoro::Task<void> task = readFirst();
    Q_UNUSED(task);
}

void LogbookEntriesSubscription::scheduleNext()
{
    // Counted from the end of a poll: one that takes 2 s starts the next 5 s after its own start.
    m_timer = m_clock.schedule(kPollIntervalMs, [this] {
        m_timer = 0;
        QCoro::Task<void> task = poll();
        Q_UNUSED(task);
    });
}

QCoro::Task<void> LogbookEntriesSubscription::readFirst()
{
    // Turns null if the object dies during a co_await, so it is tested before members are used
    // again.
    QPointer<LogbookEntriesSubscription> self(this);
    // A copy: the read may outlive the object.
    Read read = m_read;
    try {
        std::optional<std::vector<LogbookEntry>> first = co_await read();
        if (!self) {
            co_return;
        }
        Q_EMIT entriesReceived(first ? *first : std::vector<LogbookEntry>{});
    } catch (const std::exception& e) {
        if (self) {
            Q_EMIT failed(QString::fromUtf8(e.what()));
        }
        co_return;
    }
    // Tested again, as a slot on entriesReceived may have deleted the object.
    if (self) {
        scheduleNext();
    }
}

QCoro::Task<void> LogbookEntriesSubscription::poll()
{
    QPointer<LogbookEntriesSubscription> self(this);
    Read read = m_read;
    Refresh refresh = m_refresh;
    co_await refresh();
    if (!self) {
        co_return;
    }
    try {
        std::optional<std::vector<LogbookEntry>> entries = co_await read();
        if (!self) {
            co_return;
        }
        if (entries) {
            Q_EMIT entriesReceived(*entries);
        } else {
            Q_EMIT entriesUnchanged();
        }
    } catch (const std::exception& e) {
        // Unlike a failed first read, this is only logged and polling goes on.
        AppLogger::warning(QStringLiteral("LogbookRepository"), QStringLiteral("Subscription read error: ") + QString::fromUtf8(e.what()));
    }
    if (self) {
        scheduleNext();
    }
}

} // namespace qm
