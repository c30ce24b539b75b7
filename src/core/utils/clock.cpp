#include "core/utils/clock.h"

#include <QTimer>

#include <map>
#include <memory>

namespace qm {

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

struct SystemClock::Impl {
    std::map<TimerId, std::unique_ptr<QTimer>> timers;
    TimerId nextId = 1;
};

SystemClock::SystemClock() : m_impl(new Impl) {}
SystemClock::~SystemClock() { delete m_impl; }

qint64 SystemClock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

Clock::TimerId SystemClock::schedule(qint64 delayMs, std::function<void()> callback)
{
    const TimerId id = m_impl->nextId++;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [this, id, callback = std::move(callback)] {
        // Keep the callback alive past the timer's deletion.
        auto fn = callback;
        auto it = m_impl->timers.find(id);
        if (it != m_impl->timers.end()) {
            it->second.release()->deleteLater();
            m_impl->timers.erase(it);
        }
        fn();
    });
    timer->start(static_cast<int>(std::max<qint64>(0, delayMs)));
    m_impl->timers.emplace(id, std::move(timer));
    return id;
}

int SystemClock::pendingTimers() const { return static_cast<int>(m_impl->timers.size()); }

void SystemClock::cancel(TimerId id)
{
    auto it = m_impl->timers.find(id);
    if (it != m_impl->timers.end()) {
        it->second->stop();
        it->second.release()->deleteLater();
        m_impl->timers.erase(it);
    }
}

struct ManualClock::Impl {
    std::map<std::pair<qint64, TimerId>, std::function<void()>> queue;
    std::map<TimerId, qint64> dueById;
    TimerId nextId = 1;
};

ManualClock::ManualClock(qint64 startMs) : m_nowMs(startMs), m_impl(new Impl) {}
ManualClock::~ManualClock() { delete m_impl; }

Clock::TimerId ManualClock::schedule(qint64 delayMs, std::function<void()> callback)
{
    const TimerId id = m_impl->nextId++;
    const qint64 due = m_nowMs + std::max<qint64>(0, delayMs);
    m_impl->queue.emplace(std::make_pair(due, id), std::move(callback));
    m_impl->dueById.emplace(id, due);
    return id;
}

void ManualClock::cancel(TimerId id)
{
    auto it = m_impl->dueById.find(id);
    if (it != m_impl->dueById.end()) {
        m_impl->queue.erase(std::make_pair(it->second, id));
        m_impl->dueById.erase(it);
    }
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = m_nowMs + ms;
    while (!m_impl->queue.empty() && m_impl->queue.begin()->first.first <= target) {
        auto node = m_impl->queue.extract(m_impl->queue.begin());
        m_impl->dueById.erase(node.key().second);
        m_nowMs = std::max(m_nowMs, node.key().first);
        node.mapped()();
    }
    m_nowMs = target;
}

int ManualClock::pendingTimers() const { return static_cast<int>(m_impl->queue.size()); }

} // namespace qm
