#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace qm {

// The non-template part of every state holder: the change signal, the closed flag, and the
// subscriptions and timers that close() cancels.
class BlocBase : public QObject {
    Q_OBJECT
public:
    ~BlocBase() override;

    bool isClosed() const { return m_closed; }
    Clock& clock() const { return *m_clock; }

    // Cancels subscriptions and timers; later emits and events are ignored. Safe to call twice.
    virtual void close();

Q_SIGNALS:
    // A new state was published; read it with state().
    void stateChanged();
    void closed();

protected:
    explicit BlocBase(Clock& clock, QObject* parent = nullptr);

    // A guard for coroutine handlers: after every co_await, check `if (!self || isClosed())`.
    QPointer<BlocBase> guard() { return QPointer<BlocBase>(this); }

    // Connects a service's signal to this holder for as long as it is open.
    template <typename Sender, typename Signal, typename Slot>
    void subscribe(Sender* sender, Signal signal, Slot&& slot)
    {
        m_connections.push_back(QObject::connect(sender, signal, this, std::forward<Slot>(slot)));
    }

    // One-shot and repeating timers on the holder's clock, cancelled by close().
    Clock::TimerId after(qint64 delayMs, std::function<void()> callback);
    Clock::TimerId every(qint64 intervalMs, std::function<void()> callback);
    void cancelTimer(Clock::TimerId id);

private:
    struct Repeating;
    Clock* m_clock;
    bool m_closed = false;
    std::vector<QMetaObject::Connection> m_connections;
    std::vector<Clock::TimerId> m_timers;
    std::vector<std::shared_ptr<Repeating>> m_repeating;
};

} // namespace qm
